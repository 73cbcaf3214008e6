/*
 * Checks values typed as text against what the module declared and writes them into the host's
 * parameter records. ApplyAssignments looks up each name with FindParam and passes the text to
 * StoreValue, which picks a setter by the declared type. A setter parses the text, tests it
 * against the limits and only then writes, so a refused value leaves the target record as it was.
 * Indexes count from 1 because slot 0 of the stored values is the layer; the declaration therefore
 * sits at index - 1.
 */
#include "module/param_values.h"

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <string>

#include "common/errors.h"
#include "common/number_text.h"
#include "host_runtime/value_text.h"
#include "module/describe_output.h"

namespace prismdrifter {
namespace {

// One whole unit in 16.16 fixed point: 1.5 is stored as 98304.
constexpr double kFixedOne = 65536.0;

// `origin` says where the value came from ("--set Distance=abc").
[[noreturn]] void Refuse(const std::string& origin, const std::string& name,
                         const std::string& allowed) {
  throw UsageError(origin + ": " + name + " takes " + allowed);
}

// A typed value that does not fit a 16.16 field is refused, never clamped.
std::optional<PF_Fixed> ToFixed(double product) {
  return host_runtime::FixedFromScaled(product, host_runtime::FixedOverflow::kRefuse);
}

// A number, with the unit `params` shows after it ("50%", "90 deg") or without.
std::optional<double> ReadWithUnits(std::string_view text,
                                    std::initializer_list<std::string_view> units) {
  for (std::string_view unit : units) {
    // The first unit that matches settles the reading: if what precedes it is no number, the
    // result is empty and no other unit is tried.
    if (std::optional<std::string_view> number = WithoutUnit(text, unit)) {
      return ReadDecimal(*number);
    }
  }
  return ReadDecimal(text);
}

void SetFloatSlider(const std::string& origin, const std::string& name, const std::string& value,
                    PF_ParamDef& target, const PF_FloatSliderDef& declared) {
  double low = declared.valid_min;
  double high = declared.valid_max;
  const bool percent = declared.display_flags == PF_ValueDisplayFlag_PERCENT;
  std::string allowed = "a number from " + ShortestText(declared.valid_min) + " to " +
                        ShortestText(declared.valid_max) +
                        (percent ? " (percent; the % sign is optional)" : "");
  // The sign is only stripped, nothing is divided by 100: "50%" and "50" both store 50. Both
  // limits are themselves allowed.
  std::optional<double> number = percent ? ReadWithUnits(value, {"%"}) : ReadDecimal(value);
  if (!number || *number < low || *number > high) Refuse(origin, name, allowed);
  target.u.fs_d.value = *number;
}

void SetAngle(const std::string& origin, const std::string& name, const std::string& value,
              PF_ParamDef& target, const PF_AngleDef& declared) {
  // Equal limits, such as 0 and 0, count as no range at all.
  bool ranged = declared.valid_min < declared.valid_max;
  // Without a range, any degrees whose 16.16 value fits: said in whole
  // degrees, not as the largest fixed-point value.
  std::string allowed =
      ranged ? "an angle in degrees from " + ShortestText(declared.valid_min / kFixedOne) + " to " +
                   ShortestText(declared.valid_max / kFixedOne)
             : std::string("an angle in degrees, at least -32768 and below 32768");
  std::optional<double> degrees = ReadWithUnits(value, {"deg", "\u00b0"});
  std::optional<PF_Fixed> fixed;
  if (degrees) fixed = ToFixed(*degrees * kFixedOne);
  // The declared limits are 16.16 as well, so the comparison happens after conversion: 90 degrees
  // is tested as 5898240.
  if (!fixed || (ranged && (*fixed < declared.valid_min || *fixed > declared.valid_max))) {
    Refuse(origin, name, allowed);
  }
  target.u.ad.value = *fixed;
}

void SetPopup(const std::string& origin, const std::string& name, const std::string& value,
              PF_ParamDef& target, const host_runtime::AddedParam& declared) {
  std::vector<std::string> items = PopupItems(declared);
  int choices = declared.def.u.pd.num_choices;
  // Item texts beyond num_choices are cut off, so they can be neither listed nor chosen. A count
  // of zero or less empties the list; passed to resize directly, a negative one would turn into a
  // huge size.
  if (static_cast<int>(items.size()) > choices) items.resize(choices > 0 ? choices : 0);
  std::string allowed = "one of";
  for (size_t i = 0; i < items.size(); ++i) {
    allowed += (i == 0 ? " " : ", ") + items[i];
  }
  allowed += " (or its number, 1 to " + std::to_string(choices) + ")";

  const int chosen = host_runtime::ChosenItem(value, items, choices);
  // Popup values start at 1, which leaves 0 free to mean that nothing matched.
  if (chosen == 0) Refuse(origin, name, allowed);
  target.u.pd.value = chosen;
}

void SetPoint(const std::string& origin, const std::string& name, const std::string& value,
              PF_ParamDef& target, const host_runtime::Frame& frame) {
  // The full-resolution positions whose render-pixel 16.16 value still fits:
  // render pixels from -32768 to below 32768, said in full-resolution pixels.
  auto span = [](const char* axis, const PF_RationalScale& scale) {
    // At half resolution, num 1 and den 2, the edge is 65536 full-resolution pixels. The cast
    // keeps the division from being done in integers.
    const double edge = 32768.0 * static_cast<double>(scale.den) / scale.num;
    return std::string(axis) + " at least " + ShortestText(-edge) + " and below " +
           ShortestText(edge);
  };
  std::string allowed = "X,Y in full-resolution pixels (or percent of the layer, as 50%,50%), " +
                        span("X", frame.downsampleX) + ", " + span("Y", frame.downsampleY);
  std::vector<std::string_view> parts = SplitAt(value, ',');
  if (parts.size() != 2) Refuse(origin, name, allowed);
  // A percentage of the layer's side, in full-resolution pixels, as the host
  // places a point's default.
  auto position = [](std::string_view text, A_long fullSize) -> std::optional<double> {
    if (std::optional<std::string_view> number = WithoutUnit(text, "%")) {
      std::optional<double> percent = ReadDecimal(*number);
      if (!percent) return std::nullopt;
      // "50%" of a 1920 pixel wide layer is 960; at half resolution that becomes render pixel 480,
      // stored as 31457280.
      return *percent / 100 * fullSize;
    }
    return ReadDecimal(text);
  };
  std::optional<double> x = position(parts[0], frame.fullWidth);
  std::optional<double> y = position(parts[1], frame.fullHeight);
  if (!x || !y) Refuse(origin, name, allowed);
  auto toRender = [](double full, const PF_RationalScale& scale) {
    return ToFixed(full * scale.num / static_cast<double>(scale.den) * kFixedOne);
  };
  std::optional<PF_Fixed> fixedX = toRender(*x, frame.downsampleX);
  std::optional<PF_Fixed> fixedY = toRender(*y, frame.downsampleY);
  // Both coordinates are converted before either is stored, so a bad Y cannot leave a new X
  // behind.
  if (!fixedX || !fixedY) Refuse(origin, name, allowed);
  target.u.td.x_value = *fixedX;
  target.u.td.y_value = *fixedY;
}

std::string SettableNames(const std::vector<host_runtime::AddedParam>& params) {
  std::string names;
  for (const host_runtime::AddedParam& param : params) {
    PF_ParamType type = param.def.param_type;
    // Group markers only bracket other parameters and have no value to set.
    if (type == PF_Param_GROUP_START || type == PF_Param_GROUP_END) continue;
    names += (names.empty() ? "" : ", ") + ParamName(param.def);
  }
  return names;
}

}  // namespace

size_t FindParam(const std::vector<host_runtime::AddedParam>& params, const std::string& name,
                 const std::string& origin) {
  for (size_t i = 0; i < params.size(); ++i) {
    std::string declaredName = ParamName(params[i].def);
    // Parameters without a name are skipped, so an empty name matches nothing. If two share a
    // name, the first one added is found.
    if (!declaredName.empty() && host_runtime::SameTextIgnoringCase(declaredName, name)) {
      return i + 1;
    }
  }
  throw UsageError(origin + ": no parameter named '" + name + "'; the parameters are " +
                   SettableNames(params));
}

void StoreValue(const std::vector<host_runtime::AddedParam>& params, size_t index,
                const std::string& value, const host_runtime::Frame& frame, PF_ParamDef& target,
                const std::string& origin) {
  // Expects an index as FindParam returns it, from 1 to params.size(); 0 would reach before the
  // first declaration.
  const host_runtime::AddedParam& declared = params[index - 1];
  const std::string& shownName = ParamName(declared.def);
  // The declared type decides which member of the union `u` is read from the declaration and
  // written in the target, so the target must be a record of that same parameter.
  switch (declared.def.param_type) {
    case PF_Param_FLOAT_SLIDER:
      SetFloatSlider(origin, shownName, value, target, declared.def.u.fs_d);
      break;
    case PF_Param_ANGLE:
      SetAngle(origin, shownName, value, target, declared.def.u.ad);
      break;
    case PF_Param_POPUP:
      SetPopup(origin, shownName, value, target, declared);
      break;
    case PF_Param_POINT:
      SetPoint(origin, shownName, value, target, frame);
      break;
    default:
      throw UsageError(origin + ": " + shownName + " is a " + TypeName(declared.def.param_type) +
                       ", which this command cannot set; settable are " + SettableNames(params));
  }
}

// Assignments apply in order, so a later one for the same parameter wins. When one is refused,
// those before it are already in `values`.
void ApplyAssignments(const std::vector<host_runtime::AddedParam>& params,
                      const std::vector<ParamAssignment>& assignments,
                      const host_runtime::Frame& frame, host_runtime::ParamValues& values) {
  for (const ParamAssignment& assignment : assignments) {
    const std::string origin = "--set " + assignment.name + "=" + assignment.value;
    const size_t index = FindParam(params, assignment.name, origin);
    // The index comes from `params`, so a `values` list too short to hold that slot is caught
    // before it is accessed.
    if (index >= values.size()) {
      throw UsageError(origin + ": no parameter named '" + assignment.name +
                       "'; the parameters are " + SettableNames(params));
    }
    // Once the parameter is found, messages show its declared spelling: "distance=abc" is reported
    // as "--set Distance=abc".
    const std::string shownOrigin =
        "--set " + ParamName(params[index - 1].def) + "=" + assignment.value;
    StoreValue(params, index, assignment.value, frame, values[index], shownOrigin);
  }
}

}  // namespace prismdrifter
