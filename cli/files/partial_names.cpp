/*
 * Builds the hidden directory names and takes them apart again; both directions share kMarker and
 * one layout, so they must change together. Parsing runs from the right because the output's name
 * and the host may hold dashes and digits themselves, while the last two fields have a fixed
 * shape.
 */
#include "files/partial_names.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>

namespace prismdrifter {
namespace {

constexpr char kMarker[] = ".partial-";
constexpr size_t kRandomLength = 6;  // mkdtemp's XXXXXX

std::string HostName() {
  // Zeroed, and one byte longer than gethostname is told, so a cut-short name still ends in a
  // null.
  char name[HOST_NAME_MAX + 1] = {};
  if (gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "unnamed";
  std::string host = name;
  std::replace(host.begin(), host.end(), '/', '_');
  return host;
}

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

PartialWriter ThisWriter() { return PartialWriter{HostName(), getpid()}; }

std::string PartialDirectoryTemplate(const std::string& name, const PartialWriter& writer) {
  return "." + name + kMarker + writer.host + "-" + std::to_string(writer.pid) + "-XXXXXX";
}

std::optional<PartialName> ParsePartialName(const std::string& entry, const std::string& host) {
  // From the right: "-" and six letters or digits, "-" and the process id.
  if (entry.size() < kRandomLength + 1) return std::nullopt;
  size_t end = entry.size() - kRandomLength;
  for (size_t i = end; i < entry.size(); ++i) {
    if (!std::isalnum(static_cast<unsigned char>(entry[i]))) return std::nullopt;
  }
  if (entry[--end] != '-') return std::nullopt;
  size_t start = end;
  while (start > 0 && std::isdigit(static_cast<unsigned char>(entry[start - 1]))) --start;
  const std::string digits = entry.substr(start, end - start);
  // At most nine digits, so std::stoi cannot overflow; std::to_string never writes a leading zero.
  if (digits.empty() || digits.size() > 9 || digits[0] == '0') return std::nullopt;
  if (start == 0 || entry[start - 1] != '-') return std::nullopt;
  // What is left is "." NAME ".partial-" HOST.
  const std::string rest = entry.substr(0, start - 1);
  const std::string tail = kMarker + host;
  // The 2 stands for the leading dot and at least one character of output name.
  if (rest.size() < tail.size() + 2 || rest[0] != '.' || !EndsWith(rest, tail)) {
    return std::nullopt;
  }
  return PartialName{rest.substr(1, rest.size() - tail.size() - 1), std::stoi(digits)};
}

}  // namespace prismdrifter
