// Ctrl-C and kill: the command removes its temporary files (the `.partial-`
// output and a spooled standard input) and ends by the signal; and what a
// terminal shows while a slow input is read.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "cli_harness.h"
#include "spawned_command.h"
#include "test_images.h"

namespace cli_test {
namespace {

// A PNG's signature and the start of its header: enough to tell the format.
const std::string kPngStart("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);

bool AnyStartsWith(const std::vector<std::string>& names, const std::string& prefix) {
  for (const std::string& name : names) {
    if (name.rfind(prefix, 0) == 0) return true;
  }
  return false;
}

class InterruptionTest : public CliTestWithTmpdir {};

// Standard input that sends the start of a PNG and then nothing: the command
// waits in its reading phase with both temporary files made, for as long as
// the test likes.
TEST_F(InterruptionTest, SignalWhileReadingRemovesTemporaryFiles) {
  for (const int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(strsignal(signal));
    int input[2];
    ASSERT_EQ(pipe2(input, O_CLOEXEC), 0);
    ASSERT_EQ(write(input[1], kPngStart.data(), kPngStart.size()), 16);
    SpawnedCommand command =
        Spawn({"render", "-", "-o", Path("out.png")}, input[0], TmpEnvironment());
    close(input[0]);
    ASSERT_GT(command.pid, 0);
    const bool waiting = WaitFor([&] {
      return AnyStartsWith(Files(), ".out.png.partial-") &&
             AnyStartsWith(TmpNames(), "prismdrifter-stdin-");
    });
    EXPECT_TRUE(waiting) << "the temporary files never appeared";
    kill(command.pid, signal);
    RunResult run = Finish(command);
    close(input[1]);
    EXPECT_EQ(run.exitCode, 128 + signal) << run.err;  // 130 and 143, as shells report
    EXPECT_EQ(Files(), std::vector<std::string>{"tmp"});
    EXPECT_EQ(TmpNames(), std::vector<std::string>{});
  }
}

// A long frame range stopped after some frames: the frames written are
// whole, and no temporary file of the frames in flight is left.
TEST_F(InterruptionTest, SignalDuringFramesKeepsWholeFramesOnly) {
  WriteImage(Path("in.png"), MakeInput(160, 120, 4, OIIO::TypeDesc::UINT8));
  int input = open("/dev/null", O_RDONLY | O_CLOEXEC);
  SpawnedCommand command = Spawn(
      {"render", Path("in.png"), "-o", Path("out.%d.png"), "--frames", "1-100000"}, input, {});
  close(input);
  ASSERT_GT(command.pid, 0);
  EXPECT_TRUE(WaitFor([&] { return AnyStartsWith(Files(), "out.2.png"); }));
  kill(command.pid, SIGINT);
  RunResult run = Finish(command);
  EXPECT_EQ(run.exitCode, 128 + SIGINT) << run.err;
  const Image first = ReadImage(Path("out.1.png"));
  for (const std::string& name : Files()) {
    EXPECT_EQ(name.find("partial"), std::string::npos) << name;
    if (name.rfind("out.", 0) != 0) continue;
    const Image frame = ReadImage(Path(name));  // fails the test if cut short
    EXPECT_EQ(frame.samples, first.samples) << name;
  }
}

// Signals that land anywhere in the writing of frames, including while an
// image writer opens a frame's temporary file again, leave no temporary file
// or directory behind, and the frames that were written are whole. Small
// frames keep the writer opening files most of the time; the varying delays
// land the signal at different moments of that cycle.
TEST_F(InterruptionTest, SignalsAnywhereInWritingLeaveNothingPartial) {
  WriteImage(Path("in.png"), MakeInput(24, 16, 4, OIIO::TypeDesc::UINT8));
  const struct {
    const char* extension;
    int signal;
    int delayMilliseconds;
  } rounds[] = {
      {"png", SIGINT, 0},   {"tif", SIGTERM, 3}, {"png", SIGINT, 7},
      {"tif", SIGTERM, 17}, {"png", SIGINT, 41}, {"tif", SIGTERM, 97},
  };
  // No OpenEXR: under the thread sanitizer, OpenEXR's thread pool runs into
  // the sanitizer's own limit of held locks after some 16 frames.
  for (const auto& round : rounds) {
    SCOPED_TRACE(std::string(round.extension) + " after " +
                 std::to_string(round.delayMilliseconds) + " ms");
    const std::string pattern = std::string("out.%d.") + round.extension;
    int input = open("/dev/null", O_RDONLY | O_CLOEXEC);
    SpawnedCommand command =
        Spawn({"render", Path("in.png"), "-o", Path(pattern), "--frames", "1-100000"}, input, {});
    close(input);
    ASSERT_GT(command.pid, 0);
    const std::string firstName = "out.1." + std::string(round.extension);
    EXPECT_TRUE(WaitFor([&] { return AnyStartsWith(Files(), firstName); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(round.delayMilliseconds));
    kill(command.pid, round.signal);
    RunResult run = Finish(command);
    EXPECT_EQ(run.exitCode, 128 + round.signal);
    EXPECT_EQ(run.err, "");  // nor a sanitizer's report, which would not change the status
    const Image first = ReadImage(Path(firstName));
    for (const std::string& name : Files()) {
      if (name == "in.png" || name == "tmp") continue;
      EXPECT_EQ(name.rfind("out.", 0), 0u) << name;  // no temporary file or directory
      const Image frame = ReadImage(Path(name));
      EXPECT_EQ(frame.samples, first.samples) << name;
      std::remove(Path(name).c_str());
    }
  }
}

// On a terminal, a slow read shows its phase once the command has run about
// a second, and the line is cleared at the end.
TEST_F(InterruptionTest, TerminalShowsTheReadingPhase) {
  WriteImage(Path("in.png"), MakeInput(16, 12, 4, OIIO::TypeDesc::UINT8));
  const std::string bytes = FileBytes(Path("in.png"));
  const int terminal = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(terminal, 0);
  ASSERT_EQ(grantpt(terminal), 0);
  ASSERT_EQ(unlockpt(terminal), 0);
  const int stderrSide = open(ptsname(terminal), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(stderrSide, 0);
  int input[2];
  ASSERT_EQ(pipe2(input, O_CLOEXEC), 0);
  ASSERT_EQ(write(input[1], bytes.data(), 8), 8);
  SpawnedCommand command =
      Spawn({"render", "-", "-o", Path("out.png")}, input[0], TmpEnvironment(), stderrSide);
  close(input[0]);
  close(stderrSide);
  ASSERT_GT(command.pid, 0);

  std::string shown;
  auto readTerminal = [&](int milliseconds) {
    pollfd ready{terminal, POLLIN, 0};
    char buffer[256];
    while (poll(&ready, 1, milliseconds) > 0 && (ready.revents & POLLIN)) {
      const ssize_t got = read(terminal, buffer, sizeof buffer);
      if (got <= 0) break;
      shown.append(buffer, static_cast<size_t>(got));
    }
  };
  EXPECT_TRUE(WaitFor([&] {
    readTerminal(0);
    return shown.find("reading") != std::string::npos;
  })) << shown;
  EXPECT_EQ(shown, "\rreading");
  ASSERT_EQ(write(input[1], bytes.data() + 8, bytes.size() - 8),
            static_cast<ssize_t>(bytes.size() - 8));
  close(input[1]);
  RunResult run = Finish(command);
  readTerminal(100);
  close(terminal);
  EXPECT_EQ(run.exitCode, 0);
  // Whatever phases followed, the line ends cleared: carriage return, spaces,
  // carriage return.
  ASSERT_GE(shown.size(), 2u);
  EXPECT_EQ(shown.back(), '\r');
  const size_t start = shown.find_last_of('\r', shown.size() - 2);
  EXPECT_EQ(shown.find_first_not_of(' ', start + 1), shown.size() - 1) << shown;
  EXPECT_TRUE(ReadImage(Path("out.png")).samples.size() > 0);
}

}  // namespace
}  // namespace cli_test
