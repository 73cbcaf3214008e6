/*
 * Turns text and scaled numbers into parameter values: a popup choice into its 1-based item, an
 * item list into separate texts, a double into a PF_Fixed within limits. Failure is an answer, not
 * an exception: 0 for a choice, nullopt for a number.
 */
#include "host_runtime/value_text.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace host_runtime {

bool SameTextIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  for (size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Item texts are tried before numbers, so an item named "2" in first place answers 1. Otherwise
// "+2" and "02" both mean item 2.
int ChosenItem(std::string_view text, const std::vector<std::string>& items, int itemCount) {
  for (size_t i = 0; i < items.size(); ++i) {
    if (SameTextIgnoringCase(text, items[i])) return static_cast<int>(i + 1);
  }
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return 0;
  int64_t number = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return 0;
    number = number * 10 + (c - '0');
    if (number > itemCount) return 0;  // also stops any overflow
  }
  return number >= 1 ? static_cast<int>(number) : 0;
}

std::vector<std::string> PopupItemTexts(std::string_view items) {
  std::vector<std::string> texts;
  for (size_t start = 0;;) {
    const size_t bar = items.find('|', start);
    // Empty items are kept so that later positions hold: "A||B" gives three texts, and an empty
    // string gives one.
    texts.emplace_back(items.substr(start, bar == std::string_view::npos ? bar : bar - start));
    if (bar == std::string_view::npos) break;
    start = bar + 1;
  }
  return texts;
}

std::optional<PF_Fixed> FixedFromScaled(double scaled, FixedOverflow overflow, PF_Fixed low,
                                        PF_Fixed high) {
  if (std::isnan(scaled)) return std::nullopt;
  if (overflow == FixedOverflow::kClamp) {
    scaled = std::clamp(scaled, static_cast<double>(low), static_cast<double>(high));
  } else if (!(scaled > static_cast<double>(low) - 1.0 &&
               scaled < static_cast<double>(high) + 1.0)) {
    return std::nullopt;  // also keeps llround's result within a long long
  }
  // With high at 100, 100.4 rounds to 100 and is accepted, while 100.6 passes the test above,
  // rounds to 101 and is refused below.
  const long long rounded = std::llround(scaled);
  if (rounded < low || rounded > high) return std::nullopt;
  return static_cast<PF_Fixed>(rounded);
}

}  // namespace host_runtime
