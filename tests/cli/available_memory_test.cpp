// The memory a sequence may fill: the system's, its cgroups' limits (of
// either version, nested or a container's own) and the developer's stand-in.
#include "render/available_memory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "cli_harness.h"

namespace cli_test {
namespace {

using AvailableMemoryTest = CliTest;

// A limit counts as what is left under it, its maximum less its usage, and the smallest figure
// wins. The nested case gives 600000 - 100000 = 500000, below the system's 1000 kB * 1024 =
// 1024000. A usage file that is absent counts as zero, so 800000 stands whole.
TEST_F(AvailableMemoryTest, TheLeastOfTheSystemAndEveryLimitAbove) {
  // MemFree is there as a decoy: taking it instead of MemAvailable would give 900 * 1024 = 921600.
  const std::string meminfo = "MemTotal:  4000 kB\nMemFree:  900 kB\nMemAvailable:  1000 kB\n";
  const struct {
    const char* what;
    std::map<std::string, std::string> files;  // below the root
    // 0 means no figure could be read, so a limit already passed (400000 with 450000 used) must
    // give 1 to stay distinct from it.
    uint64_t bytes;
  } cases[] = {
      {"the system's alone", {{"proc/meminfo", meminfo}}, 1024000},
      {"a nested version 2 cgroup",
       {{"proc/meminfo", meminfo},
        {"proc/self/cgroup", "0::/user.slice/run-1.scope\n"},
        {"sys/fs/cgroup/user.slice/run-1.scope/memory.max", "600000\n"},
        {"sys/fs/cgroup/user.slice/run-1.scope/memory.current", "100000\n"},
        {"sys/fs/cgroup/user.slice/memory.max", "max\n"}},
       500000},
      {"a cgroup above binds",
       {{"proc/meminfo", meminfo},
        {"proc/self/cgroup", "0::/user.slice/run-1.scope\n"},
        {"sys/fs/cgroup/user.slice/run-1.scope/memory.max", "max\n"},
        {"sys/fs/cgroup/user.slice/memory.max", "300000\n"},
        {"sys/fs/cgroup/user.slice/memory.current", "100000\n"}},
       200000},
      {"a container's own cgroup at the top",
       {{"proc/meminfo", meminfo},
        {"proc/self/cgroup", "0::/\n"},
        {"sys/fs/cgroup/memory.max", "700000\n"},
        {"sys/fs/cgroup/memory.current", "0\n"}},
       700000},
      {"version 1, and a limit already passed",
       {{"proc/meminfo", meminfo},
        {"proc/self/cgroup", "5:cpu,cpuacct:/job\n4:memory:/job\n0::/\n"},
        {"sys/fs/cgroup/memory/job/memory.limit_in_bytes", "400000\n"},
        {"sys/fs/cgroup/memory/job/memory.usage_in_bytes", "450000\n"}},
       1},
      {"version 1 unlimited",
       {{"proc/meminfo", meminfo},
        {"proc/self/cgroup", "4:memory:/job\n"},
        {"sys/fs/cgroup/memory/memory.limit_in_bytes", "9223372036854771712\n"}},
       1024000},
      {"a cgroup without the system's figure",
       {{"proc/self/cgroup", "0::/a\n"}, {"sys/fs/cgroup/a/memory.max", "800000\n"}},
       800000},
      {"nothing readable", {{"proc/meminfo", "MemAvailable: lots kB\n"}}, 0},
  };
  int number = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new root for each case, so that no file of an earlier case is read in a later one.
    const std::string root = Path("root" + std::to_string(number++));
    for (const auto& [name, text] : c.files) {
      const std::filesystem::path file = root + "/" + name;
      std::filesystem::create_directories(file.parent_path());
      // The temporary stream closes at the end of the statement, so the text is on disk before the
      // call below reads it.
      std::ofstream(file) << text;
    }
    EXPECT_EQ(prismdrifter::AvailableMemoryBytes(root), c.bytes);
  }
}

// The stated figure is in bytes and competes with the 1024000 read: 300000 is smaller and wins,
// 99999999999 is larger and loses. A negative number or one with a unit leaves the reading as it
// was.
TEST_F(AvailableMemoryTest, TheDevelopersStandInOnlyLowersWhatIsRead) {
  const std::string root = Path("root");
  std::filesystem::create_directories(root + "/proc");
  std::ofstream(root + "/proc/meminfo") << "MemAvailable:  1000 kB\n";
  const struct {
    const char* stated;
    uint64_t bytes;
  } cases[] = {{"300000", 300000}, {"99999999999", 1024000}, {"-5", 1024000}, {"2GB", 1024000}};
  for (const auto& c : cases) {
    // The last argument lets a row replace the value the row before it set.
    ASSERT_EQ(setenv(prismdrifter::kAvailableMemoryVariable, c.stated, 1), 0);
    EXPECT_EQ(prismdrifter::AvailableMemoryBytes(root), c.bytes) << c.stated;
  }
  // The environment belongs to the whole process, so a value left here would reach later tests.
  unsetenv(prismdrifter::kAvailableMemoryVariable);
}

}  // namespace
}  // namespace cli_test
