// How much memory the command may still take, for the bound on a sequence's
// frames in memory.
#pragma once

#include <cstdint>
#include <string>

namespace prismdrifter {

// A developer's stand-in for the memory available, in bytes, to see a
// sequence's bound at work without filling the machine. It can only lower
// what is read, never raise it.
constexpr const char* kAvailableMemoryVariable = "PRISMDRIFTER_DEV_AVAILABLE_MEMORY";

// MemAvailable of /proc/meminfo in bytes, or what the memory limit of this
// process's cgroup, or of one above it, leaves if that is less (version 2:
// memory.max less memory.current; version 1: memory.limit_in_bytes less
// memory.usage_in_bytes), or kAvailableMemoryVariable if that is less still;
// 0 when none can be read. `root` is put before every path read, for tests.
uint64_t AvailableMemoryBytes(const std::string& root = "");

}  // namespace prismdrifter
