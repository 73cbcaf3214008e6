// `render --frames`: a keyed sequence against single-frame renders at the
// interpolated values, resuming after a failed frame, and the refusals of
// frame ranges, keys and parameter files.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <fstream>
#include <functional>

#include "cli_harness.h"
#include "host_runtime/host.h"
#include "in_process_render.h"
#include "spawned_command.h"
#include "test_images.h"

namespace cli_test {
namespace {

using host_runtime::ParamValues;
using SequenceTest = CliTest;

constexpr int kWidth = 23;
constexpr int kHeight = 17;

std::string Numbered(const std::string& stem, int frame) {
  char digits[8];
  std::snprintf(digits, sizeof digits, "%04d", frame);
  return stem + "." + digits + ".png";
}

// Each frame's input differs from the others in a few pixels.
Image FrameInput(int frame) {
  Image image = MakeInput(kWidth, kHeight, 4, OIIO::TypeDesc::UINT8);
  for (int i = 0; i < 3; ++i) image.samples[(frame * 7 + i * 31) % image.samples.size()] = 255;
  return image;
}

void WriteText(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

// Linear between two keys (frame, value), as a number of the key's unit.
double Between(int frame, int f0, double v0, int f1, double v1) {
  const double u = static_cast<double>(frame - f0) / static_cast<double>(f1 - f0);
  return v0 + (v1 - v0) * u;
}

TEST_F(SequenceTest, KeyedFramesEqualStillsAtTheInterpolatedValues) {
  constexpr int kFrames = 48;
  for (int frame = 1; frame <= kFrames; ++frame)
    WriteImage(Path(Numbered("in", frame)), FrameInput(frame));
  // Distance and Anchor keyed on the command line, Hue Shift and Tiling from
  // the file; --set Distance replaces the file's.
  WriteText(Path("keys.json"), R"({
    "Hue Shift": {"48": 170, "1": -170},
    "Tiling": "Repeat",
    "Distance": 99
  })");
  RunResult run = Run({"render", Path("in.%04d.png"), "-o", Path("out.%04d.png"), "--frames",
                       "1-48", "--fps", "30000/1001", "--params", Path("keys.json"), "--set",
                       "Distance=0@1,40@24,0@48", "--set", "Anchor=4,3@1,19.5,14@48"});
  ASSERT_EQ(run.exitCode, 0) << run.err;

  auto fixed = [](double v) { return static_cast<PF_Fixed>(std::llround(v)); };
  Image previous;
  for (int frame = 1; frame <= kFrames; ++frame) {
    SCOPED_TRACE("frame " + std::to_string(frame));
    const Image expected = RenderInProcess(FrameInput(frame), {1, 1}, {1, 1}, [&](ParamValues& v) {
      v[3].u.fs_d.value =
          frame <= 24 ? Between(frame, 1, 0, 24, 40) : Between(frame, 24, 40, 48, 0);
      v[13].u.ad.value = fixed(Between(frame, 1, -170 * 65536.0, 48, 170 * 65536.0));
      v[2].u.td.x_value = fixed(Between(frame, 1, 4 * 65536.0, 48, 19.5 * 65536.0));
      v[2].u.td.y_value = fixed(Between(frame, 1, 3 * 65536.0, 48, 14 * 65536.0));
      v[15].u.pd.value = 2;
    });
    const Image output = ReadImage(Path(Numbered("out", frame)));
    ASSERT_EQ(output.width, kWidth);
    ASSERT_EQ(output.height, kHeight);
    EXPECT_TRUE(output.samples == expected.samples) << "differs from the still";
    EXPECT_FALSE(output.samples == previous.samples) << "the keys changed nothing";
    previous = output;
  }
}

TEST_F(SequenceTest, AFailedFrameIsNamedAndAResumeWritesTheRest) {
  for (int frame : {1, 2, 3, 5, 6}) WriteImage(Path(Numbered("in", frame)), FrameInput(frame));
  const std::vector<std::string> args{
      "render", Path("in.%04d.png"), "-o", Path("out.%04d.png"), "--frames", "1-6",
      "--set",  "Distance=2@1,12@6"};
  // A missing input stops the run before any frame is rendered.
  RunResult run = Run(args);
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.err.find("frame 4: cannot read input " + Path("in.0004.png") +
                         ": no such file; frames 1 to 3 have theirs, so nothing was rendered"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(Files().size(), 5u);

  // A damaged one stops it at that frame.
  WriteText(Path("in.0004.png"), "no image");
  run = Run(args);
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.err.find("frame 4: cannot read input " + Path("in.0004.png")), std::string::npos)
      << run.err;
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  // The frames before it are whole; nothing of it or after it was written.
  std::vector<std::string> files = Files();
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"in.0001.png", "in.0002.png", "in.0003.png",
                                             "in.0004.png", "in.0005.png", "in.0006.png",
                                             "out.0001.png", "out.0002.png", "out.0003.png"}));

  // Resumed: frames whose output exists are left alone, even one that is no
  // image, and the others are rendered as an uninterrupted run renders them.
  WriteText(Path("out.0002.png"), "left alone");
  WriteImage(Path(Numbered("in", 4)), FrameInput(4));
  std::vector<std::string> resume = args;
  resume.push_back("--skip-existing");
  run = Run(resume);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.err.find("3 of 6 frames already written"), std::string::npos) << run.err;
  EXPECT_EQ(FileBytes(Path("out.0002.png")), "left alone");

  std::vector<std::string> whole = args;
  whole[3] = Path("whole.%04d.png");
  ASSERT_EQ(Run(whole).exitCode, 0);
  for (int frame : {1, 3, 4, 5, 6}) {
    EXPECT_EQ(FileBytes(Path(Numbered("out", frame))), FileBytes(Path(Numbered("whole", frame))))
        << "frame " << frame;
  }
  // With every output there, nothing is left to do.
  run = Run(resume);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_NE(run.err.find("6 of 6 frames already written"), std::string::npos) << run.err;
}

TEST_F(SequenceTest, RefusesMalformedRangesKeysAndParameterFiles) {
  WriteText(Path("broken.json"), "{\"Distance\": ");
  WriteText(Path("list.json"), "[1, 2]");
  WriteText(Path("bool.json"), "{\"Distance\": true}");
  WriteText(Path("frames.json"), "{\"Distance\": {\"one\": 3}}");
  // 100000 objects or arrays in one another: the message's dump of such a
  // value recursed off the stack.
  const int kDeep = 100000;
  std::string deepObjects = "{\"Distance\":", deepArrays = deepObjects;
  for (int i = 0; i < kDeep; ++i) deepObjects += "{\"1\":", deepArrays += "[";
  deepObjects += "1" + std::string(kDeep + 1, '}');
  deepArrays += "1" + std::string(kDeep, ']') + "}";
  WriteText(Path("deep-objects.json"), deepObjects);
  WriteText(Path("deep-arrays.json"), deepArrays);
  std::string longList = "{\"Distance\": [1";
  for (int i = 0; i < 20000; ++i) longList += ", 1";
  WriteText(Path("long.json"), longList + "]}");
  WriteText(Path("huge-number.json"), "{\"Distance\": " + std::string(20000, '1') + "}");
  WriteText(Path("twice.json"), "{\"Distance\": 3, \"Scale\": 50, \"Distance\": 5}");
  WriteText(Path("twice-key.json"), "{\"Distance\": {\"1\": 3, \"2\": 4, \"1\": 5}}");
  WriteText(Path("nul.json"), "{\"Tiling\": \"Rep\\u0000eat\"}");
  ASSERT_EQ(mkdir(Path("folder.json").c_str(), 0700), 0);
  ASSERT_EQ(mkfifo(Path("fifo.json").c_str(), 0600), 0);  // no writer: would block
  const std::string out = Path("out.%04d.png");
  const struct {
    const char* what;
    std::vector<std::string> args;
    std::vector<std::string> said;
  } cases[] = {
      {"range backwards", {"--frames", "9-2"}, {"--frames", "A-B", "'9-2'"}},
      {"negative frame", {"--frames", "-3"}, {"--frames", "'-3'"}},
      {"zero step", {"--frames", "1-9:0"}, {"STEP >= 1"}},
      {"rate", {"--frames", "1", "--fps", "24/0"}, {"--fps", "N/D"}},
      {"decimal rate of ten places", {"--frames", "1", "--fps", "1.0000000001"}, {"N.F"}},
      {"decimal rate, no whole part", {"--frames", "1", "--fps", ".5"}, {"N.F", "'.5'"}},
      {"a decimal rate is its exact fraction",
       {"--frames", "30000000", "--fps", "29.97"},
       {"2997/100", "21474836"}},
      {"last time past 32 bits",
       {"--frames", "3000000", "--fps", "30000/1001"},
       {"32-bit", "2145338"}},
      {"keys without a range", {"--set", "Distance=1@1"}, {"needs --frames"}},
      {"key without a frame", {"--frames", "1-3", "--set", "Distance=1@1,5"}, {"VALUE@FRAME"}},
      {"two keys at one frame",
       {"--frames", "1-3", "--set", "Distance=1@2,5@2"},
       {"two keys at frame 2"}},
      {"key out of range names its frame",
       {"--frames", "1-3", "--set", "Scale=100@1,5@3"},
       {"Scale", "frame 3", "10 to 1000"}},
      {"key on a group", {"--frames", "1-3", "--set", "Transform=1@1"}, {"Transform", "group"}},
      {"unreadable file", {"--frames", "1", "--params", Path("none.json")}, {"none.json"}},
      {"malformed JSON",
       {"--frames", "1", "--params", Path("broken.json")},
       {"broken.json", "parse"}},
      {"not an object", {"--frames", "1", "--params", Path("list.json")}, {"list.json", "object"}},
      {"a value of no kind",
       {"--frames", "1", "--params", Path("bool.json")},
       {"Distance", "true"}},
      {"keys not named by frames", {"--frames", "1", "--params", Path("frames.json")}, {"'one'"}},
      {"missing file", {"--params", Path("none.json")}, {"none.json", "no such file"}},
      {"objects nested 100000 deep", {"--params", Path("deep-objects.json")}, {"nest", "3 deep"}},
      {"arrays nested 100000 deep", {"--params", Path("deep-arrays.json")}, {"nest", "3 deep"}},
      {"a long value is cut in the message", {"--params", Path("long.json")}, {"[1,1,1", "..."}},
      {"a long token is cut in the message",
       {"--params", Path("huge-number.json")},
       {"huge-number.json", "1111", "..."}},
      {"a parameter given twice", {"--params", Path("twice.json")}, {"\"Distance\"", "twice"}},
      {"a frame given twice", {"--params", Path("twice-key.json")}, {"\"1\"", "twice"}},
      {"a NUL in a text", {"--params", Path("nul.json")}, {"nul.json", "\\u0000"}},
      {"a directory", {"--params", Path("folder.json")}, {"folder.json", "directory"}},
      {"a FIFO", {"--params", Path("fifo.json")}, {"fifo.json", "FIFO"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args{"render", "-o", out};
    args.insert(args.end(), c.args.begin(), c.args.end());
    RunResult run = Run(args);
    EXPECT_EQ(run.exitCode, 2) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err.substr(0, 400);
    EXPECT_LT(run.err.size(), 300u) << run.err.substr(0, 400);
    for (const std::string& word : c.said)
      EXPECT_NE(run.err.find(word), std::string::npos) << run.err.substr(0, 400);
  }
  // Only the parameter files are there: no output, nothing half-written.
  EXPECT_EQ(Files().size(), 13u);

  RunResult run = Run({"render", "-o", Path("one.png"), "--frames", "1-2"});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.err.find("%04d"), std::string::npos) << run.err;
  run = Run({"render", "-o", Path("pct.%x.png"), "--frames", "1"});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.err.find("%0Nd"), std::string::npos) << run.err;
}

// A frame number pattern without --frames names no still: refused in one
// line that names it, before anything is read or written. Any other '%' is
// part of a still's name, as typed.
TEST_F(SequenceTest, APatternWithoutFramesIsRefusedAndOtherPercentsKept) {
  WriteImage(Path(Numbered("in", 1)), FrameInput(1));
  const struct {
    std::vector<std::string> args;
    std::string named;
  } cases[] = {
      {{"-o", Path("out.%04d.png")}, "-o " + Path("out.%04d.png")},
      {{"-o", Path("out.%d.png")}, "-o " + Path("out.%d.png")},
      {{Path("in.%04d.png"), "-o", Path("still.png")}, "input " + Path("in.%04d.png")},
      {{"-o", Path("out.%%.%d.png"), "--set", "Distance=3"}, "-o " + Path("out.%%.%d.png")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.named);
    std::vector<std::string> args{"render"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const RunResult run = Run(args);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.err, "prismdrifter: " + c.named +
                           " names a frame sequence; --frames says which frames to render (one "
                           "frame: --frames N)\n");
  }
  EXPECT_EQ(Files(), std::vector<std::string>{Numbered("in", 1)});

  for (const char* still : {"fifty%.png", "a%%b.png", "c%4d.png"}) {
    SCOPED_TRACE(still);
    const RunResult run = Run({"render", "-o", Path(still), "--downsample", "1/8"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(std::ifstream(Path(still)).good());
  }
}

// Frames read the same way a still is: the output never replaces its own
// input unless --force, and --max-pixels holds for every frame.
TEST_F(SequenceTest, FramesKeepTheStillsInputRules) {
  for (int frame : {1, 2}) WriteImage(Path(Numbered("in", frame)), FrameInput(frame));
  const std::string before = FileBytes(Path(Numbered("in", 2)));
  const std::vector<std::string> overwrite{
      "render", Path("in.%04d.png"), "-o", Path("in.%04d.png"), "--frames", "1-2"};
  RunResult run = Run(overwrite);
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.err.find("--force"), std::string::npos) << run.err;
  EXPECT_EQ(FileBytes(Path(Numbered("in", 2))), before);

  std::vector<std::string> forced = overwrite;
  forced.push_back("--force");
  EXPECT_EQ(Run(forced).exitCode, 0);

  run = Run({"render", Path("in.%04d.png"), "-o", Path("out.%04d.png"), "--frames", "1-2",
             "--max-pixels", "100"});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.err.find("100"), std::string::npos) << run.err;
  EXPECT_EQ(Files().size(), 2u);  // the two inputs, no output
}

TEST_F(SequenceTest, StepsPatternsAndOneStill) {
  // Without an input the test pattern serves every frame; %d, %%, a step.
  RunResult run = Run({"render", "-o", Path("p%%.%d.png"), "--frames", "3-9:3", "--downsample",
                       "1/8", "--set", "Distance=0@3,30@9"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  std::vector<std::string> files = Files();
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"p%.3.png", "p%.6.png", "p%.9.png"}));
  // One frame of a range is the same as that frame rendered alone.
  run = Run({"render", "-o", Path("still.png"), "--frames", "6", "--downsample", "1/8", "--set",
             "Distance=0@3,30@9"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(FileBytes(Path("still.png")), FileBytes(Path("p%.6.png")));
  // ... and half way is Distance 15.
  run = Run({"render", "-o", Path("fifteen.png"), "--downsample", "1/8", "--set", "Distance=15"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(FileBytes(Path("fifteen.png")), FileBytes(Path("p%.6.png")));
}

// A frame of a sequence is made the way a still is: from a 16-bit input file,
// with a region, downsampling, a chosen depth or the plain path, frame 0 alone
// is the still's bytes.
TEST_F(SequenceTest, OneFrameOfAFileEqualsTheStill) {
  WriteImage(Path("in.tif"), MakeInput(kWidth, kHeight, 4, OIIO::TypeDesc::UINT16));
  const std::vector<std::vector<std::string>> optionSets{
      {"--region", "3,2,19,15", "--set", "Distance=6"},
      {"--downsample", "1/2", "--depth", "32", "--path", "plain"},
      {"--region", "-4,5,30,12", "--path", "plain", "--depth", "8", "--set", "Tiling=Repeat"},
  };
  for (const std::vector<std::string>& options : optionSets) {
    SCOPED_TRACE(options.front() + " " + options[1]);
    std::vector<std::string> still{"render", Path("in.tif"), "-o", Path("still.png")};
    still.insert(still.end(), options.begin(), options.end());
    std::vector<std::string> frame{"render",          Path("in.tif"), "-o",
                                   Path("frame.png"), "--frames",     "0"};
    frame.insert(frame.end(), options.begin(), options.end());
    RunResult run = Run(still);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    run = Run(frame);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(FileBytes(Path("frame.png")) == FileBytes(Path("still.png")))
        << "frame 0 differs from the still";
  }
}

// The peak resident memory of a running process, in kB (VmHWM).
long PeakKilobytes(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

// A range of ten million frames is planned a part at a time: its first frame
// is written while the command holds little memory (the whole plan of names
// took 3 GB before the second frame, 7 s in).
TEST_F(SequenceTest, AHugeRangeStartsAtOnceInLittleMemory) {
  const int noInput = open("/dev/null", O_RDONLY);
  SpawnedCommand command = Spawn({"render", "-o", Path("f.%d.png"), "--frames", "1-10000000",
                                  "--downsample", "1/8", "--threads", "1", "-q"},
                                 noInput, {});
  close(noInput);
  const bool started = WaitFor([&] { return access(Path("f.2.png").c_str(), F_OK) == 0; });
  const long peak = PeakKilobytes(command.pid);
  kill(command.pid, SIGTERM);
  Finish(command);
  ASSERT_TRUE(started) << "no frame written";
  EXPECT_GT(peak, 0);
  EXPECT_LT(peak, 1536 * 1024) << "kB at the second frame (sanitizers included)";
}

// A decimal rate renders, and says that it is not video's 1000/1001 rate;
// the preview says the same of its --fps.
TEST_F(SequenceTest, ADecimalRateNearVideosSaysItDiffers) {
  const RunResult run =
      Run({"render", "-o", Path("f.%d.png"), "--frames", "1-2", "--fps", "23.976"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err,
            "prismdrifter: note: --fps 23.976 is taken as exactly 2997/125 frames per second; "
            "video's 23.976 is 24000/1001, which differs\n");

  const int in = open("/dev/null", O_RDONLY);
  SpawnedCommand preview = Spawn({"preview", "--fps", "29.97"}, in, {});
  close(in);
  const std::string running = "prismdrifter: preview running; Ctrl-C ends it\n";
  EXPECT_TRUE(
      WaitFor([&] { return FileBytes(preview.errPath).find(running) != std::string::npos; }));
  kill(preview.pid, SIGINT);
  EXPECT_EQ(Finish(preview).err,
            "prismdrifter: note: --fps 29.97 is taken as exactly 2997/100 frames per second; "
            "video's 29.97 is 30000/1001, which differs\n" +
                running);
}

// A parameter file of constants sets a still as --set does, a later --set
// winning, with standard input and output too; keys in it need frames.
TEST_F(SequenceTest, AParameterFileSetsAStill) {
  WriteText(Path("constants.json"), "{\"Distance\": 9, \"Tiling\": \"Mirror\", \"Scale\": 50}");
  WriteText(Path("keys.json"), "{\"Distance\": {\"1\": 0, \"9\": 30}}");
  RunResult run = Run({"render", "-o", Path("set.png"), "--set", "Distance=9", "--set",
                       "Tiling=Mirror", "--set", "Scale=70"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  run = Run(
      {"render", "-o", Path("file.png"), "--params", Path("constants.json"), "--set", "Scale=70"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(FileBytes(Path("file.png")) == FileBytes(Path("set.png")));
  run = Run({"render", "-o", Path("keyed.png"), "--params", Path("keys.json")});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.err.find("keys.json: Distance: keys need --frames"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace cli_test
