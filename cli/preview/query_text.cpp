/*
 * Splits a request target into path and query, and the query into decoded name and value pairs
 * that can be looked up by name. Items are cut at their separators before any decoding, so an
 * encoded %26 or %3D ends up as text inside a name or value and splits nothing.
 */
#include "preview/query_text.h"

namespace prismdrifter {
namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<std::string> Decoded(std::string_view text) {
  std::string decoded;
  decoded.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      decoded += ' ';
    } else if (text[i] != '%') {
      decoded += text[i];
    } else {
      // Both digits must lie inside the text: "%4" is refused, while "%41" just fits and gives 4 *
      // 16 + 1 = 65, an 'A'.
      if (i + 2 >= text.size()) return std::nullopt;
      const int high = HexDigit(text[i + 1]), low = HexDigit(text[i + 2]);
      if (high < 0 || low < 0) return std::nullopt;
      decoded += static_cast<char>(high * 16 + low);
      i += 2;
    }
  }
  return decoded;
}

}  // namespace

SplitTarget SplitRequestTarget(std::string_view target) {
  const size_t question = target.find('?');
  // Both views point into the caller's target, which must outlive them.
  if (question == std::string_view::npos) return SplitTarget{target, {}};
  return SplitTarget{target.substr(0, question), target.substr(question + 1)};
}

std::optional<std::vector<QueryValue>> ReadQuery(std::string_view query) {
  std::vector<QueryValue> values;
  size_t start = 0;
  // A start equal to the size is still a valid, empty item, as after a trailing '&', and is
  // skipped below; the last item sets start one past the size, which ends the loop.
  while (start <= query.size()) {
    size_t end = query.find('&', start);
    if (end == std::string_view::npos) end = query.size();
    const std::string_view item = query.substr(start, end - start);
    if (!item.empty()) {
      const size_t equals = item.find('=');
      // Without '=' the whole item is the name and the value is empty; "set=x=1" gives "set" and
      // "x=1".
      std::optional<std::string> name = Decoded(item.substr(0, equals));
      std::optional<std::string> value =
          Decoded(equals == std::string_view::npos ? std::string_view() : item.substr(equals + 1));
      if (!name || !value) return std::nullopt;
      values.push_back(QueryValue{std::move(*name), std::move(*value)});
    }
    start = end + 1;
  }
  return values;
}

std::optional<std::string> FirstValue(const std::vector<QueryValue>& query, std::string_view name) {
  for (const QueryValue& item : query) {
    if (item.name == name) return item.value;
  }
  return std::nullopt;
}

}  // namespace prismdrifter
