// Shotcut's entry for the frei0r filter frei0r.prismdrifter: its name in the
// filter list and the numbers Shotcut can keyframe (as the filter's
// fractions; ui.qml shows them in pixels, degrees and percent).
import QtQuick 2.0
import org.shotcut.qml 1.0

Metadata {
    type: Metadata.Filter
    name: qsTr('Prismdrifter')
    keywords: qsTr('rgb split channels chromatic prism', 'search keywords for the Prismdrifter video filter') + ' prismdrifter'
    mlt_service: 'frei0r.prismdrifter'
    qml: 'ui.qml'

    keyframes {
        allowAnimateIn: true
        allowAnimateOut: true
        // parameters:begin (made from the parameter table: declared_blocks)
        simpleProperties: ['Anchor X', 'Anchor Y', 'Distance', 'Direction', 'Scale', 'Rotation', 'Weight Red', 'Weight Green', 'Weight Blue', 'Hue Shift']
        parameters: [
            Parameter {
                name: qsTr('Anchor X')
                property: 'Anchor X'
                isCurve: true
                minimum: -1
                maximum: 2
            },
            Parameter {
                name: qsTr('Anchor Y')
                property: 'Anchor Y'
                isCurve: true
                minimum: -1
                maximum: 2
            },
            Parameter {
                name: qsTr('Distance')
                property: 'Distance'
                isCurve: true
                minimum: 0
                maximum: 1
            },
            Parameter {
                name: qsTr('Direction')
                property: 'Direction'
                isCurve: true
                minimum: -1
                maximum: 1
            },
            Parameter {
                name: qsTr('Scale')
                property: 'Scale'
                isCurve: true
                minimum: 0.25
                maximum: 1
            },
            Parameter {
                name: qsTr('Rotation')
                property: 'Rotation'
                isCurve: true
                minimum: -1
                maximum: 1
            },
            Parameter {
                name: qsTr('Weight Red')
                property: 'Weight Red'
                isCurve: true
                minimum: 0
                maximum: 1
            },
            Parameter {
                name: qsTr('Weight Green')
                property: 'Weight Green'
                isCurve: true
                minimum: 0
                maximum: 1
            },
            Parameter {
                name: qsTr('Weight Blue')
                property: 'Weight Blue'
                isCurve: true
                minimum: 0
                maximum: 1
            },
            Parameter {
                name: qsTr('Hue Shift')
                property: 'Hue Shift'
                isCurve: true
                minimum: -1
                maximum: 1
            }
        ]
        // parameters:end
    }
}
