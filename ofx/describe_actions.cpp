/*
 * Tells the host what the plug-in is and which clips and parameters it has. Describe sets the
 * properties of the effect as a whole; DescribeInContext defines the source and output clips, then
 * one parameter for each control of the loaded effect. Both only pass on facts the effect already
 * holds and keep nothing themselves. A failed definition ends DescribeInContext with its status,
 * and what was defined before it stays defined.
 */
#include "actions.h"
#include "ofx_names.h"

namespace prismdrifter_ofx {
namespace {

void SetString(const HostSuites& s, OfxPropertySetHandle set, const char* name,
               const std::string& value) {
  // The suite's status is dropped, so a host that rejects a property does not make the whole
  // action fail.
  s.properties->propSetString(set, name, 0, value.c_str());
}

OfxStatus DefineClip(const HostSuites& s, OfxImageEffectHandle handle, const char* name) {
  OfxPropertySetHandle clip = nullptr;
  const OfxStatus status = s.effects->clipDefine(handle, name, &clip);
  // A host that reports success but hands back no property set is treated as failed, since the
  // calls below need the set.
  if (status != ofx_status::kOk || !clip)
    return status == ofx_status::kOk ? ofx_status::kFailed : status;
  SetStrings(s, clip, ofx_name::kSupportedComponents, {ofx_name::kComponentRgba});
  // Matches the effect-wide setting in Describe: whole images only, and no frames from other
  // times.
  s.properties->propSetInt(clip, ofx_name::kSupportsTiles, 0, 0);
  s.properties->propSetInt(clip, ofx_name::kTemporalClipAccess, 0, 0);
  return ofx_status::kOk;
}

OfxStatus DefineControl(const HostSuites& s, OfxParamSetHandle paramSet, const Control& control) {
  // Numbers and angles share the Double type here; the double type property set below tells them
  // apart.
  const char* type = control.kind == ControlKind::kGroup    ? ofx_name::kParamTypeGroup
                     : control.kind == ControlKind::kPoint  ? ofx_name::kParamTypeDouble2D
                     : control.kind == ControlKind::kChoice ? ofx_name::kParamTypeChoice
                                                            : ofx_name::kParamTypeDouble;
  OfxPropertySetHandle p = nullptr;
  const OfxStatus status = s.params->paramDefine(paramSet, type, control.name.c_str(), &p);
  if (status != ofx_status::kOk || !p)
    return status == ofx_status::kOk ? ofx_status::kFailed : status;
  SetString(s, p, ofx_name::kPropLabel, control.label);
  // The script name equals the name the parameter is defined under, so scripts and saved projects
  // use the same one, while the label keeps the module's wording.
  SetString(s, p, ofx_name::kParamPropScriptName, control.name);
  if (!control.hint.empty()) SetString(s, p, ofx_name::kParamPropHint, control.hint);
  // The parent is given by name and must be a group. ControlsOf lists a group ahead of its
  // members, so the group is already defined by now.
  if (!control.parent.empty()) SetString(s, p, ofx_name::kParamPropParent, control.parent);
  const OfxPropertySuiteV1& props = *s.properties;
  switch (control.kind) {
    case ControlKind::kGroup:
      props.propSetInt(p, ofx_name::kParamPropGroupOpen, 0, 1);
      break;
    case ControlKind::kPoint:
      SetString(s, p, ofx_name::kParamPropDoubleType, ofx_name::kParamDoubleTypeXYAbsolute);
      // The default as a fraction of the frame: the host places it on the
      // frame it has (the plug-in mends it for hosts that cannot, see
      // CreateInstance).
      SetString(s, p, ofx_name::kParamPropDefaultCoordinateSystem,
                ofx_name::kParamCoordinatesNormalised);
      props.propSetDouble(p, ofx_name::kParamPropDefault, 0, control.dephault);
      // Index 0 holds x and index 1 holds y, measured from the bottom: 0.5 and 0.75 place the
      // point at mid-width, a quarter of the way down.
      props.propSetDouble(p, ofx_name::kParamPropDefault, 1, control.dephaultY);
      props.propSetInt(p, ofx_name::kParamPropAnimates, 0, 1);
      break;
    case ControlKind::kNumber:
    case ControlKind::kAngle:
      SetString(s, p, ofx_name::kParamPropDoubleType,
                control.kind == ControlKind::kAngle ? ofx_name::kParamDoubleTypeAngle
                                                    : ofx_name::kParamDoubleTypePlain);
      props.propSetDouble(p, ofx_name::kParamPropDefault, 0, control.dephault);
      // Min and max are the limits StoreControl enforces at render time, while the display pair
      // only shapes the slider.
      props.propSetDouble(p, ofx_name::kParamPropMin, 0, control.min);
      props.propSetDouble(p, ofx_name::kParamPropMax, 0, control.max);
      props.propSetDouble(p, ofx_name::kParamPropDisplayMin, 0, control.displayMin);
      props.propSetDouble(p, ofx_name::kParamPropDisplayMax, 0, control.displayMax);
      props.propSetInt(p, ofx_name::kParamPropDigits, 0, control.digits);
      props.propSetInt(p, ofx_name::kParamPropAnimates, 0, 1);
      break;
    case ControlKind::kChoice:
      // Options must be added in the module's order, because StoreControl turns option i into item
      // i + 1 and looks at nothing but the position.
      for (size_t i = 0; i < control.options.size(); ++i) {
        props.propSetString(p, ofx_name::kParamPropChoiceOption, static_cast<int>(i),
                            control.options[i].c_str());
      }
      // The default is already 0-based here, so item 1 in the module is option 0. It is held as a
      // double, hence the cast.
      props.propSetInt(p, ofx_name::kParamPropDefault, 0, static_cast<int>(control.dephault));
      break;
  }
  return ofx_status::kOk;
}

}  // namespace

OfxStatus Describe(const HostSuites& s, const LoadedEffect& effect, OfxImageEffectHandle handle) {
  OfxPropertySetHandle props = nullptr;
  // Nothing can be described without the property set, so a null one counts as a bad handle even
  // when the call reports success.
  if (s.effects->getPropertySet(handle, &props) != ofx_status::kOk || !props) {
    return ofx_status::kErrBadHandle;
  }
  SetString(s, props, ofx_name::kPropLabel, "QZ Prismdrifter");
  SetString(s, props, ofx_name::kGrouping, "Stylize");
  SetString(s, props, ofx_name::kPropPluginDescription, effect.about);
  SetStrings(s, props, ofx_name::kSupportedContexts,
             {ofx_name::kContextGeneral, ofx_name::kContextFilter});
  SetStrings(s, props, ofx_name::kSupportedPixelDepths,
             {ofx_name::kBitDepthByte, ofx_name::kBitDepthShort, ofx_name::kBitDepthFloat});
  // All clips of one instance share a bit depth, so a render need not convert between two.
  s.properties->propSetInt(props, ofx_name::kSupportsMultipleClipDepths, 0, 0);
  // Images of different sizes, and ones not starting at the origin, are accepted; PointFrame
  // carries the layer's left and top edges for this.
  s.properties->propSetInt(props, ofx_name::kSupportsMultiResolution, 0, 1);
  // Every render needs the whole source layer in the module's pixel order:
  // a frame in tiles would convert that layer once per tile.
  s.properties->propSetInt(props, ofx_name::kSupportsTiles, 0, 0);
  // Only the frame being rendered is asked for, so the host need not keep others at hand.
  s.properties->propSetInt(props, ofx_name::kTemporalClipAccess, 0, 0);
  s.properties->propSetInt(props, ofx_name::kSingleInstance, 0, 0);
  // The module keeps no state and renders every frame on its own threads:
  // any number of renders may run at once, and the host need not split one.
  SetString(s, props, ofx_name::kRenderThreadSafety, ofx_name::kRenderFullySafe);
  s.properties->propSetInt(props, ofx_name::kHostFrameThreading, 0, 0);
  return ofx_status::kOk;
}

OfxStatus DescribeInContext(const HostSuites& s, const LoadedEffect& effect,
                            OfxImageEffectHandle handle) {
  OfxStatus status = DefineClip(s, handle, ofx_name::kSourceClip);
  // The output clip is tried only if the source clip was defined, so the status returned is that
  // of the first failure.
  if (status == ofx_status::kOk) status = DefineClip(s, handle, ofx_name::kOutputClip);
  if (status != ofx_status::kOk) return status;
  OfxParamSetHandle paramSet = nullptr;
  if (s.effects->getParamSet(handle, &paramSet) != ofx_status::kOk || !paramSet) {
    return ofx_status::kErrBadHandle;
  }
  // The order of definition follows the module's own, and it puts each group before the controls
  // that name it as parent.
  for (const Control& control : effect.controls) {
    status = DefineControl(s, paramSet, control);
    if (status != ofx_status::kOk) return status;
  }
  return ofx_status::kOk;
}

}  // namespace prismdrifter_ofx
