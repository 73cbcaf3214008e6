#include <string>

#include "actions.h"
#include "ofx_names.h"

namespace prismdrifter_ofx {
namespace {

OfxPropertySetHandle EffectProperties(const HostSuites& s, OfxImageEffectHandle handle) {
  OfxPropertySetHandle props = nullptr;
  if (s.effects->getPropertySet(handle, &props) != ofx_status::kOk) return nullptr;
  return props;
}

// Hosts older than OpenFX 1.2 take a point's default as canonical
// coordinates: the anchor starts at the frame's corner instead of its
// centre. There, an anchor still at the fraction the plug-in declared moves
// to the centre of the project.
void PlaceDefaultAnchor(const HostSuites& s, const Instance& instance, OfxPropertySetHandle props) {
  int version[2] = {1, 0};
  if (!GetInts(s, s.host->host, ofx_name::kPropApiVersion, 2, version)) version[1] = 0;
  if (version[0] > 1 || (version[0] == 1 && version[1] >= 2)) return;
  double extent[2] = {0, 0};
  if (!GetDoubles(s, props, ofx_name::kProjectExtent, 2, extent)) return;
  const std::vector<Control>& controls = instance.effect->controls;
  for (size_t i = 0; i < controls.size(); ++i) {
    if (controls[i].kind != ControlKind::kPoint || !instance.params[i]) continue;
    double x = 0, y = 0;
    if (s.params->paramGetValue(instance.params[i], &x, &y) != ofx_status::kOk) continue;
    if (x == controls[i].dephault && y == controls[i].dephaultY) {
      s.params->paramSetValue(instance.params[i], extent[0] * x, extent[1] * y);
    }
  }
}

// Sets `property` of `out` to the source clip's region of definition at the
// time `in` names; the host's default when the clip has none to give.
OfxStatus AnswerWithSourceRegion(const HostSuites& s, OfxImageEffectHandle handle,
                                 OfxPropertySetHandle in, OfxPropertySetHandle out,
                                 const char* property) {
  Instance* instance = InstanceOf(s, handle);
  if (!instance) return ofx_status::kErrBadHandle;
  OfxRectD rod{};
  const double time = GetDouble(s, in, ofx_name::kPropTime);
  if (s.effects->clipGetRegionOfDefinition(instance->source, time, &rod) != ofx_status::kOk) {
    return ofx_status::kReplyDefault;
  }
  const double values[4] = {rod.x1, rod.y1, rod.x2, rod.y2};
  s.properties->propSetDoubleN(out, property, 4, values);
  return ofx_status::kOk;
}

}  // namespace

Instance* InstanceOf(const HostSuites& s, OfxImageEffectHandle handle) {
  return static_cast<Instance*>(
      GetPointer(s, EffectProperties(s, handle), ofx_name::kPropInstanceData));
}

OfxStatus CreateInstance(const HostSuites& s, std::shared_ptr<LoadedEffect> effect,
                         OfxImageEffectHandle handle) {
  OfxPropertySetHandle props = EffectProperties(s, handle);
  OfxParamSetHandle paramSet = nullptr;
  if (!props || s.effects->getParamSet(handle, &paramSet) != ofx_status::kOk) {
    return ofx_status::kErrBadHandle;
  }
  auto instance = std::make_unique<Instance>();
  instance->effect = std::move(effect);
  if (s.effects->clipGetHandle(handle, ofx_name::kSourceClip, &instance->source, nullptr) !=
          ofx_status::kOk ||
      s.effects->clipGetHandle(handle, ofx_name::kOutputClip, &instance->output, nullptr) !=
          ofx_status::kOk) {
    return ofx_status::kErrBadHandle;
  }
  for (const Control& control : instance->effect->controls) {
    OfxParamHandle param = nullptr;
    if (control.kind != ControlKind::kGroup &&
        s.params->paramGetHandle(paramSet, control.name.c_str(), &param, nullptr) !=
            ofx_status::kOk) {
      ReportError(s, handle, "QZ Prismdrifter: the host has no parameter " + control.name);
      return ofx_status::kFailed;
    }
    instance->params.push_back(param);
  }
  PlaceDefaultAnchor(s, *instance, props);
  if (s.properties->propSetPointer(props, ofx_name::kPropInstanceData, 0, instance.get()) !=
      ofx_status::kOk) {
    return ofx_status::kFailed;
  }
  instance.release();  // owned through the instance's data pointer until destroyed
  return ofx_status::kOk;
}

OfxStatus DestroyInstance(const HostSuites& s, OfxImageEffectHandle handle) {
  OfxPropertySetHandle props = EffectProperties(s, handle);
  delete static_cast<Instance*>(GetPointer(s, props, ofx_name::kPropInstanceData));
  if (props) s.properties->propSetPointer(props, ofx_name::kPropInstanceData, 0, nullptr);
  return ofx_status::kOk;
}

// The output covers the source layer: beyond it the module draws nothing.
OfxStatus RegionOfDefinition(const HostSuites& s, OfxImageEffectHandle handle,
                             OfxPropertySetHandle in, OfxPropertySetHandle out) {
  return AnswerWithSourceRegion(s, handle, in, out, ofx_name::kRegionOfDefinition);
}

// Every output pixel may sample any part of the layer (the tiling modes
// read across it), so every render needs the whole source.
OfxStatus RegionsOfInterest(const HostSuites& s, OfxImageEffectHandle handle,
                            OfxPropertySetHandle in, OfxPropertySetHandle out) {
  const std::string name = std::string(ofx_name::kRegionOfInterestPrefix) + ofx_name::kSourceClip;
  return AnswerWithSourceRegion(s, handle, in, out, name.c_str());
}

// The module's pixels are straight, and so is the output, unless the source
// comes premultiplied: then the plug-in premultiplies the result again.
OfxStatus ClipPreferences(const HostSuites& s, OfxImageEffectHandle handle,
                          OfxPropertySetHandle out) {
  Instance* instance = InstanceOf(s, handle);
  if (!instance) return ofx_status::kErrBadHandle;
  OfxPropertySetHandle source = nullptr;
  s.effects->clipGetPropertySet(instance->source, &source);
  const std::string alpha = GetString(s, source, ofx_name::kPreMultiplication);
  s.properties->propSetString(out, ofx_name::kPreMultiplication, 0,
                              alpha == ofx_name::kImagePreMultiplied
                                  ? ofx_name::kImagePreMultiplied
                                  : ofx_name::kImageUnPreMultiplied);
  return ofx_status::kOk;
}

}  // namespace prismdrifter_ofx
