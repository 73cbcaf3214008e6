// Writes that fail: a disk that fills while a still, a later frame of a
// sequence or standard output is written, and faults a sequence meets on its
// way (its output folder removed or made read-only, an input frame damaged,
// an output name taken by a directory, a FIFO as input). Each ends in one
// line naming the file and the cause, exit 2 and no partial file, with the
// frames written before it whole. The small disks are tmpfs mounts the tests
// make and unmount themselves; without the privilege to mount they skip.
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>

#include "cli_harness.h"
#include "render/thread_count.h"
#include "spawned_command.h"
#include "test_images.h"

namespace cli_test {
namespace {

constexpr long kPage = 4096;  // tmpfs counts whole pages
const std::string kNoSpace = "No space left on device";

std::vector<std::string> Sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

std::string Numbered(const std::string& pattern, int frame) {
  char name[256];
  std::snprintf(name, sizeof name, pattern.c_str(), frame);
  return name;
}

int RemoveEntry(const char* path, const struct stat*, int, FTW*) {
  std::remove(path);
  return 0;
}

void RemoveTree(const std::string& path) {
  nftw(path.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

// Whether every thread of the process has stopped (SIGSTOP arrives at each
// thread in its own time).
bool AllThreadsStopped(pid_t pid) {
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  const std::vector<std::string> threads = Names(tasks);
  if (threads.empty()) return false;
  for (const std::string& thread : threads) {
    const std::string stat = FileBytes(tasks + "/" + thread + "/stat");
    const size_t close = stat.rfind(')');
    if (close == std::string::npos || close + 2 >= stat.size()) return false;
    const char state = stat[close + 2];
    if (state != 'T' && state != 't') return false;
  }
  return true;
}

// The command's one line on stderr, exit 2, nothing on stdout.
void ExpectOneLine(const RunResult& run, const std::string& line) {
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.err, "prismdrifter: " + line + "\n");
  EXPECT_EQ(run.out, "");
}

class WriteFailureTest : public CliTestWithTmpdir {
 protected:
  void TearDown() override {
    // Also when an assertion failed half way: nothing stays mounted.
    for (auto at = mounts_.rbegin(); at != mounts_.rend(); ++at) umount2(at->c_str(), MNT_DETACH);
    CliTestWithTmpdir::TearDown();
  }

  // Mounts a tmpfs of `bytes` at `name` in the scratch directory.
  bool Mount(const std::string& name, long bytes) {
    const std::string path = Path(name);
    if (mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) return false;
    if (mount("tmpfs", path.c_str(), "tmpfs", 0, Size(bytes).c_str()) != 0) return false;
    mounts_.push_back(path);
    return true;
  }

  bool Remount(const std::string& name, long bytes, unsigned long flags = 0) {
    return mount("tmpfs", Path(name).c_str(), "tmpfs", MS_REMOUNT | flags, Size(bytes).c_str()) ==
           0;
  }

  static std::string Size(long bytes) { return "size=" + std::to_string(bytes); }

  static std::string CannotMount() {
    return std::string("cannot mount a tmpfs (") + std::strerror(errno) +
           "); these tests need root, or CAP_SYS_ADMIN";
  }

  std::vector<std::string> mounts_;
};

// Noise that every format stores in more than the disk holds: the disk fills
// while the file is written, whatever the format; then a disk full before the
// first byte. SGI is written through a file in memory (OpenImageIO takes no
// proxy for it).
TEST_F(WriteFailureTest, FullDiskWhileWritingAStillLeavesNothing) {
  if (!Mount("disk", 32 * kPage)) GTEST_SKIP() << CannotMount();
  WriteImage(Path("in.png"), MakeInput(512, 384, 4, OIIO::TypeDesc::UINT8));
  for (const bool fullBefore : {false, true}) {
    std::vector<std::string> left;
    if (fullBefore) {
      std::ofstream filler(Path("disk/filler"));
      const std::string page(kPage, 'x');
      while (filler.write(page.data(), kPage).flush()) {
      }
      left.push_back("filler");
    }
    for (const char* extension : {"png", "tif", "exr", "jpg", "webp", "gif", "tga", "sgi"}) {
      SCOPED_TRACE(std::string(extension) + (fullBefore ? " on a disk full before" : ""));
      const std::string out = Path("disk/out.") + extension;
      ExpectOneLine(Run({"render", Path("in.png"), "-o", out, "-q"}),
                    "cannot write " + out + ": " + kNoSpace);
      EXPECT_EQ(Names(Path("disk")), left);
    }
  }
}

// A disk with room for 36 frames: the 37th (or one whose write overlapped
// it) fails, the frames before it are those of an uninterrupted run, and once
// there is room again --skip-existing completes the range as that run wrote it.
TEST_F(WriteFailureTest, FullDiskAtALaterFrameKeepsEarlierFramesAndResumes) {
  constexpr int kFrames = 48;
  constexpr int kFitting = 36;
  WriteImage(Path("in.png"), MakeInput(40, 30, 4, OIIO::TypeDesc::UINT8));
  // Keyed, so every frame differs and a resumed frame must be the right one.
  auto render = [&](const std::string& pattern, std::vector<std::string> extra) {
    std::vector<std::string> args{"render", Path("in.png"),       "-o",
                                  pattern,  "--frames",           "1-" + std::to_string(kFrames),
                                  "--set",  "Distance=0@1,20@48", "-q"};
    args.insert(args.end(), extra.begin(), extra.end());
    return Run(args);
  };
  ASSERT_EQ(mkdir(Path("whole").c_str(), 0755), 0);
  RunResult whole = render(Path("whole/out.%04d.png"), {});
  ASSERT_EQ(whole.exitCode, 0) << whole.err;
  auto pages = [&](int frame) {
    struct stat status {};
    stat(Path(Numbered("whole/out.%04d.png", frame)).c_str(), &status);
    return (status.st_size + kPage - 1) / kPage;
  };
  long used = 0;
  for (int frame = 1; frame <= kFitting; ++frame) used += pages(frame);
  // One page short of the next frame.
  if (!Mount("disk", (used + pages(kFitting + 1) - 1) * kPage)) GTEST_SKIP() << CannotMount();

  const std::string pattern = Path("disk/out.%04d.png");
  // Frames are written on several threads at once, one a core, until the
  // disk is found full; then each alone at its turn. So every frame that
  // fits lands, in order, and the one that does not is named: nothing of it
  // or after it stays.
  const RunResult full = render(pattern, {});
  int failed = 0;
  std::sscanf(full.err.c_str(), "prismdrifter: frame %d:", &failed);
  ASSERT_EQ(failed, kFitting + 1) << full.err;
  ExpectOneLine(full, "frame " + std::to_string(failed) + ": cannot write " +
                          Numbered(pattern, failed) + ": " + kNoSpace);
  auto expectFramesUpTo = [&](int last) {
    std::vector<std::string> expected;
    for (int frame = 1; frame <= last; ++frame) expected.push_back(Numbered("out.%04d.png", frame));
    EXPECT_EQ(Sorted(Names(Path("disk"))), expected);
    for (int frame = 1; frame <= last; ++frame) {
      // Not EXPECT_EQ: a failure would print two PNG files as text.
      EXPECT_TRUE(FileBytes(Numbered(pattern, frame)) ==
                  FileBytes(Path(Numbered("whole/out.%04d.png", frame))))
          << "frame " << frame;
    }
  };
  expectFramesUpTo(failed - 1);

  ASSERT_TRUE(Remount("disk", 64 * used * kPage)) << std::strerror(errno);
  RunResult resumed = render(pattern, {"--skip-existing"});
  EXPECT_EQ(resumed.exitCode, 0) << resumed.err;
  expectFramesUpTo(kFrames);
}

// Large frames on a disk that holds four: written side by side, every
// writer's temporary file took room at once and none landed (0 of 4); each
// frame that fits alone must land, in order.
TEST_F(WriteFailureTest, LargeFramesOnANearlyFullDiskLandAsManyAsFit) {
  WriteImage(Path("in.png"), MakeInput(1280, 720, 4, OIIO::TypeDesc::UINT8));
  auto render = [&](const std::string& pattern) {
    return Run({"render", Path("in.png"), "-o", pattern, "--frames", "1-10", "--set",
                "Distance=0@1,20@10", "-q"});
  };
  ASSERT_EQ(mkdir(Path("whole").c_str(), 0755), 0);
  ASSERT_EQ(render(Path("whole/f.%04d.png")).exitCode, 0);
  long pages[11] = {};
  for (int frame = 1; frame <= 10; ++frame) {
    struct stat status {};
    stat(Path(Numbered("whole/f.%04d.png", frame)).c_str(), &status);
    pages[frame] = (status.st_size + kPage - 1) / kPage;
  }
  if (!Mount("disk", (pages[1] + pages[2] + pages[3] + pages[4] + pages[5] - 1) * kPage)) {
    GTEST_SKIP() << CannotMount();
  }
  const std::string pattern = Path("disk/f.%04d.png");
  const RunResult full = render(pattern);
  ExpectOneLine(full, "frame 5: cannot write " + Numbered(pattern, 5) + ": " + kNoSpace);
  EXPECT_EQ(Sorted(Names(Path("disk"))),
            (std::vector<std::string>{"f.0001.png", "f.0002.png", "f.0003.png", "f.0004.png"}));
  for (int frame = 1; frame <= 4; ++frame) {
    EXPECT_TRUE(FileBytes(Numbered(pattern, frame)) ==
                FileBytes(Path(Numbered("whole/f.%04d.png", frame))))
        << "frame " << frame;
  }
}

// Standard output redirected to a file on a full disk: the command takes back
// what it copied, so the file is left as it was. With $TMPDIR on the
// full disk the copy there fails first, and the message names it.
TEST_F(WriteFailureTest, FullDiskUnderStandardOutputLeavesNoPartImage) {
  if (!Mount("disk", 32 * kPage)) GTEST_SKIP() << CannotMount();
  WriteImage(Path("in.png"), MakeInput(512, 384, 4, OIIO::TypeDesc::UINT8));
  const std::vector<std::string> args{"render", Path("in.png"),    "-o",
                                      "-",      "--output-format", "png"};
  const int nothing = open("/dev/null", O_RDWR | O_CLOEXEC);
  ASSERT_GE(nothing, 0);

  // "> out.png" and ">> out.png": the file ends as the shell left it.
  for (const int mode : {O_TRUNC, O_APPEND}) {
    SCOPED_TRACE(mode == O_TRUNC ? ">" : ">>");
    const std::string earlier = "what was there before\n";
    std::ofstream(Path("disk/out.png")) << earlier;
    const int file = open(Path("disk/out.png").c_str(), O_WRONLY | mode | O_CLOEXEC);
    ASSERT_GE(file, 0);
    SpawnedCommand command = Spawn(args, nothing, TmpEnvironment(), -1, file);
    close(file);
    RunResult run = Finish(command);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.err, "prismdrifter: cannot write standard output: " + kNoSpace + "\n");
    EXPECT_EQ(FileBytes(Path("disk/out.png")), mode == O_TRUNC ? "" : earlier);
    EXPECT_EQ(TmpNames(), std::vector<std::string>{});
    std::remove(Path("disk/out.png").c_str());
  }

  ASSERT_EQ(mkdir(Path("disk/tmp").c_str(), 0700), 0);
  SpawnedCommand command = Spawn(args, nothing, {"TMPDIR=" + Path("disk/tmp")}, -1, nothing);
  RunResult run = Finish(command);
  EXPECT_EQ(run.exitCode, 2);
  const std::string start = "prismdrifter: cannot write standard output (its copy " +
                            Path("disk/tmp/prismdrifter-stdout-");
  const std::string end = "/stdout.png): " + kNoSpace + "\n";
  EXPECT_EQ(run.err.rfind(start, 0), 0u) << run.err;
  EXPECT_TRUE(run.err.size() > end.size() &&
              run.err.compare(run.err.size() - end.size(), end.size(), end) == 0)
      << run.err;
  EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
  EXPECT_EQ(Names(Path("disk/tmp")), std::vector<std::string>{});
  close(nothing);
}

// The text the command prints fails as loudly as an image: /dev/full takes
// nothing.
TEST_F(WriteFailureTest, TextOnAFullStandardOutputFails) {
  const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
  if (full < 0) GTEST_SKIP() << "no /dev/full: " << std::strerror(errno);
  const int nothing = open("/dev/null", O_RDONLY | O_CLOEXEC);
  const std::vector<std::string> commands[] = {
      {"describe", "--json"}, {"describe"}, {"params"}, {"--version"}, {"render", "--help"}};
  for (const auto& args : commands) {
    SCOPED_TRACE(args.front() + " " + args.back());
    SpawnedCommand command = Spawn(args, nothing, {}, -1, full);
    ExpectOneLine(Finish(command), "cannot write standard output: " + kNoSpace);
  }
  close(nothing);
  close(full);
}

// Faults a sequence meets on its way. Each row sets its fault up before the
// run, or makes it once frame 3 is written, while the command runs on. The
// frames are all alike (a still input, constant settings), so every frame
// left must equal one rendered alone. The plain path with a small region
// renders a whole layer and writes a few bytes, so the writer mostly waits
// between files: the read-only remount (refused while a file is open for
// writing) finds a moment with none quickly.
TEST_F(WriteFailureTest, FaultsOnTheWayStopTheSequenceWithOneLine) {
  if (!Mount("disk", 4096 * kPage)) GTEST_SKIP() << CannotMount();
  WriteImage(Path("in.png"), MakeInput(256, 192, 4, OIIO::TypeDesc::UINT8));
  const std::string in = Path("in.png");
  const std::vector<std::string> common{"--path", "plain", "--region", "0,0,8,8", "-q"};
  RunResult alone = Run({"render", in, "-o", Path("alone.%d.png"), "--frames", "1", "--path",
                         "plain", "--region", "0,0,8,8", "-q"});
  ASSERT_EQ(alone.exitCode, 0) << alone.err;
  const std::string frameBytes = FileBytes(Path("alone.1.png"));

  ASSERT_EQ(mkdir(Path("frames").c_str(), 0755), 0);
  const std::string inputs = Path("frames/in.%04d.png");
  const std::string inputBytes = FileBytes(in);
  // Enough frames that the one damaged during the run is still far ahead of
  // the frames read (up to a few per core) once frame 3 is written.
  constexpr int kInputs = 400;
  for (int frame = 1; frame <= kInputs; ++frame) {
    std::ofstream(Numbered(inputs, frame)) << inputBytes;
  }
  auto replaceInput = [&](int frame, const std::string& bytes) {
    const std::string next = Path("frames/next");
    std::ofstream(next) << bytes;
    return std::rename(next.c_str(), Numbered(inputs, frame).c_str()) == 0;
  };
  const std::string out = Path("out/out.%04d.png");
  const std::string disk = Path("disk/out.%04d.png");
  pid_t running = -1;

  const struct {
    const char* fault;
    std::vector<std::string> args;  // after "render"
    std::function<void()> before;   // the fault made before the run
    std::function<bool()> during;   // the fault made once frame 3 is written; true when done
    std::string outputs;            // the frames' pattern
    std::vector<std::string> mentions;
    std::string placed = "";  // what the fault put among the frames
  } faults[] = {
      {"output folder removed",
       {in, "-o", out, "--frames", "1-100000"},
       nullptr,
       [&] {
         RemoveTree(Path("out"));  // again, if the command made a file meanwhile
         return access(Path("out").c_str(), F_OK) != 0;
       },
       out,
       {"cannot write " + Path("out/out."), ": No such file or directory"}},
      {"output folder made read-only",
       {in, "-o", disk, "--frames", "1-100000"},
       nullptr,
       [&] {
         // Stopped between files, so no file of it is open and none is
         // half made; else it runs on and the next try comes.
         kill(running, SIGSTOP);
         bool remounted = false;
         if (WaitFor([&] { return AllThreadsStopped(running); })) {
           const std::vector<std::string> names = Names(Path("disk"));
           if (std::none_of(names.begin(), names.end(), [](const std::string& name) {
                 return name.find(".partial-") != std::string::npos;
               })) {
             remounted = Remount("disk", 4096 * kPage, MS_RDONLY);
           }
         }
         kill(running, SIGCONT);
         return remounted;
       },
       disk,
       {"cannot write " + Path("disk/out."), ": Read-only file system"}},
      {"input frame damaged",
       {inputs, "-o", out, "--frames", "1-" + std::to_string(kInputs)},
       nullptr,
       [&] { return replaceInput(kInputs, inputBytes.substr(0, inputBytes.size() / 2)); },
       out,
       {"frame " + std::to_string(kInputs) + ": cannot read input " + Numbered(inputs, kInputs) +
        ": "}},
      {"output name taken by a directory",
       {in, "-o", out, "--frames", "1-48"},
       [&] { mkdir(Numbered(out, 5).c_str(), 0755); },
       nullptr,
       out,
       {"frame 5: cannot write " + Numbered(out, 5) + ": it is a directory"},
       "out.0005.png"},
      {"FIFO as input",
       {Path("fifo.png"), "-o", Path("out/out.png")},
       [&] { mkfifo(Path("fifo.png").c_str(), 0644); },
       nullptr,
       out,
       {"cannot read input " + Path("fifo.png") +
        ": it is a FIFO (named pipe), not a file; "
        "name an image file, or - to read the image from standard input"}},
      {"FIFO as a frame's input",
       {inputs, "-o", out, "--frames", "1-48"},
       [&] {
         std::remove(Numbered(inputs, 5).c_str());
         mkfifo(Numbered(inputs, 5).c_str(), 0644);
       },
       nullptr,
       out,
       {"frame 5: cannot read input " + Numbered(inputs, 5) + ": it is a FIFO"}},
  };
  for (const auto& fault : faults) {
    SCOPED_TRACE(fault.fault);
    RemoveTree(Path("out"));
    ASSERT_EQ(mkdir(Path("out").c_str(), 0755), 0);
    if (fault.before) fault.before();
    std::vector<std::string> args{"render"};
    args.insert(args.end(), fault.args.begin(), fault.args.end());
    args.insert(args.end(), common.begin(), common.end());
    const int nothing = open("/dev/null", O_RDONLY | O_CLOEXEC);
    SpawnedCommand command = Spawn(args, nothing, {});
    close(nothing);
    running = command.pid;
    if (fault.during) {
      const bool made =
          WaitFor([&] { return access(Numbered(fault.outputs, 3).c_str(), F_OK) == 0; }) &&
          WaitFor(fault.during);
      EXPECT_TRUE(made) << "the fault was never made";
      if (!made) kill(command.pid, SIGKILL);  // not a hundred thousand frames more
    }
    RunResult run = Finish(command);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.rfind("prismdrifter: ", 0), 0u) << run.err;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
    for (const std::string& mention : fault.mentions) {
      EXPECT_NE(run.err.find(mention), std::string::npos) << mention << " in: " << run.err;
    }
    const std::string folder = fault.outputs.substr(0, fault.outputs.rfind('/'));
    for (const std::string& name : Names(folder)) {
      if (name == fault.placed) continue;
      EXPECT_EQ(name.find("partial"), std::string::npos) << name;
      EXPECT_TRUE(FileBytes(folder + "/" + name) == frameBytes) << name;
    }
  }
}

}  // namespace
}  // namespace cli_test
