/*
 * Converts text to numbers with std::from_chars and back with std::to_chars, and cuts text at
 * units and separators. The readers answer nullopt instead of throwing, so the caller words the
 * message. The views that WithoutUnit and SplitAt return point into the caller's characters, which
 * must outlive them.
 */
#include "common/number_text.h"

#include <charconv>
#include <cmath>

namespace prismdrifter {
namespace {

// from_chars takes no leading "+", which people do type.
std::string_view WithoutPlus(std::string_view text) {
  // "+5" becomes "5", but "+-5" stays whole, so from_chars rejects it instead of reading -5.
  if (text.size() > 1 && text[0] == '+' && text[1] != '-' && text[1] != '+') {
    text.remove_prefix(1);
  }
  return text;
}

}  // namespace

std::optional<int64_t> ReadWholeNumber(std::string_view text) {
  text = WithoutPlus(text);
  int64_t value = 0;
  const char* end = text.data() + text.size();
  auto [stop, error] = std::from_chars(text.data(), end, value);
  // For "12px" from_chars succeeds with 12 and stops at the p; only the comparison with end
  // refuses it.
  if (text.empty() || error != std::errc() || stop != end) return std::nullopt;
  return value;
}

std::optional<int32_t> ReadFrameNumber(std::string_view text) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos)
    return std::nullopt;
  std::optional<int64_t> number = ReadWholeNumber(text);
  if (!number || *number > INT32_MAX) return std::nullopt;
  return static_cast<int32_t>(*number);
}

std::optional<double> ReadDecimal(std::string_view text) {
  text = WithoutPlus(text);
  double value = 0.0;
  const char* end = text.data() + text.size();
  auto [stop, error] = std::from_chars(text.data(), end, value, std::chars_format::general);
  // from_chars itself accepts "inf" and "nan", hence the isfinite test.
  if (text.empty() || error != std::errc() || stop != end || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

std::optional<std::string_view> WithoutUnit(std::string_view text, std::string_view unit) {
  if (text.size() < unit.size() || text.substr(text.size() - unit.size()) != unit) {
    return std::nullopt;
  }
  text.remove_suffix(unit.size());
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

std::vector<std::string_view> SplitAt(std::string_view text, char separator) {
  std::vector<std::string_view> pieces;
  for (;;) {
    size_t at = text.find(separator);
    // With no separator left, substr takes the rest: "a,,b" gives "a", "" and "b".
    pieces.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return pieces;
    text.remove_prefix(at + 1);
  }
}

namespace {
template <class Number>
std::string Shortest(Number value) {
  char buffer[64];
  auto [stop, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  if (error != std::errc()) return "?";
  return std::string(buffer, stop);
}
}  // namespace

std::string ShortestText(double value) { return Shortest(value); }
// Widening 0.1f to double first would print 0.10000000149011612 instead of 0.1.
std::string ShortestText(float value) { return Shortest(value); }

}  // namespace prismdrifter
