/*
 * Translates between the module's parameter definitions and the controls a host shows. ControlsOf
 * walks the definitions once, keeping a stack of open groups, and records in each control its
 * limits, default and place in the parameter list. StoreControl goes the other way: it checks a
 * host's value against those limits and writes it in the module's units. A refused value leaves
 * the target untouched and yields a message instead.
 */
#include "controls.h"

#include <cmath>
#include <cstring>
#include <optional>
#include <sstream>

#include "shell/param_table.h"

namespace prismdrifter_ofx {
namespace {

constexpr double kFixedOne = 65536.0;
// Products that llround turns into a signed 32-bit 16.16 value.
constexpr double kLowestFixed = -2147483648.5;
constexpr double kHighestFixed = 2147483647.5;
// Angles without a range of their own: the whole degrees a 16.16 value holds.
constexpr double kAngleLimit = 32767.0;

std::optional<PF_Fixed> ToFixed(double product) {
  // Both bounds are excluded because llround rounds halves away from zero: 2147483647.5 would
  // become 2147483648, one too many. NaN fails the comparisons and is refused as well.
  if (!(product > kLowestFixed && product < kHighestFixed)) return std::nullopt;
  return static_cast<PF_Fixed>(std::llround(product));
}

std::string LabelOf(const PF_ParamDef& def) {
  // The bounded length covers a name that fills its array with no terminator.
  return std::string(def.name, strnlen(def.name, sizeof def.name));
}

std::vector<std::string> Items(const std::string& text, int count) {
  std::vector<std::string> items;
  std::string item;
  std::istringstream in(text);
  // Stops at the declared count even if the text holds more items. Empty text yields no item, and
  // a bar at the very end adds none.
  while (std::getline(in, item, '|') && static_cast<int>(items.size()) < count) {
    items.push_back(item);
  }
  return items;
}

std::string Number(double value) {
  std::ostringstream out;
  // Seventeen significant digits identify any double exactly, so a value just past a limit does
  // not print as the limit itself.
  out.precision(17);
  out << value;
  return out.str();
}

// The unit as a host's hint says it.
std::string UnitText(const std::string& unit) {
  if (unit == "px") return "pixels of the full-resolution frame";
  if (unit == "%") return "percent";
  if (unit == "\u00b0") return "degrees";
  return unit;
}

// The module's help line and unit for a parameter it declares in its table.
void TakeDeclaredFacts(const PF_ParamDef& def, Control& control) {
  const ParamDecl* decl = DeclarationOf(def);
  // Without a declaration, or with an empty help line, the control keeps the hint and slider range
  // ControlsOf gave it.
  if (!decl || !*decl->help) return;
  control.hint = decl->help;
  if (*decl->unit) control.hint += std::string(" (") + UnitText(decl->unit) + ")";
  if (control.kind == ControlKind::kAngle) {
    control.displayMin = decl->sliderMin;
    control.displayMax = decl->sliderMax;
    control.digits = decl->precision;
  }
}

std::string Refusal(const Control& control, const std::string& value, const std::string& allowed) {
  return control.label + " " + value + " cannot be rendered: " + control.label + " takes " +
         allowed;
}

}  // namespace

// Every character other than an ASCII letter or digit separates words and is dropped. Only the
// first letter is lowered, so "RGB split 2" becomes "rGBSplit2". Projects store values under these
// names, so a change to this mapping would part them from their values.
std::string ControlName(const std::string& label) {
  std::string name;
  bool upper = false;
  for (char c : label) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    const bool digit = c >= '0' && c <= '9';
    if (!letter && !digit) {
      upper = !name.empty();
      continue;
    }
    if (name.empty() && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    name += c;
    upper = false;
  }
  return name;
}

std::vector<Control> ControlsOf(const std::vector<host_runtime::AddedParam>& params) {
  std::vector<Control> controls;
  std::vector<std::string> groups;  // the open groups, innermost last
  for (size_t i = 0; i < params.size(); ++i) {
    const PF_ParamDef& def = params[i].def;
    if (def.param_type == PF_Param_GROUP_END) {
      // An end with no open group is ignored.
      if (!groups.empty()) groups.pop_back();
      continue;
    }
    Control control;
    control.label = LabelOf(def);
    control.name = ControlName(control.label);
    // Read before a group pushes its own name, so a nested group gets the outer one as parent.
    control.parent = groups.empty() ? std::string() : groups.back();
    // Counts group ends and skipped types too, so it can differ from the control's position in the
    // result.
    control.index = i + 1;
    switch (def.param_type) {
      case PF_Param_GROUP_START:
        control.kind = ControlKind::kGroup;
        groups.push_back(control.name);
        break;
      case PF_Param_POINT:
        control.kind = ControlKind::kPoint;
        // The module's defaults are percentages of the layer from its top left.
        control.dephault = def.u.td.x_dephault / kFixedOne / 100.0;
        // The vertical axis is flipped: a default 25 percent down from the top becomes 0.75 from
        // the bottom.
        control.dephaultY = 1.0 - def.u.td.y_dephault / kFixedOne / 100.0;
        control.hint = "position on the image, in pixels of the full-resolution frame";
        break;
      case PF_Param_FLOAT_SLIDER: {
        const PF_FloatSliderDef& fs = def.u.fs_d;
        control.kind = ControlKind::kNumber;
        control.dephault = fs.dephault;
        control.min = fs.valid_min;
        control.max = fs.valid_max;
        control.displayMin = fs.slider_min;
        control.displayMax = fs.slider_max;
        control.digits = fs.precision;
        control.hint = fs.display_flags == PF_ValueDisplayFlag_PERCENT
                           ? "in percent"
                           : "in pixels of the full-resolution frame";
        break;
      }
      case PF_Param_ANGLE: {
        const PF_AngleDef& ad = def.u.ad;
        control.kind = ControlKind::kAngle;
        control.dephault = ad.dephault / kFixedOne;
        // Equal limits, such as two zeros, mean that no range was set.
        const bool ranged = ad.valid_min < ad.valid_max;
        control.min = ranged ? ad.valid_min / kFixedOne : -kAngleLimit;
        control.max = ranged ? ad.valid_max / kFixedOne : kAngleLimit;
        control.displayMin = ranged ? control.min : -180.0;
        control.displayMax = ranged ? control.max : 180.0;
        control.digits = 1;
        control.hint = "in degrees";
        break;
      }
      case PF_Param_POPUP:
        control.kind = ControlKind::kChoice;
        control.options = Items(params[i].items, def.u.pd.num_choices);
        // The module counts items from 1 and OpenFX options from 0.
        control.dephault = def.u.pd.dephault - 1;
        break;
      default:
        // Continues the for loop, so the unfinished control is never added.
        continue;  // nothing a host could show
    }
    // Must follow the switch, since declared facts replace the general hint and the angle's slider
    // range and digits.
    TakeDeclaredFacts(def, control);
    controls.push_back(std::move(control));
  }
  return controls;
}

std::string StoreControl(const Control& control, const ControlValue& value, const PointFrame& frame,
                         PF_ParamDef& target) {
  switch (control.kind) {
    case ControlKind::kGroup:
      return {};
    case ControlKind::kNumber:
      // Written as a negated range test so that NaN is refused too.
      if (!(value.x >= control.min && value.x <= control.max)) {
        return Refusal(control, Number(value.x),
                       "a number from " + Number(control.min) + " to " + Number(control.max));
      }
      target.u.fs_d.value = value.x;
      return {};
    case ControlKind::kAngle: {
      // 90 degrees become 90 * 65536 = 5898240.
      std::optional<PF_Fixed> fixed = ToFixed(value.x * kFixedOne);
      if (!fixed || !(value.x >= control.min && value.x <= control.max)) {
        return Refusal(control, Number(value.x),
                       "degrees from " + Number(control.min) + " to " + Number(control.max));
      }
      target.u.ad.value = *fixed;
      return {};
    }
    case ControlKind::kChoice:
      if (value.option < 0 || value.option >= static_cast<int>(control.options.size())) {
        return Refusal(control, "option " + std::to_string(value.option),
                       "an option from 0 to " + std::to_string(control.options.size() - 1));
      }
      target.u.pd.value = value.option + 1;
      return {};
    case ControlKind::kPoint: {
      // Full-resolution pixels from the layer's top left, then render pixels
      // in the order the command computes them.
      const double fullX = (value.x - frame.left) / frame.pixelAspect;
      const double fullY = frame.top - value.y;
      auto toRender = [](double full, const PF_RationalScale& scale) {
        return ToFixed(full * scale.num / static_cast<double>(scale.den) * kFixedOne);
      };
      std::optional<PF_Fixed> x = toRender(fullX, frame.scaleX);
      std::optional<PF_Fixed> y = toRender(fullY, frame.scaleY);
      // Both coordinates are checked before either is written, so a point is never half stored.
      if (!x || !y) {
        return Refusal(control, Number(value.x) + "," + Number(value.y),
                       "a point less than 32768 render pixels from the layer's top left corner");
      }
      target.u.td.x_value = *x;
      target.u.td.y_value = *y;
      return {};
    }
  }
  return {};
}

}  // namespace prismdrifter_ofx
