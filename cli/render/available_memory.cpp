#include "render/available_memory.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <vector>

namespace prismdrifter {
namespace {

// A whole decimal number and nothing else ("max", words, signs: none).
std::optional<uint64_t> DecimalNumber(const std::string& text) {
  if (text.empty() || text.size() > 19) return std::nullopt;  // 19 digits fit 64 bits
  uint64_t value = 0;
  for (const char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  return value;
}

// The first word of the file at `path`, as a number.
std::optional<uint64_t> NumberInFile(const std::string& path) {
  std::ifstream file(path);
  std::string text;
  if (!(file >> text)) return std::nullopt;
  return DecimalNumber(text);
}

std::optional<uint64_t> MemAvailable(const std::string& root) {
  std::ifstream meminfo(root + "/proc/meminfo");
  std::string name, number;
  while (meminfo >> name >> number) {
    if (name == "MemAvailable:") {  // "MemAvailable:   123456 kB"
      const std::optional<uint64_t> kilobytes = DecimalNumber(number);
      if (kilobytes && *kilobytes <= UINT64_MAX / 1024) return *kilobytes * 1024;
      return std::nullopt;
    }
    meminfo.ignore(4096, '\n');
  }
  return std::nullopt;
}

// The folders of a cgroup and of every cgroup above it, below `mount`, for
// `path` as /proc/self/cgroup gives it ("/a/b": mount/a/b, mount/a, mount).
std::vector<std::string> CgroupFolders(const std::string& mount, std::string path) {
  std::vector<std::string> folders;
  while (!path.empty() && path != "/") {
    folders.push_back(mount + path);
    const size_t slash = path.rfind('/');
    path.erase(slash == std::string::npos ? 0 : slash);
  }
  folders.push_back(mount);
  return folders;
}

// The least that the limits of the folders leave; none where no limit is read.
std::optional<uint64_t> LeftUnderLimits(const std::vector<std::string>& folders,
                                        const char* limitFile, const char* usageFile) {
  std::optional<uint64_t> least;
  for (const std::string& folder : folders) {
    const std::optional<uint64_t> limit = NumberInFile(folder + "/" + limitFile);
    if (!limit) continue;
    const uint64_t used = NumberInFile(folder + "/" + usageFile).value_or(0);
    const uint64_t left = *limit > used ? *limit - used : 1;
    least = least ? std::min(*least, left) : left;
  }
  return least;
}

// What the memory limits of this process's cgroups leave. In a container the
// mount's top is the container's own cgroup, whatever path the file names.
std::optional<uint64_t> LeftInCgroups(const std::string& root) {
  std::string unified = "/", memory = "/";
  std::ifstream own(root + "/proc/self/cgroup");
  std::string line;
  while (std::getline(own, line)) {  // "0::/path" (version 2), "4:memory:/path" (version 1)
    const size_t first = line.find(':');
    const size_t second = first == std::string::npos ? first : line.find(':', first + 1);
    if (second == std::string::npos) continue;
    const std::string controllers = line.substr(first + 1, second - first - 1);
    const std::string path = line.substr(second + 1);
    if (line.compare(0, first, "0") == 0 && controllers.empty()) unified = path;
    if (("," + controllers + ",").find(",memory,") != std::string::npos) memory = path;
  }
  const std::optional<uint64_t> version2 = LeftUnderLimits(
      CgroupFolders(root + "/sys/fs/cgroup", unified), "memory.max", "memory.current");
  const std::optional<uint64_t> version1 =
      LeftUnderLimits(CgroupFolders(root + "/sys/fs/cgroup/memory", memory),
                      "memory.limit_in_bytes", "memory.usage_in_bytes");
  if (version2 && version1) return std::min(*version2, *version1);
  return version2 ? version2 : version1;
}

}  // namespace

uint64_t AvailableMemoryBytes(const std::string& root) {
  std::optional<uint64_t> available = MemAvailable(root);
  const auto lower = [&](std::optional<uint64_t> bound) {
    if (bound) available = available ? std::min(*available, *bound) : *bound;
  };
  lower(LeftInCgroups(root));
  if (const char* stated = std::getenv(kAvailableMemoryVariable)) lower(DecimalNumber(stated));
  return available.value_or(0);
}

}  // namespace prismdrifter
