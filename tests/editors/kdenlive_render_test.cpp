// A Kdenlive project with the effect (fixtures/prismdrifter.kdenlive: a
// generated clip, Distance keyframed, the other values off their defaults,
// parameters stored by name) rendered headless by kdenlive_render: every
// frame must equal `prismdrifter render --depth 8` at that frame's values.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "host_run.h"

namespace frei0r_hosts {
namespace {

class KdenliveRenderTest : public HostScratchTest {
 protected:
  void SetUp() override {
    HostScratchTest::SetUp();
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  }
};

TEST_F(KdenliveRenderTest, EveryFrameEqualsTheRenderAtItsValues) {
  if (FindProgram("kdenlive_render").empty() || FindProgram("melt").empty() ||
      FindProgram("ffmpeg").empty()) {
    GTEST_SKIP() << "kdenlive_render, melt or ffmpeg is not installed";
  }
  const Clip clip = MakeClip(48, 30, 5);  // the project's size and length
  WriteRaw(Path("clip.rgba"), clip);
  const std::string log = Path("run.log");
  ASSERT_EQ(RunProgram({"ffmpeg",    "-nostdin",
                        "-loglevel", "error",
                        "-f",        "rawvideo",
                        "-pix_fmt",  "rgba",
                        "-s",        "48x30",
                        "-r",        "25",
                        "-i",        Path("clip.rgba"),
                        "-c:v",      "rawvideo",
                        "-pix_fmt",  "rgba",
                        "-y",        Path("clip.nut")},
                       log),
            0)
      << FileText(log);
  // The project finds its clip beside it.
  ASSERT_EQ(RunProgram({"cp", PRISMDRIFTER_EDITORS_FIXTURES "/prismdrifter.kdenlive",
                        Path("project.kdenlive")},
                       log),
            0);
  // melt now and then hangs before its first frame, filter or none: such a
  // run is ended and tried again, three runs at most.
  int rendered = kRanOutOfTime;
  for (int attempt = 0; attempt < 3 && rendered == kRanOutOfTime; ++attempt) {
    rendered = RunProgram(
        {"kdenlive_render", FindProgram("melt"), Path("project.kdenlive"), Path("rendered.rgba")},
        log, std::chrono::seconds(120));
  }
  ASSERT_EQ(rendered, 0) << FileText(log);
  std::string error;
  const std::vector<Rgba> frames = ReadRaw(Path("rendered.rgba"), clip.width, clip.height, error);
  ASSERT_EQ(error, "");
  ASSERT_EQ(frames.size(), clip.frames.size()) << FileText(log);

  for (size_t n = 0; n < frames.size(); ++n) {
    // Distance keyframed from 0 at frame 0 to 0.05 (25 pixels) at frame 4.
    const std::string distance = "Distance=" + std::to_string(6.25 * static_cast<double>(n));
    const std::string input = Path("frame" + std::to_string(n) + ".png");
    const std::string output = Path("reference.png");
    ASSERT_TRUE(WritePng(input, clip.width, clip.height, clip.frames[n]));
    ASSERT_EQ(
        RunProgram({PRISMDRIFTER_CLI_PATH, "render", input, "-o", output, "--depth", "8", "--set",
                    distance, "--set", "Anchor=36,15", "--set", "Direction=135", "--set",
                    "Weight Red=50", "--set", "Blend Method=Negative Add", "--set", "Tiling=Slide"},
                   log),
        0)
        << FileText(log);
    Rgba reference;
    ASSERT_TRUE(ReadPng(output, clip.width, clip.height, reference, error)) << error;
    EXPECT_TRUE(frames[n] == reference) << "frame " << n << " at " << distance;
  }
}

}  // namespace
}  // namespace frei0r_hosts
