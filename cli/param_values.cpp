/*
 * Turns the text of `--set` assignments into values in the parameter records handed to the effect.
 * ApplyAssignments takes the assignments in order: FindParam turns a name into an index, and
 * StoreValue picks a setter by the declared type. The setter parses the text, checks it against
 * the declaration and writes to its target only once the whole value has passed. A refusal is a
 * UsageError that begins with the origin text, so the user sees which assignment failed.
 */
#include "param_values.h"

#include <cmath>
#include <cstdint>
#include <string>

#include "describe_output.h"
#include "errors.h"
#include "number_text.h"

namespace prismdrifter {
namespace {

// A 16.16 field holds the value times 65536: 1.5 is stored as 98304.
constexpr double kFixedOne = 65536.0;
// Products that llround turns into a value of a signed 32-bit 16.16 field.
constexpr double kLowestFixed = -2147483648.5;
constexpr double kHighestFixed = 2147483647.5;

// Folds ASCII letters only and leaves other bytes as they are, so the locale plays no part and
// UTF-8 text stays intact.
std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

// `origin` says where the value came from ("--set Distance=abc").
[[noreturn]] void Refuse(const std::string& origin, const std::string& name,
                         const std::string& allowed) {
  throw UsageError(origin + ": " + name + " takes " + allowed);
}

// llround of a product that must fit a 16.16 field; none when it does not.
std::optional<PF_Fixed> ToFixed(double product) {
  // The bounds are exclusive because llround takes halves away from zero: 2147483647.5 would
  // become 2147483648, one more than the field holds. The negated form also refuses NaN, which
  // fails both comparisons.
  if (!(product > kLowestFixed && product < kHighestFixed)) return std::nullopt;
  return static_cast<PF_Fixed>(std::llround(product));
}

void SetFloatSlider(const std::string& origin, const std::string& name, const std::string& value,
                    PF_ParamDef& target, const PF_FloatSliderDef& declared) {
  double low = declared.valid_min;
  double high = declared.valid_max;
  std::string allowed = "a number from " + ShortestText(declared.valid_min) + " to " +
                        ShortestText(declared.valid_max);
  std::optional<double> number = ReadDecimal(value);
  // Both limits are themselves accepted.
  if (!number || *number < low || *number > high) Refuse(origin, name, allowed);
  target.u.fs_d.value = *number;
}

void SetAngle(const std::string& origin, const std::string& name, const std::string& value,
              PF_ParamDef& target, const PF_AngleDef& declared) {
  // The declared limits count only when the minimum is below the maximum. Equal limits, such as 0
  // and 0, mean no range, and the angle may then use the whole 16.16 span.
  bool ranged = declared.valid_min < declared.valid_max;
  double low = ranged ? declared.valid_min / kFixedOne : -32768.0;
  double high = ranged ? declared.valid_max / kFixedOne : 2147483647.0 / kFixedOne;
  std::string allowed =
      "an angle in degrees from " + ShortestText(low) + " to " + ShortestText(high);
  std::optional<double> degrees = ReadDecimal(value);
  std::optional<PF_Fixed> fixed;
  if (degrees) fixed = ToFixed(*degrees * kFixedOne);
  // The limits are compared in 16.16 units, after rounding. With a maximum of 5898240 (90
  // degrees), 90.000001 gives about 5898240.07, rounds to the maximum and is accepted.
  if (!fixed || (ranged && (*fixed < declared.valid_min || *fixed > declared.valid_max))) {
    Refuse(origin, name, allowed);
  }
  target.u.ad.value = *fixed;
}

void SetPopup(const std::string& origin, const std::string& name, const std::string& value,
              PF_ParamDef& target, const standin::AddedParam& declared) {
  std::vector<std::string> items = PopupItems(declared);
  int choices = declared.def.u.pd.num_choices;
  // Labels beyond the declared count are dropped, or a label could select an index the popup does
  // not have. A negative count is taken as 0, since resize would read it as a huge size.
  if (static_cast<int>(items.size()) > choices) items.resize(choices > 0 ? choices : 0);
  std::string allowed = "one of";
  for (size_t i = 0; i < items.size(); ++i) {
    allowed += (i == 0 ? " " : ", ") + items[i];
  }
  allowed += " (or its number, 1 to " + std::to_string(choices) + ")";

  std::string wanted = Lower(value);
  for (size_t i = 0; i < items.size(); ++i) {
    // Labels are tried before numbers, so a label that looks like a number wins: with the labels
    // 4, 2, 1 the text "4" selects entry 1. Of equal labels the first is taken. Popup values count
    // from 1, hence i + 1.
    if (Lower(items[i]) == wanted) {
      target.u.pd.value = static_cast<A_long>(i + 1);
      return;
    }
  }
  // The number also reaches an entry without a label, when there are fewer labels than choices.
  std::optional<int64_t> number = ReadWholeNumber(value);
  if (!number || *number < 1 || *number > choices) Refuse(origin, name, allowed);
  target.u.pd.value = static_cast<A_long>(*number);
}

void SetPoint(const std::string& origin, const std::string& name, const std::string& value,
              PF_ParamDef& target, const standin::Frame& frame) {
  // The full-resolution positions whose render-pixel 16.16 value still fits.
  auto limit = [](double fixedEdge, const PF_RationalScale& scale) {
    // The inverse of toRender below, used for the message only. At a scale of 1/2 the upper edge
    // is 2147483647 / 65536 * 2, just under 65536 full-resolution pixels.
    return fixedEdge / kFixedOne * static_cast<double>(scale.den) / scale.num;
  };
  std::string allowed = "X,Y in full-resolution pixels, X from " +
                        ShortestText(limit(-2147483648.0, frame.downsampleX)) + " to " +
                        ShortestText(limit(2147483647.0, frame.downsampleX)) + ", Y from " +
                        ShortestText(limit(-2147483648.0, frame.downsampleY)) + " to " +
                        ShortestText(limit(2147483647.0, frame.downsampleY));
  std::vector<std::string_view> parts = SplitAt(value, ',');
  if (parts.size() != 2) Refuse(origin, name, allowed);
  std::optional<double> x = ReadDecimal(parts[0]);
  std::optional<double> y = ReadDecimal(parts[1]);
  if (!x || !y) Refuse(origin, name, allowed);
  auto toRender = [](double full, const PF_RationalScale& scale) {
    // Scales to render pixels before converting: X = 100 at a scale of 1/2 is 50 render pixels,
    // stored as 3276800.
    return ToFixed(full * scale.num / static_cast<double>(scale.den) * kFixedOne);
  };
  std::optional<PF_Fixed> fixedX = toRender(*x, frame.downsampleX);
  std::optional<PF_Fixed> fixedY = toRender(*y, frame.downsampleY);
  // Both coordinates are converted before either is stored, so a refused Y does not leave a new X
  // behind.
  if (!fixedX || !fixedY) Refuse(origin, name, allowed);
  target.u.td.x_value = *fixedX;
  target.u.td.y_value = *fixedY;
}

std::string SettableNames(const std::vector<standin::AddedParam>& params) {
  std::string names;
  for (const standin::AddedParam& param : params) {
    PF_ParamType type = param.def.param_type;
    // Group markers hold no value, so they are left out of the list shown to the user.
    if (type == PF_Param_GROUP_START || type == PF_Param_GROUP_END) continue;
    names += (names.empty() ? "" : ", ") + ParamName(param.def);
  }
  return names;
}

}  // namespace

size_t FindParam(const std::vector<standin::AddedParam>& params, const std::string& name,
                 const std::string& origin) {
  for (size_t i = 0; i < params.size(); ++i) {
    std::string declaredName = ParamName(params[i].def);
    // Nameless parameters are skipped, so an empty name matches nothing. Names compare without
    // regard to ASCII case, and the first match wins. The result is one more than the position in
    // `params`, because index 0 is the input layer in the After Effects parameter order.
    if (!declaredName.empty() && Lower(declaredName) == Lower(name)) return i + 1;
  }
  throw UsageError(origin + ": no parameter named '" + name + "'; the parameters are " +
                   SettableNames(params));
}

// `index` must come from FindParam, or otherwise lie between 1 and params.size(): it is not
// checked here, and 0 would read before the first element.
void StoreValue(const std::vector<standin::AddedParam>& params, size_t index,
                const std::string& value, const standin::Frame& frame, PF_ParamDef& target,
                const std::string& origin) {
  const standin::AddedParam& declared = params[index - 1];
  const std::string& shownName = ParamName(declared.def);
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

void ApplyAssignments(const std::vector<standin::AddedParam>& params,
                      const std::vector<ParamAssignment>& assignments, const standin::Frame& frame,
                      standin::ParamValues& values) {
  // A name given twice is stored twice, so the later assignment wins. Assignments stored before a
  // refused one stay in `values`.
  for (const ParamAssignment& assignment : assignments) {
    const std::string origin = "--set " + assignment.name + "=" + assignment.value;
    const size_t index = FindParam(params, assignment.name, origin);
    // `values` is indexed below without a check of its own, so an index past its end is refused
    // first.
    if (index >= values.size()) {
      throw UsageError(origin + ": no parameter named '" + assignment.name +
                       "'; the parameters are " + SettableNames(params));
    }
    // From here on messages show the parameter's declared spelling, not the one the user typed.
    const std::string shownOrigin =
        "--set " + ParamName(params[index - 1].def) + "=" + assignment.value;
    StoreValue(params, index, assignment.value, frame, values[index], shownOrigin);
  }
}

}  // namespace prismdrifter
