// SIGKILL (or a crashed node) gives the command no chance to clean up: the
// frames it wrote stay whole, the hidden temporary of the frame in flight is
// left, and the next run of the same outputs removes such leftovers, but
// only those whose writer is provably gone.
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <fstream>

#include "cli_harness.h"
#include "spawned_command.h"
#include "test_images.h"

namespace cli_test {
namespace {

bool IsTemporary(const std::string& name) { return name.find(".partial-") != std::string::npos; }

std::string HostName() {
  char name[HOST_NAME_MAX + 1] = {};
  gethostname(name, sizeof name - 1);
  return name;
}

// The id of a process that has ended and been reaped.
pid_t EndedProcessId() {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  return child;
}

// Holds the calling thread, and what it spawns meanwhile, to one core of
// those it has: the command then reads and writes one frame at a time, in
// order. With a reader and a writer per core every frame of a short range
// is in flight at once, and the moment between two frames is too short to
// catch.
class OneCore {
 public:
  OneCore() : held_(sched_getaffinity(0, sizeof saved_, &saved_) == 0) {
    if (!held_) return;
    cpu_set_t one;
    CPU_ZERO(&one);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
      if (CPU_ISSET(cpu, &saved_)) {
        CPU_SET(cpu, &one);
        break;
      }
    }
    held_ = sched_setaffinity(0, sizeof one, &one) == 0;
  }
  ~OneCore() {
    if (held_) sched_setaffinity(0, sizeof saved_, &saved_);
  }
  OneCore(const OneCore&) = delete;
  OneCore& operator=(const OneCore&) = delete;

 private:
  cpu_set_t saved_;
  bool held_;
};

class KilledRunTest : public CliTest {};

// A frame range killed while a frame is being written: the visible frames
// are whole and as an uninterrupted run writes them; the same command with
// --skip-existing completes the range as that run did and removes the
// temporary the killed run left.
TEST_F(KilledRunTest, KilledSequenceResumesAsAnUninterruptedRun) {
  // Large enough that writing a frame takes most of each frame's time.
  WriteImage(Path("in.png"), MakeInput(640, 480, 4, OIIO::TypeDesc::UINT8));
  ASSERT_EQ(mkdir(Path("reference").c_str(), 0700), 0);
  const std::vector<std::string> settings = {"--frames",          "1-5",       "--set",
                                             "Distance=0@1,40@5", "--threads", "1"};
  auto command = [&](const std::string& output, std::vector<std::string> extra) {
    std::vector<std::string> args = {"render", Path("in.png"), "-o", output};
    args.insert(args.end(), settings.begin(), settings.end());
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
  };
  ASSERT_EQ(Run(command(Path("reference/out.%d.png"), {})).exitCode, 0);

  int input = open("/dev/null", O_RDONLY | O_CLOEXEC);
  SpawnedCommand killed = [&] {
    const OneCore oneCore;
    return Spawn(command(Path("out.%d.png"), {}), input, {});
  }();
  close(input);
  ASSERT_GT(killed.pid, 0);
  // Frames are written in order: once the first is in place, a later
  // frame's temporary is being written, and the kill at once catches it.
  EXPECT_TRUE(WaitFor([&] {
    bool first = false, temporary = false;
    for (const std::string& name : Files()) {
      first = first || name == "out.1.png";
      temporary = temporary || (IsTemporary(name) && name.rfind(".out.1.png.", 0) != 0);
    }
    return first && temporary;
  }));
  kill(killed.pid, SIGKILL);
  EXPECT_EQ(Finish(killed).exitCode, 128 + SIGKILL);

  bool leftover = false;
  for (const std::string& name : Files()) {
    if (name == "in.png" || name == "reference") continue;
    if (name[0] == '.') {
      EXPECT_TRUE(IsTemporary(name)) << name;
      leftover = true;
      continue;
    }
    EXPECT_EQ(FileBytes(Path(name)), FileBytes(Path("reference/" + name))) << name;
  }
  EXPECT_TRUE(leftover) << "the kill left no temporary: nothing below is tested";

  const RunResult resumed = Run(command(Path("out.%d.png"), {"--skip-existing"}));
  EXPECT_EQ(resumed.exitCode, 0) << resumed.err;
  for (const std::string& name : Names(Path("reference"))) {
    EXPECT_EQ(FileBytes(Path(name)), FileBytes(Path("reference/" + name))) << name;
  }
  for (const std::string& name : Files()) EXPECT_FALSE(IsTemporary(name)) << name;
}

// Which temporaries a run removes: those named exactly for one of its own
// outputs, made on this host by a process that no longer exists. A live
// writer's, another host's, another output's and anything not named as the
// command names them stay, with what they hold.
TEST_F(KilledRunTest, RemovesOnlyLeftoversOfEndedWritersOfItsOwnOutputs) {
  const std::string host = HostName();
  const std::string ended = std::to_string(EndedProcessId());
  const std::string live = std::to_string(getpid());  // this test: alive, not the command
  const struct {
    std::string name;
    bool isDirectory;
    bool removed;
  } leftovers[] = {
      {".out.2.png.partial-" + host + "-" + ended + "-aB3xYz", true, true},
      {".out.1.png.partial-" + host + "-" + ended + "-Qw9e8R", true, true},
      {".still.png.partial-" + host + "-" + ended + "-k2L0pZ", true, true},
      {".out.2.png.partial-" + host + "-" + live + "-aB3xYz", true, false},
      {".still.png.partial-" + host + "-" + live + "-k2L0pZ", true, false},
      {".out.2.png.partial-elsewhere-" + ended + "-aB3xYz", true, false},
      {".out.4.png.partial-" + host + "-" + ended + "-aB3xYz", true, false},  // not in the range
      {".other.2.png.partial-" + host + "-" + ended + "-aB3xYz", true, false},
      {".out.2.png.partial-aB3xYz", true, false},  // no writer named: cannot be proved gone
      {".out.2.png.partial-" + host + "-" + ended + "-aB3x", true, false},
      {"out.2.png.partial-" + host + "-" + ended + "-aB3xYz", true, false},
      {".out.3.png.partial-" + host + "-" + ended + "-aB3xYz", false, false},  // a file
  };
  for (const auto& leftover : leftovers) {
    if (!leftover.isDirectory) {
      std::ofstream(Path(leftover.name)) << "not ours";
      continue;
    }
    ASSERT_EQ(mkdir(Path(leftover.name).c_str(), 0700), 0) << leftover.name;
    // Named as the output it was writing, as the command names it.
    const size_t start = leftover.name[0] == '.' ? 1 : 0;
    const std::string output = leftover.name.substr(start, leftover.name.find(".partial-") - start);
    std::ofstream(Path(leftover.name + "/" + output)) << "half a frame";
  }

  const RunResult sequence =
      Run({"render", "-o", Path("out.%d.png"), "--frames", "1-3", "--downsample", "1/8"});
  EXPECT_EQ(sequence.exitCode, 0) << sequence.err;
  const RunResult still = Run({"render", "-o", Path("still.png"), "--downsample", "1/8"});
  EXPECT_EQ(still.exitCode, 0) << still.err;

  for (const auto& leftover : leftovers) {
    struct stat status {};
    EXPECT_EQ(lstat(Path(leftover.name).c_str(), &status) != 0, leftover.removed) << leftover.name;
    if (leftover.removed || !leftover.isDirectory) continue;
    EXPECT_EQ(Names(Path(leftover.name)).size(), 1u) << leftover.name << " lost what it holds";
  }
  for (const char* name : {"out.1.png", "out.2.png", "out.3.png", "still.png"}) {
    EXPECT_GT(ReadImage(Path(name)).samples.size(), 0u) << name;
  }
}

}  // namespace
}  // namespace cli_test
