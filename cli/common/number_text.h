// Strict reading of numbers typed on the command line: the whole text must be
// the number, with no spaces, no trailing characters and no locale effects.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace prismdrifter {

// An optionally signed run of decimal digits that fits in 64 bits.
std::optional<int64_t> ReadWholeNumber(std::string_view text);

// A frame number: digits only (no sign, so "-3" is never a frame) up to
// 2147483647.
std::optional<int32_t> ReadFrameNumber(std::string_view text);

// A finite decimal number ("12", "-3.5", "1e3"); "nan" and "inf" are refused.
std::optional<double> ReadDecimal(std::string_view text);

// `text` without a trailing `unit` and the spaces before it ("50 %" -> "50");
// none when it does not end in the unit.
std::optional<std::string_view> WithoutUnit(std::string_view text, std::string_view unit);

// The pieces of `text` between separators (an empty text gives one piece).
std::vector<std::string_view> SplitAt(std::string_view text, char separator);

// Shortest text that reads back as the same value ("100", "0.1", "-3e+38").
std::string ShortestText(double value);
std::string ShortestText(float value);

}  // namespace prismdrifter
