// The head of one HTTP/1.x request as the preview reads it: the request line
// and the header fields, nothing of a body.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace prismdrifter {

struct RequestHead {
  std::string method;                                       // GET, ...
  std::string target;                                       // /path?query, as sent
  std::string version;                                      // HTTP/1.1 or HTTP/1.0
  std::vector<std::pair<std::string, std::string>> fields;  // names in lower case, in order

  // The first field of that (lower-case) name.
  std::optional<std::string> Field(std::string_view name) const;
  // Whether the connection may carry another request after this one.
  bool KeepsAlive() const;
};

// How many bytes at the start of `bytes` make a whole head, through its blank
// line (CRLF or LF line ends); none while the blank line has not come.
std::optional<size_t> HeadLength(std::string_view bytes);

// None for a head that is not a well-formed request: a request line of
// method, target and HTTP/1.0 or 1.1; fields "name: value", without folded
// lines or control characters.
std::optional<RequestHead> ParseRequestHead(std::string_view head);

}  // namespace prismdrifter
