// Shotcut's controls for frei0r.prismdrifter. The filter takes fractions
// (value = offset + fraction x span); the sliders show pixels, degrees and
// percent. The project's width goes to Reference Width, so that Shotcut's
// reduced-size previews look like the export.
import QtQuick 2.12
import QtQuick.Controls 2.12
import QtQuick.Layouts 1.12
import Shotcut.Controls 1.0 as Shotcut

Shotcut.KeyframableFilter {
    id: root

    // parameters:begin (made from the parameter table: declared_blocks)
    property var numbers: [
        { property: 'Anchor X', label: qsTr('Anchor X'), minimum: -100, maximum: 200, offset: 0, span: 100, suffix: ' %', decimals: 1, fraction: 0.5 },
        { property: 'Anchor Y', label: qsTr('Anchor Y'), minimum: -100, maximum: 200, offset: 0, span: 100, suffix: ' %', decimals: 1, fraction: 0.5 },
        { property: 'Distance', label: qsTr('Distance'), minimum: -30000, maximum: 30000, offset: 0, span: 500, suffix: ' px', decimals: 1, fraction: 0.2 },
        { property: 'Direction', label: qsTr('Direction'), minimum: -360, maximum: 360, offset: 0, span: 360, suffix: ' °', decimals: 1, fraction: 0.25 },
        { property: 'Scale', label: qsTr('Scale'), minimum: 10, maximum: 1000, offset: 0, span: 200, suffix: ' %', decimals: 1, fraction: 0.5 },
        { property: 'Rotation', label: qsTr('Rotation'), minimum: -360, maximum: 360, offset: 0, span: 360, suffix: ' °', decimals: 1, fraction: 0 },
        { property: 'Weight Red', label: qsTr('Weight Red'), minimum: -1000, maximum: 1000, offset: -200, span: 400, suffix: ' %', decimals: 1, fraction: 0.75 },
        { property: 'Weight Green', label: qsTr('Weight Green'), minimum: -1000, maximum: 1000, offset: -200, span: 400, suffix: ' %', decimals: 1, fraction: 0.5 },
        { property: 'Weight Blue', label: qsTr('Weight Blue'), minimum: -1000, maximum: 1000, offset: -200, span: 400, suffix: ' %', decimals: 1, fraction: 0.25 },
        { property: 'Hue Shift', label: qsTr('Hue Shift'), minimum: -360, maximum: 360, offset: 0, span: 360, suffix: ' °', decimals: 1, fraction: 0 }
    ]
    property var blendItems: ['Add', 'Negative Add']
    property var tilingItems: ['Off', 'Repeat', 'Mirror', 'Slide']
    property string blendDefault: 'Add'
    property string tilingDefault: 'Mirror'
    // parameters:end

    function fractionOf(i, shown) {
        return (shown - numbers[i].offset) / numbers[i].span;
    }

    function shownOf(i, fraction) {
        return numbers[i].offset + fraction * numbers[i].span;
    }

    function setControls() {
        var position = getPosition();
        blockUpdate = true;
        for (var i = 0; i < numbers.length; i++) {
            var row = rows.itemAt(i);
            if (!row)
                continue;
            row.slider.value = shownOf(i, filter.getDouble(numbers[i].property, position));
            row.keyframes.checked = filter.animateIn <= 0 && filter.animateOut <= 0 && filter.keyframeCount(numbers[i].property) > 0;
        }
        var blend = blendItems.indexOf(filter.get('Blend Method'));
        blendCombo.currentIndex = blend < 0 ? blendItems.indexOf(blendDefault) : blend;
        var tiling = tilingItems.indexOf(filter.get('Tiling'));
        tilingCombo.currentIndex = tiling < 0 ? tilingItems.indexOf(tilingDefault) : tiling;
        blockUpdate = false;
        enableControls(isSimpleKeyframesActive());
    }

    function enableControls(enabled) {
        for (var i = 0; i < numbers.length; i++) {
            if (rows.itemAt(i))
                rows.itemAt(i).slider.enabled = enabled;
        }
    }

    function updateSimpleKeyframes() {
        setControls();
        for (var i = 0; i < numbers.length; i++)
            updateFilter(numbers[i].property, fractionOf(i, rows.itemAt(i).slider.value), rows.itemAt(i).keyframes, null);
    }

    keyframableParameters: numbers.map(function (n) { return n.property; })
    startValues: numbers.map(function (n) { return n.fraction; })
    middleValues: numbers.map(function (n) { return n.fraction; })
    endValues: numbers.map(function (n) { return n.fraction; })
    width: 420
    height: 420
    Component.onCompleted: {
        // Slicing (the threads property) would refuse every frame.
        filter.resetProperty('threads');
        filter.set('Reference Width', profile.width);
        // What a project left unset renders at the filter's default, so the
        // controls show that default, not 0.
        for (var i = 0; i < numbers.length; i++) {
            if (filter.isNew || filter.get(numbers[i].property) === '')
                filter.set(numbers[i].property, numbers[i].fraction);
        }
        if (filter.isNew || filter.get('Blend Method') === '')
            filter.set('Blend Method', blendDefault);
        if (filter.isNew || filter.get('Tiling') === '')
            filter.set('Tiling', tilingDefault);
        if (filter.isNew)
            filter.savePreset(preset.parameters);
        setControls();
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 8

        RowLayout {
            Label {
                text: qsTr('Preset')
            }

            Shotcut.Preset {
                id: preset

                parameters: root.numbers.map(function (n) { return n.property; }).concat(['Blend Method', 'Tiling'])
                Layout.fillWidth: true
                onBeforePresetLoaded: resetSimpleKeyframes()
                onPresetSelected: {
                    setControls();
                    initializeSimpleKeyframes();
                }
            }
        }

        Repeater {
            id: rows

            model: root.numbers.length

            RowLayout {
                property alias slider: slider
                property alias keyframes: keyframes

                Label {
                    text: root.numbers[index].label
                    Layout.minimumWidth: 90
                    horizontalAlignment: Text.AlignRight
                }

                Shotcut.SliderSpinner {
                    id: slider

                    minimumValue: root.numbers[index].minimum
                    maximumValue: root.numbers[index].maximum
                    decimals: root.numbers[index].decimals
                    suffix: root.numbers[index].suffix
                    Layout.fillWidth: true
                    onValueChanged: updateFilter(root.numbers[index].property, fractionOf(index, value), keyframes, getPosition())
                }

                Shotcut.UndoButton {
                    onClicked: slider.value = shownOf(index, root.numbers[index].fraction)
                }

                Shotcut.KeyframesButton {
                    id: keyframes

                    onToggled: {
                        enableControls(true);
                        toggleKeyframes(checked, root.numbers[index].property, fractionOf(index, slider.value));
                    }
                }
            }
        }

        RowLayout {
            Label {
                text: qsTr('Blend Method')
                Layout.minimumWidth: 90
                horizontalAlignment: Text.AlignRight
            }

            Shotcut.ComboBox {
                id: blendCombo

                model: root.blendItems
                onActivated: filter.set('Blend Method', root.blendItems[currentIndex])
            }

            Label {
                text: qsTr('Tiling')
            }

            Shotcut.ComboBox {
                id: tilingCombo

                model: root.tilingItems
                onActivated: filter.set('Tiling', root.tilingItems[currentIndex])
            }
        }

        Item {
            Layout.fillHeight: true
        }
    }

    Connections {
        function onChanged() {
            setControls();
        }
        function onInChanged() {
            updateSimpleKeyframes();
        }
        function onOutChanged() {
            updateSimpleKeyframes();
        }
        function onAnimateInChanged() {
            updateSimpleKeyframes();
        }
        function onAnimateOutChanged() {
            updateSimpleKeyframes();
        }
        function onPropertyChanged(name) {
            setControls();
        }
        target: filter
    }

    Connections {
        function onPositionChanged() {
            setControls();
        }
        target: producer
    }
}
