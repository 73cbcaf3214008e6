/*
 * Accepts a Host field only when, after lowering its ASCII letters, it is one of three fixed names
 * followed by exactly this port.
 */
#include "preview/loopback_host.h"

#include <algorithm>

namespace prismdrifter {

bool NamesThisServer(const std::optional<std::string>& host, int port) {
  if (!host) return false;
  std::string name = *host;
  std::transform(name.begin(), name.end(), name.begin(), [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  });
  const std::string suffix = ":" + std::to_string(port);
  // Also refuses a bare ":8080", and keeps the subtraction below from wrapping.
  if (name.size() <= suffix.size() ||
      name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
    return false;
  }
  name.resize(name.size() - suffix.size());
  return name == "127.0.0.1" || name == "localhost" || name == "[::1]";
}

}  // namespace prismdrifter
