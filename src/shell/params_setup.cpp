// Declares the fifteen parameters to the host, in index order.
#include <cstring>

#include "shell/commands.h"
#include "shell/param_table.h"

namespace {

// One float slider as constant data. value is the starting setting and dephault the one a reset
// returns to, so the two should agree.
struct FloatSliderSpec {
  const char* name;
  A_long id;
  double value;
  float validMin, validMax, sliderMin, sliderMax, dephault;
  A_short precision;
  A_short displayFlags;
};

// Negative distances can be typed but not dragged, as the slider starts at 0.
constexpr FloatSliderSpec kDistance{
    "Distance", kIdDistance, 100.0, -30000, 30000, 0, 500, 100, 1, PF_ValueDisplayFlag_NONE};
// The lower limit of 10 keeps the scale above zero.
constexpr FloatSliderSpec kScale{"Scale", kIdScale, 100.0, 10, 1000,
                                 50,      200,      100,   1,  PF_ValueDisplayFlag_PERCENT};
constexpr FloatSliderSpec kWeightRed{
    "Weight Red", kIdWeightRed, 100.0, -1000, 1000, -200, 200, 100, 1, PF_ValueDisplayFlag_PERCENT};
constexpr FloatSliderSpec kWeightGreen{
    "Weight Green", kIdWeightGreen, 0.0, -1000, 1000, -200, 200, 0, 1, PF_ValueDisplayFlag_PERCENT};
constexpr FloatSliderSpec kWeightBlue{
    "Weight Blue", kIdWeightBlue, -100.0, -1000, 1000,
    -200,          200,           -100,   1,     PF_ValueDisplayFlag_PERCENT};

// The host reads a point's defaults at setup as percentages of the layer.
constexpr PF_Fixed kAnchorDefaultPercent = 50 << 16;

// Every field the parameter does not name stays zero.
void Clear(PF_ParamDef& def) { std::memset(&def, 0, sizeof def); }

// Copies at most 31 characters; strncpy adds no terminator when the source fills that space, hence
// the explicit one. A longer name is cut, not refused.
void SetName(PF_ParamDef& def, const char* name) {
  std::strncpy(def.name, name, sizeof def.name - 1);
  def.name[sizeof def.name - 1] = '\0';
}

// Index -1 appends, so the order of the calls alone decides each parameter's index. It has to
// follow ParamIndex.
PF_Err Add(PF_InData* in_data, PF_ParamDef& def) {
  return in_data->inter.add_param(in_data->effect_ref, -1, &def);
}

PF_Err AddGroupStart(PF_InData* in_data, const char* name, A_long id) {
  PF_ParamDef def;
  Clear(def);
  def.param_type = PF_Param_GROUP_START;
  def.uu.id = id;
  SetName(def, name);
  return Add(in_data, def);
}

// An end bracket shows no text, so its name stays empty, but it takes up an index and needs its
// own id like any parameter.
PF_Err AddGroupEnd(PF_InData* in_data, A_long id) {
  PF_ParamDef def;
  Clear(def);
  def.param_type = PF_Param_GROUP_END;
  def.uu.id = id;
  return Add(in_data, def);
}

// Fields absent from the spec, such as the curve and exponent settings, keep the zero from Clear.
PF_Err AddFloatSlider(PF_InData* in_data, const FloatSliderSpec& spec) {
  PF_ParamDef def;
  Clear(def);
  def.param_type = PF_Param_FLOAT_SLIDER;
  def.uu.id = spec.id;
  SetName(def, spec.name);
  PF_FloatSliderDef& slider = def.u.fs_d;
  slider.value = spec.value;
  slider.valid_min = spec.validMin;
  slider.valid_max = spec.validMax;
  slider.slider_min = spec.sliderMin;
  slider.slider_max = spec.sliderMax;
  slider.dephault = spec.dephault;
  slider.precision = spec.precision;
  slider.display_flags = spec.displayFlags;
  return Add(in_data, def);
}

PF_Err AddAnchor(PF_InData* in_data) {
  PF_ParamDef def;
  Clear(def);
  def.param_type = PF_Param_POINT;
  def.uu.id = kIdAnchor;
  SetName(def, "Anchor");
  // Value and default both become 50 percent, the centre of the layer whatever its size.
  def.u.td.x_value = def.u.td.x_dephault = kAnchorDefaultPercent;
  def.u.td.y_value = def.u.td.y_dephault = kAnchorDefaultPercent;
  return Add(in_data, def);
}

// dephault counts from 1 like the popup's value and must lie within numChoices; items must hold
// exactly that many entries.
PF_Err AddPopup(PF_InData* in_data, const char* name, A_long id, A_short numChoices,
                A_short dephault, const char* items) {
  PF_ParamDef def;
  Clear(def);
  def.param_type = PF_Param_POPUP;
  def.uu.id = id;
  SetName(def, name);
  def.u.pd.value = dephault;
  def.u.pd.dephault = dephault;
  def.u.pd.num_choices = numChoices;
  def.u.pd.u.namesptr = items;
  return Add(in_data, def);
}

}  // namespace

PF_Err AddAngle(PF_InData* in_data, const char* name, A_long defaultDegrees, A_long id) {
  PF_ParamDef def;
  Clear(def);
  def.param_type = PF_Param_ANGLE;
  def.flags = PF_ParamFlag_START_COLLAPSED;
  // Widened so that no default can overflow on the way to 16.16.
  const PF_Fixed fixed = static_cast<PF_Fixed>(static_cast<int64_t>(defaultDegrees) * 65536);
  // The 16.16 result still has to fit 32 bits, so whole degrees from -32768 to 32767 survive; 90
  // becomes 5898240.
  def.u.ad.value = fixed;
  def.u.ad.dephault = fixed;
  def.uu.id = id;
  SetName(def, name);
  return Add(in_data, def);
}

// A refused plain parameter ends the setup at once. A refused group bracket
// does not: the later brackets are skipped (a half-open group would swallow
// the controls after it), the controls are still offered, and the bracket's
// code is returned at the end.
PF_Err ParamsSetup(PF_InData* in_data, PF_OutData* out_data) {
  // Kept instead of returned, because the code also steers the later brackets: once it is nonzero,
  // each if (!groups) below skips its call and the first failure is preserved.
  PF_Err groups = AddGroupStart(in_data, "Transform", kIdTransformStart);
  if (PF_Err err = AddAnchor(in_data)) return err;
  if (PF_Err err = AddFloatSlider(in_data, kDistance)) return err;
  if (PF_Err err = AddAngle(in_data, "Direction", 90, kIdDirection)) return err;
  if (PF_Err err = AddFloatSlider(in_data, kScale)) return err;
  if (PF_Err err = AddAngle(in_data, "Rotation", 0, kIdRotation)) return err;
  // Closes Transform only if it was opened. Should this call fail, Weight is not opened either, so
  // its sliders never sit in a nested group.
  if (!groups) groups = AddGroupEnd(in_data, kIdTransformEnd);
  if (!groups) groups = AddGroupStart(in_data, "Weight", kIdWeightStart);
  if (PF_Err err = AddFloatSlider(in_data, kWeightRed)) return err;
  if (PF_Err err = AddFloatSlider(in_data, kWeightGreen)) return err;
  if (PF_Err err = AddFloatSlider(in_data, kWeightBlue)) return err;
  if (!groups) groups = AddGroupEnd(in_data, kIdWeightEnd);
  if (PF_Err err = AddAngle(in_data, "Hue Shift", 0, kIdHueShift)) return err;
  // The default is passed as the mode constant, which equals the item's position in the popup;
  // param_table.h asserts this.
  if (PF_Err err = AddPopup(in_data, "Blend Method", kIdBlendMethod, kBlendMethodPopupCount,
                            kBlendAdd, kBlendMethodPopupItems))
    return err;
  if (PF_Err err = AddPopup(in_data, "Tiling", kIdTiling, kTilingPopupCount, kTilingMirror,
                            kTilingPopupItems))
    return err;
  // Sixteen: the fifteen added here plus the input layer, which the host supplies itself at index
  // 0. Reached only when all plain controls were accepted.
  out_data->num_params = kParamCount;
  return groups;
}
