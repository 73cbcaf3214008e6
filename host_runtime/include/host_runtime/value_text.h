// How every front end of the host runtime reads the values people type or
// hosts hand over: popup items by their text or number, and 16.16 fixed
// point from a number, with the caller saying what an overflow does.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/effect_api.h"

namespace host_runtime {

// Equal in ASCII letters of any case; other bytes must match exactly.
bool SameTextIgnoringCase(std::string_view a, std::string_view b);

// A popup's item chosen by `text`: one of `items` in any case, or its number
// (decimal digits after an optional '+', 1 to `itemCount`). 0 when `text`
// names none.
int ChosenItem(std::string_view text, const std::vector<std::string>& items, int itemCount);

// The items of a popup's '|'-separated item text, in order.
std::vector<std::string> PopupItemTexts(std::string_view items);

// What a value beyond a 16.16 field's range gives.
enum class FixedOverflow {
  kRefuse,  // no value: the caller names the bad input
  kClamp,   // the nearer end of the range
};

// 16.16 fixed point of `scaled` (a value already multiplied by 65536),
// rounded to the nearest, halves away from zero, within [low, high]. NaN
// gives no value under either rule.
std::optional<PF_Fixed> FixedFromScaled(double scaled, FixedOverflow overflow,
                                        PF_Fixed low = INT32_MIN, PF_Fixed high = INT32_MAX);

}  // namespace host_runtime
