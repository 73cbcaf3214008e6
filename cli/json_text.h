// Text as a JSON string literal.
#pragma once

#include <string>
#include <string_view>

namespace prismdrifter {

// Quotes and escapes `text`: quote, backslash and control characters are
// escaped (a carriage return as \r); bytes that do not form UTF-8 are taken
// as Latin-1 and written as \u00XX so the result is always valid JSON.
std::string JsonString(std::string_view text);

}  // namespace prismdrifter
