/*
 * Finds where a request's head ends among the bytes received, then parses it into the request line
 * and its fields. HeadLength comes first, as bytes arrive, and ParseRequestHead is given just the
 * length it found. Parsing is strict: a malformed line makes the whole head none instead of being
 * repaired or skipped.
 */
#include "preview/request_head.h"

#include <algorithm>

namespace prismdrifter {
namespace {

// Plain ranges keep this to ASCII whatever the locale, and bytes above 0x7f are never token
// characters.
bool IsTokenChar(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool IsToken(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), IsTokenChar);
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string LowerText(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(), Lower);
  return lower;
}

// The lines of a head without their line ends; the blank one that closes it
// is not among them.
std::vector<std::string_view> HeadLines(std::string_view head) {
  // These views point into the head; the parser copies what it keeps.
  std::vector<std::string_view> lines;
  size_t start = 0;
  while (start < head.size()) {
    size_t end = head.find('\n', start);
    if (end == std::string_view::npos) end = head.size();
    std::string_view line = head.substr(start, end - start);
    // Only one CR is taken off. A second one stays in the line, where the version comparison or
    // the control character test refuses it.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) break;
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

bool HasControl(std::string_view text, bool tabAllowed) {
  return std::any_of(text.begin(), text.end(), [tabAllowed](char c) {
    // Where char is signed, bytes from 0x80 up are negative and would pass for control characters
    // without this cast.
    const auto byte = static_cast<unsigned char>(c);
    return (byte < 0x20 && !(tabAllowed && c == '\t')) || byte == 0x7f;
  });
}

}  // namespace

std::optional<std::string> RequestHead::Field(std::string_view name) const {
  for (const auto& [fieldName, value] : fields) {
    if (fieldName == name) return value;
  }
  return std::nullopt;
}

// HTTP/1.0 closes unless the field is exactly "keep-alive"; HTTP/1.1 stays open unless the text
// contains "close", so "Keep-Alive, close" ends it.
bool RequestHead::KeepsAlive() const {
  const std::string connection = LowerText(Field("connection").value_or(""));
  if (version == "HTTP/1.0") return connection == "keep-alive";
  return connection.find("close") == std::string::npos;
}

// Looks at each line from the start again on every call, so a blank line split between two reads
// is still found. In "GET / HTTP/1.1\r\n\r\n" the second line starts at 16 and its LF is at 17,
// which gives a length of 18.
std::optional<size_t> HeadLength(std::string_view bytes) {
  size_t start = 0;
  for (;;) {
    const size_t end = bytes.find('\n', start);
    if (end == std::string_view::npos) return std::nullopt;
    const bool blank = end == start || (end == start + 1 && bytes[start] == '\r');
    // A blank line first is no request line: it ends a head that is refused.
    if (blank) return end + 1;
    start = end + 1;
  }
}

std::optional<RequestHead> ParseRequestHead(std::string_view head) {
  const std::vector<std::string_view> lines = HeadLines(head);
  if (lines.empty()) return std::nullopt;
  RequestHead parsed;
  const std::string_view line = lines.front();
  const size_t first = line.find(' ');
  // A missing first space carries over into second, so the next test covers both. Exactly two
  // spaces are accepted: "GET /a b HTTP/1.1" has three and is refused.
  const size_t second = first == std::string_view::npos ? first : line.find(' ', first + 1);
  if (second == std::string_view::npos || line.find(' ', second + 1) != std::string_view::npos) {
    return std::nullopt;
  }
  parsed.method = line.substr(0, first);
  // For "GET /x HTTP/1.1" the spaces are at 3 and 6, so the target is the two bytes from 4. Two
  // spaces in a row leave it empty, which is refused below.
  parsed.target = line.substr(first + 1, second - first - 1);
  parsed.version = line.substr(second + 1);
  if (!IsToken(parsed.method) || parsed.target.empty() || HasControl(parsed.target, false) ||
      (parsed.version != "HTTP/1.1" && parsed.version != "HTTP/1.0")) {
    return std::nullopt;
  }
  for (size_t i = 1; i < lines.size(); ++i) {
    const std::string_view field = lines[i];
    // The name is not trimmed, so a space before the colon fails the token test, as an empty name
    // does.
    const size_t colon = field.find(':');
    // A line that starts with white space continues the one before it, an
    // old form that lets a field hide; refused as the current standard asks.
    if (colon == std::string_view::npos || !IsToken(field.substr(0, colon))) return std::nullopt;
    const std::string_view value = Trimmed(field.substr(colon + 1));
    if (HasControl(value, true)) return std::nullopt;
    // Repeated names are all kept in order, and Field then answers with the first. Lower case here
    // is what lets it compare names exactly.
    parsed.fields.emplace_back(LowerText(field.substr(0, colon)), std::string(value));
  }
  return parsed;
}

}  // namespace prismdrifter
