/*
 * Turns what a host sets into values of the effect's parameters. The table of controls is built
 * once from the module's parameter table and is read by index from then on, so its order ties
 * together the host's parameter numbers, the stored values and the targets. Setting a control
 * stores the host's own unit; conversion and clamping wait until ApplyControls writes a frame's
 * values. FindControlTargets has to fill the targets before that, since they say which stored
 * value each control writes to.
 */
#include "controls.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>

#include "host_runtime/value_text.h"
#include "shell/param_table.h"

namespace prismdrifter_frei0r {
namespace {

constexpr double kFixedOne = 65536.0;

// The frei0r controls the table gives: two for the point, one for every other
// parameter but the group brackets; the host controls come after them.
constexpr int EffectControlsInTable() {
  // Must count just as MakeControls pushes: a type added to one and not the other shifts the host
  // controls away from their fixed indices. Being constexpr, it lets the assertion below stop the
  // build when that happens.
  int count = 0;
  for (const ParamDecl& decl : kParamTable) {
    if (decl.type == PF_Param_POINT) count += 2;
    if (decl.type == PF_Param_FLOAT_SLIDER || decl.type == PF_Param_ANGLE ||
        decl.type == PF_Param_POPUP)
      count += 1;
  }
  return count;
}
static_assert(EffectControlsInTable() == kReferenceWidthControl,
              "the host controls follow the effect's");

std::string NumberText(double value) {
  std::ostringstream text;
  text << value;
  return text.str();
}

// "Add or Negative Add", "Off, Repeat, Mirror or Slide".
std::string ItemList(const std::vector<std::string>& items) {
  std::string text;
  for (size_t i = 0; i < items.size(); ++i) {
    text += (i == 0 ? "" : i + 1 == items.size() ? " or " : ", ") + items[i];
  }
  return text;
}

// The default is mapped back to a fraction, the inverse of what ApplyControls does: for a slider
// of -50..150 with default 0, offset is -50, span 200 and the fraction (0 + 50) / 200 = 0.25.
Control SliderControl(const ParamDecl& decl) {
  const double offset = SliderOffset(decl);
  const double span = SliderSpan(decl);
  const std::string unit = std::strcmp(decl.unit, "px") == 0 ? "pixels" : decl.unit;
  return {decl.name,
          std::string(decl.help) + ": 0..1 is " + NumberText(offset) + ".." +
              NumberText(offset + span) + " " + unit,
          decl.name,
          ControlKind::kSlider,
          offset,
          span,
          (decl.dephault - offset) / span,
          {},
          &decl};
}

Control AngleControl(const ParamDecl& decl) {
  return {decl.name,
          std::string(decl.help) + ": 0..1 is one turn, 0..360 degrees",
          decl.name,
          ControlKind::kAngle,
          0.0,
          360.0,
          decl.dephault / 360.0,
          {},
          &decl};
}

// The table gives a point's default in percent of the frame, so 50 becomes the fraction 0.5. Both
// axes keep the same effectParam and so find the same parameter.
Control AnchorControl(const ParamDecl& decl, bool across) {
  const std::string name = decl.name;
  return {name + (across ? " X" : " Y"),
          name + (across ? " across the frame: 0 left edge, 1 right edge"
                         : " down the frame: 0 top edge, 1 bottom edge"),
          decl.name,
          across ? ControlKind::kAnchorX : ControlKind::kAnchorY,
          0.0,
          100.0,
          decl.dephault / 100.0,
          {},
          &decl};
}

Control PopupControl(const ParamDecl& decl) {
  std::vector<std::string> items = host_runtime::PopupItemTexts(decl.items);
  // Joined before the items are moved into the control, which leaves the vector empty.
  const std::string explanation = ItemList(items);
  return {decl.name,     explanation,      decl.name, ControlKind::kPopup, 0.0, 0.0,
          decl.dephault, std::move(items), &decl};
}

Control HostControl(const char* name, const char* explanation, double dephault) {
  return {name, explanation, "", ControlKind::kHost, 0.0, 0.0, dephault, {}, nullptr};
}

// Follows the order of the parameter table, X before Y for a point, then adds the two host
// controls, so that the twelve effect controls take 0 to 11 and the host controls land on 12 and
// 13.
std::array<Control, kControlCount> MakeControls() {
  std::vector<Control> made;
  for (const ParamDecl& decl : kParamTable) {
    switch (decl.type) {
      case PF_Param_POINT:
        made.push_back(AnchorControl(decl, true));
        made.push_back(AnchorControl(decl, false));
        break;
      case PF_Param_FLOAT_SLIDER:
        made.push_back(SliderControl(decl));
        break;
      case PF_Param_ANGLE:
        made.push_back(AngleControl(decl));
        break;
      case PF_Param_POPUP:
        made.push_back(PopupControl(decl));
        break;
      default:  // group brackets: nothing to set
        break;
    }
  }
  made.push_back(HostControl(
      "Reference Width",
      "Width in pixels that Distance is meant for (the project's); a narrower frame is a "
      "preview and renders scaled down. 0: the frame's own",
      0.0));
  made.push_back(HostControl("threads",
                             "Set by MLT when it slices frames (the filter's threads property): "
                             "this effect cannot render slices; leave it unset",
                             -1.0));
  std::array<Control, kControlCount> controls;
  // The copy has no bounds check; the static assertion above keeps it at 12 + 2 = 14 entries, the
  // array's size.
  std::move(made.begin(), made.end(), controls.begin());
  return controls;
}

// kHost shares the popup's answer merely to complete the switch: FindControlTargets skips host
// controls before asking.
PF_ParamType TypeOf(ControlKind kind) {
  switch (kind) {
    case ControlKind::kSlider:
      return PF_Param_FLOAT_SLIDER;
    case ControlKind::kAngle:
      return PF_Param_ANGLE;
    case ControlKind::kAnchorX:
    case ControlKind::kAnchorY:
      return PF_Param_POINT;
    case ControlKind::kPopup:
    case ControlKind::kHost:
      break;
  }
  return PF_Param_POPUP;
}

PF_Fixed ClampedFixed(double scaled, PF_Fixed low, PF_Fixed high) {
  // Clamping leaves NaN alone; SetNumber never stores one, and a product of
  // finite or infinite fractions and positive sizes is never NaN.
  return host_runtime::FixedFromScaled(scaled, host_runtime::FixedOverflow::kClamp, low, high)
      .value_or(0);
}

}  // namespace

// A slider of 10..100 gets offset 0 and span 100, so 0.1 is its lowest slider value; one of
// -50..150 keeps its own minimum.
double SliderOffset(const ParamDecl& decl) { return std::min(0.0, double{decl.sliderMin}); }

double SliderSpan(const ParamDecl& decl) { return decl.sliderMax - SliderOffset(decl); }

const std::array<Control, kControlCount>& Controls() {
  // Built at the first call, which C++ makes safe across threads, and unchanged afterwards, so
  // references and text pointers into it stay valid.
  static const std::array<Control, kControlCount> controls = MakeControls();
  return controls;
}

ControlValues DefaultControlValues() {
  ControlValues controls{};
  for (int i = 0; i < kControlCount; ++i) controls.values[i] = Controls()[i].dephault;
  return controls;
}

double ReferenceWidth(const ControlValues& controls) {
  const double width = controls.values[kReferenceWidthControl];
  // Below one pixel (and so every value GStreamer can set) means none.
  return width >= 1.0 ? std::min(width, 65536.0) : 0.0;
}

bool HostSlices(const ControlValues& controls) {
  // The default of -1 means the host has set nothing; 0 already counts as slicing.
  return controls.values[kSliceThreadsControl] >= 0.0;
}

void SetNumber(ControlValues& controls, int index, double number) {
  const Control& control = Controls()[index];
  controls.values[index] = std::isnan(number) ? control.dephault : number;
}

void SetChoice(ControlValues& controls, int index, const char* text) {
  const Control& control = Controls()[index];
  const int count = static_cast<int>(control.items.size());
  // ChosenItem's 0 stands for no match, which works because items count from 1.
  const int chosen = text ? host_runtime::ChosenItem(text, control.items, count) : 0;
  controls.values[index] = chosen != 0 ? chosen : control.dephault;
}

// `index` must be a popup's and its value within 1 to the item count, as SetChoice leaves it; item
// 1 is items[0].
const char* ChoiceText(const ControlValues& controls, int index) {
  const Control& control = Controls()[index];
  return control.items[static_cast<size_t>(controls.values[index]) - 1].c_str();
}

// The first declared parameter with both the right name and type wins. After a failure the later
// targets are not filled in, so the caller must not use them.
bool FindControlTargets(const std::vector<host_runtime::AddedParam>& declared,
                        ControlTargets& targets, std::string& missing) {
  for (int i = 0; i < kControlCount; ++i) {
    const Control& control = Controls()[i];
    // 0 is the layer's index and so doubles as "no target": ApplyControls skips it, which is how
    // host controls stay out of the effect.
    targets[i] = 0;
    if (control.kind == ControlKind::kHost) continue;
    for (size_t p = 0; p < declared.size() && targets[i] == 0; ++p) {
      const PF_ParamDef& def = declared[p].def;
      // Compares at most the size of the declared name's field, so a name that fills it without a
      // terminator is not read past its end.
      const bool named = std::strncmp(def.name, control.effectParam.c_str(), sizeof(def.name)) == 0;
      if (named && def.param_type == TypeOf(control.kind)) {
        targets[i] = static_cast<int>(p) + 1;  // index 0 is the layer
      }
    }
    if (targets[i] == 0) {
      missing = control.effectParam;
      return false;
    }
  }
  return true;
}

// Takes the size of the frame being rendered, not the reference width, because anchors are in
// render pixels. A control without a target, or with one beyond `params`, leaves the defaults as
// they were.
void ApplyControls(const ControlValues& controls, const ControlTargets& targets, A_long width,
                   A_long height, host_runtime::ParamValues& params) {
  constexpr PF_Fixed kLowest = std::numeric_limits<PF_Fixed>::min();
  constexpr PF_Fixed kHighest = std::numeric_limits<PF_Fixed>::max();
  for (int i = 0; i < kControlCount; ++i) {
    const Control& control = Controls()[i];
    const double x = controls.values[i];
    if (targets[i] <= 0 || static_cast<size_t>(targets[i]) >= params.size()) continue;
    PF_ParamDef& param = params[targets[i]];
    switch (control.kind) {
      case ControlKind::kSlider: {
        PF_FloatSliderDef& slider = param.u.fs_d;
        slider.value =
            std::clamp(control.offset + x * control.span, static_cast<double>(slider.valid_min),
                       static_cast<double>(slider.valid_max));
        break;
      }
      case ControlKind::kAngle: {
        PF_AngleDef& angle = param.u.ad;
        // Equal or reversed limits mean the angle declares no range, so just the limits of fixed
        // point apply. For example, 0.25 is 90 degrees, stored as 90 * 65536 = 5898240.
        const bool ranged = angle.valid_min < angle.valid_max;
        const double degrees = x * 360.0;
        angle.value = ClampedFixed(degrees * kFixedOne, ranged ? angle.valid_min : kLowest,
                                   ranged ? angle.valid_max : kHighest);
        break;
      }
      case ControlKind::kAnchorX:
        // X and Y each write their own half of the same point: 0.5 on a 1920-pixel-wide frame is
        // 960 pixels, stored as 62914560.
        param.u.td.x_value = ClampedFixed(x * width * kFixedOne, kLowest, kHighest);
        break;
      case ControlKind::kAnchorY:
        param.u.td.y_value = ClampedFixed(x * height * kFixedOne, kLowest, kHighest);
        break;
      case ControlKind::kPopup:
        param.u.pd.value = static_cast<A_long>(x);
        break;
      case ControlKind::kHost:
        break;
    }
  }
}

}  // namespace prismdrifter_frei0r
