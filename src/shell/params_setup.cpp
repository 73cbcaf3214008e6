// Declares the fifteen parameters to the host, in index order.
#include <cstring>

#include "shell/commands.h"
#include "shell/param_table.h"

namespace {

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

// A record of `type` with its id and name (none for a group's end), every
// other field zero.
PF_ParamDef Declared(PF_ParamType type, A_long id, const char* name) {
  PF_ParamDef def;
  Clear(def);
  def.param_type = type;
  def.uu.id = id;
  if (name) SetName(def, name);
  return def;
}

PF_Err AddGroupStart(PF_InData* in_data, const ParamDecl& decl) {
  PF_ParamDef def = Declared(PF_Param_GROUP_START, decl.id, decl.name);
  return Add(in_data, def);
}

PF_Err AddGroupEnd(PF_InData* in_data, const ParamDecl& decl) {
  PF_ParamDef def = Declared(PF_Param_GROUP_END, decl.id, nullptr);
  return Add(in_data, def);
}

PF_Err AddFloatSlider(PF_InData* in_data, const ParamDecl& decl) {
  PF_ParamDef def = Declared(PF_Param_FLOAT_SLIDER, decl.id, decl.name);
  PF_FloatSliderDef& slider = def.u.fs_d;
  slider.value = decl.dephault;
  slider.valid_min = decl.validMin;
  slider.valid_max = decl.validMax;
  slider.slider_min = decl.sliderMin;
  slider.slider_max = decl.sliderMax;
  slider.dephault = static_cast<float>(decl.dephault);
  slider.precision = decl.precision;
  slider.display_flags = decl.displayFlags;
  return Add(in_data, def);
}

// The host reads a point's defaults at setup as percentages of the layer.
PF_Err AddPoint(PF_InData* in_data, const ParamDecl& decl) {
  PF_ParamDef def = Declared(PF_Param_POINT, decl.id, decl.name);
  const PF_Fixed percent = static_cast<PF_Fixed>(decl.dephault * 65536);
  def.u.td.x_value = def.u.td.x_dephault = percent;
  def.u.td.y_value = def.u.td.y_dephault = percent;
  return Add(in_data, def);
}

PF_Err AddPopup(PF_InData* in_data, const ParamDecl& decl) {
  PF_ParamDef def = Declared(PF_Param_POPUP, decl.id, decl.name);
  def.u.pd.value = static_cast<A_long>(decl.dephault);
  def.u.pd.dephault = static_cast<A_short>(decl.dephault);
  def.u.pd.num_choices = decl.itemCount;
  def.u.pd.u.namesptr = decl.items;
  return Add(in_data, def);
}

PF_Err AddDeclared(PF_InData* in_data, const ParamDecl& decl) {
  switch (decl.type) {
    case PF_Param_FLOAT_SLIDER:
      return AddFloatSlider(in_data, decl);
    case PF_Param_ANGLE:
      return AddAngle(in_data, decl.name, static_cast<A_long>(decl.dephault), decl.id);
    case PF_Param_POINT:
      return AddPoint(in_data, decl);
    case PF_Param_POPUP:
      return AddPopup(in_data, decl);
    default:
      return PF_Err_UNRECOGNIZED_PARAM_TYPE;
  }
}

}  // namespace

PF_Err AddAngle(PF_InData* in_data, const char* name, A_long defaultDegrees, A_long id) {
  PF_ParamDef def = Declared(PF_Param_ANGLE, id, name);
  def.flags = PF_ParamFlag_START_COLLAPSED;
  // Widened so that no default can overflow on the way to 16.16.
  const PF_Fixed fixed = static_cast<PF_Fixed>(static_cast<int64_t>(defaultDegrees) * 65536);
  def.u.ad.value = fixed;
  def.u.ad.dephault = fixed;
  return Add(in_data, def);
}

// A refused plain parameter ends the setup at once. A refused group bracket
// does not: the later brackets are skipped (a half-open group would swallow
// the controls after it), the controls are still offered, and the bracket's
// code is returned at the end.
PF_Err ParamsSetup(PF_InData* in_data, PF_OutData* out_data) {
  PF_Err groups = PF_Err_NONE;
  for (const ParamDecl& decl : kParamTable) {
    const bool bracket = decl.type == PF_Param_GROUP_START || decl.type == PF_Param_GROUP_END;
    if (bracket) {
      if (!groups) {
        groups = decl.type == PF_Param_GROUP_START ? AddGroupStart(in_data, decl)
                                                   : AddGroupEnd(in_data, decl);
      }
    } else if (PF_Err err = AddDeclared(in_data, decl)) {
      return err;
    }
  }
  out_data->num_params = kParamCount;
  return groups;
}
