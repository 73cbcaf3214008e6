// The filter inside Debian's ffmpeg and melt: every frame that comes out must
// equal `prismdrifter render --depth 8` of the same RGBA frame at the same
// values, byte for byte.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "host_run.h"

namespace frei0r_hosts {
namespace {

// Small clips for the many settings; the real sizes below switch on the
// thread pool and, at 854 pixels, ffmpeg 5.1's padded rows.
constexpr int kWidth = 48;
constexpr int kHeight = 30;

std::string SizeText(const Clip& clip) {
  return std::to_string(clip.width) + "x" + std::to_string(clip.height);
}

using Assignments = std::vector<std::string>;  // NAME=VALUE for `render --set`

class HostsTest : public HostScratchTest {
 protected:
  static bool Installed(const std::string& program) { return !FindProgram(program).empty(); }

  // `prismdrifter render --depth 8` of frame `n` at the given values.
  Rgba Reference(const Clip& clip, size_t n, const Assignments& assignments,
                 const std::vector<std::string>& options = {}) {
    const std::string input = Path("frame" + SizeText(clip) + "-" + std::to_string(n) + ".png");
    const std::string output = Path("reference.png");
    if (access(input.c_str(), R_OK) != 0) {
      EXPECT_TRUE(WritePng(input, clip.width, clip.height, clip.frames[n])) << input;
    }
    std::vector<std::string> args = {
        PRISMDRIFTER_CLI_PATH, "render", input, "-o", output, "--depth", "8"};
    args.insert(args.end(), options.begin(), options.end());
    for (const std::string& assignment : assignments) {
      args.push_back("--set");
      args.push_back(assignment);
    }
    EXPECT_EQ(RunProgram(args, Path("render.log")), 0) << FileText(Path("render.log"));
    Rgba frame;
    std::string error;
    const bool half = !options.empty() && options.back() == "1/2";
    EXPECT_TRUE(ReadPng(output, half ? clip.width / 2 : clip.width,
                        half ? clip.height / 2 : clip.height, frame, error))
        << error;
    return frame;
  }

  // Every frame equal, with the first differing pixel named.
  static void ExpectSameFrame(const Rgba& actual, const Rgba& expected, int width,
                              const std::string& what) {
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (size_t i = 0; i < actual.size(); i += 4) {
      if (std::equal(actual.begin() + i, actual.begin() + i + 4, expected.begin() + i)) continue;
      const size_t pixel = i / 4;
      ADD_FAILURE() << what << ": pixel (" << pixel % width << ", " << pixel / width << ") is "
                    << +actual[i] << "," << +actual[i + 1] << "," << +actual[i + 2] << ","
                    << +actual[i + 3] << ", the render gives " << +expected[i] << ","
                    << +expected[i + 1] << "," << +expected[i + 2] << "," << +expected[i + 3];
      return;
    }
  }

  // The clip as a NUT file of raw RGBA frames, which melt reads without conversion.
  void WriteNut(const Clip& clip, const std::string& path) {
    WriteRaw(Path("clip.rgba"), clip);
    ASSERT_EQ(RunProgram({"ffmpeg",    "-nostdin",     "-hide_banner",
                          "-loglevel", "error",        "-f",
                          "rawvideo",  "-pix_fmt",     "rgba",
                          "-s",        SizeText(clip), "-r",
                          "25",        "-i",           Path("clip.rgba"),
                          "-c:v",      "rawvideo",     "-pix_fmt",
                          "rgba",      "-y",           path},
                         Path("ffmpeg.log")),
              0)
        << FileText(Path("ffmpeg.log"));
  }

  // melt's raw RGBA `output` of a run of `args`. On a loaded machine melt
  // now and then exits 0 having written nothing (about one run in forty),
  // and now and then hangs before its first frame, its consumer gone and its
  // main thread waiting for it; both with or without the filter, so neither
  // says anything of it. A hang is ended at two minutes and tried again, as
  // is a run that wrote nothing where every frame is due: three runs at most.
  std::vector<Rgba> RunMelt(const std::vector<std::string>& args, const std::string& log,
                            const std::string& output, int width, int height, bool everyFrame,
                            std::string& error) {
    std::vector<Rgba> frames;
    for (int attempt = 0; attempt < 3; ++attempt) {
      unlink(output.c_str());
      const int code = RunProgram(args, log, std::chrono::seconds(120));
      if (code == kRanOutOfTime) {
        error = "melt ran out of time";
        continue;
      }
      EXPECT_EQ(code, 0) << FileText(log);
      error.clear();
      frames = ReadRaw(output, width, height, error);
      if (!frames.empty() || !everyFrame) break;
    }
    return frames;
  }

  // melt on the clip through the filter with `properties`; its raw RGBA output.
  // `consumer` adds properties to the consumer's: by default one frame after
  // another on one thread, none dropped. In real time (real_time above 0)
  // melt drops frames that come late, so only its exit status and whole
  // frames are checked then; at 0 or below (frames on threads of melt's
  // own) none is dropped.
  std::vector<Rgba> Melt(const Clip& clip, const std::vector<std::string>& properties,
                         const std::string& log,
                         const std::vector<std::string>& consumer = {"real_time=0"}) {
    bool everyFrame = true;
    for (const std::string& property : consumer) {
      if (property.rfind("real_time=", 0) == 0) everyFrame = std::stoi(property.substr(10)) <= 0;
    }
    // A profile of the clip's own: melt 7.12 crashes on one without a
    // description, and without one melt guesses a profile from the clip and
    // restarts its consumer, which now and then ends before the first frame.
    std::ofstream(Path("profile"))
        << "description=" << SizeText(clip) << " 25 fps\nwidth=" << clip.width
        << "\nheight=" << clip.height
        << "\nframe_rate_num=25\nframe_rate_den=1\nprogressive=1\nsample_aspect_num=1\n"
           "sample_aspect_den=1\ndisplay_aspect_num="
        << clip.width << "\ndisplay_aspect_den=" << clip.height << "\ncolorspace=709\n";
    if (access(Path("clip.nut").c_str(), R_OK) != 0) WriteNut(clip, Path("clip.nut"));
    const std::string frames = std::to_string(clip.frames.size());
    const std::string last = std::to_string(clip.frames.size() - 1);
    std::vector<std::string> args = {
        "melt", "-silent",     "-profile",         Path("profile"), Path("clip.nut"),
        "in=0", "out=" + last, "length=" + frames, "-filter",       "frei0r.prismdrifter"};
    args.insert(args.end(), properties.begin(), properties.end());
    args.insert(args.end(), {"-consumer", "avformat:" + Path("melted.rgba"), "f=rawvideo",
                             "vcodec=rawvideo", "pix_fmt=rgba", "an=1"});
    args.insert(args.end(), consumer.begin(), consumer.end());
    std::string error;
    const std::vector<Rgba> melted =
        RunMelt(args, log, Path("melted.rgba"), clip.width, clip.height, everyFrame, error);
    EXPECT_EQ(error, "");
    if (everyFrame) {
      EXPECT_EQ(melted.size(), clip.frames.size()) << FileText(log);
    }
    return melted;
  }

  // ffmpeg on the clip through `filter`; its raw RGBA output, after ffmpeg
  // exited 0.
  std::vector<Rgba> Ffmpeg(const Clip& clip, const std::string& filter, const std::string& what) {
    if (access(Path("clip" + SizeText(clip) + ".rgba").c_str(), R_OK) != 0) {
      WriteRaw(Path("clip" + SizeText(clip) + ".rgba"), clip);
    }
    const std::string log = Path("ffmpeg.log");
    unlink(Path("out.rgba").c_str());
    EXPECT_EQ(RunProgram({"ffmpeg",
                          "-nostdin",
                          "-hide_banner",
                          "-loglevel",
                          "error",
                          "-f",
                          "rawvideo",
                          "-pix_fmt",
                          "rgba",
                          "-s",
                          SizeText(clip),
                          "-r",
                          "25",
                          "-i",
                          Path("clip" + SizeText(clip) + ".rgba"),
                          "-vf",
                          filter,
                          "-f",
                          "rawvideo",
                          "-pix_fmt",
                          "rgba",
                          "-y",
                          Path("out.rgba")},
                         log),
              0)
        << what << ": " << FileText(log);
    std::string error;
    std::vector<Rgba> frames = ReadRaw(Path("out.rgba"), clip.width, clip.height, error);
    EXPECT_EQ(error, "") << what;
    EXPECT_EQ(frames.size(), clip.frames.size()) << what;
    return frames;
  }
};

// A general setting: fractional Distance, Rotation and Hue Shift, so that
// every channel takes the affine road.
const char kGeneralFilterArgs[] = "0.5|0.5|0.04|0.125|0.5|0.05|0.75|0.5|0.25|0.25";
const Assignments kGeneralRender = {"Distance=20", "Direction=45", "Rotation=18", "Hue Shift=90"};

TEST_F(HostsTest, FfmpegFramesEqualTheRendersOfTheSameFrames) {
  if (!Installed("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed";
  struct Case {
    const char* name;
    const char* filterArgs;  // frei0r values in parameter order, "|" between them
    Assignments render;
  };
  // clang-format off
  const Case cases[] = {
      {"defaults", "", {}},
      {"negative add, repeat, hue shift",
       "0.5|0.5|0.05|0.125|0.5|0|0.75|0.5|0.25|0.25|Negative Add|Repeat",
       {"Distance=25", "Direction=45", "Hue Shift=90", "Blend Method=Negative Add",
        "Tiling=Repeat"}},
      {"off, rotation and scale, anchor off centre",
       "0.25|0.75|0.03125|0.25|0.625|0.0625|0.875|0.5|0.125|0|add|off",
       {"Anchor=12,22.5", "Distance=15.625", "Scale=125", "Rotation=22.5", "Weight Red=150",
        "Weight Blue=-150", "Tiling=Off"}},
      // Values by position reach the host controls too; MLT's slice count,
      // which only MLT sets (by name), must not be one of them.
      {"a fourteenth value", "0.5|0.5|0.2|0.25|0.5|0|0.75|0.5|0.25|0|Add|Mirror|0|0", {}},
      {"a run of empty values", "||||||||||||||",
       {"Anchor=0,0", "Distance=0", "Direction=0", "Scale=10", "Weight Red=-200",
        "Weight Green=-200", "Weight Blue=-200"}},
  };
  // clang-format on
  const Clip clip = MakeClip(kWidth, kHeight, 3);
  for (const Case& c : cases) {
    const std::string filter =
        std::string("frei0r=prismdrifter") + (*c.filterArgs ? ":" : "") + c.filterArgs;
    const std::vector<Rgba> frames = Ffmpeg(clip, filter, c.name);
    for (size_t n = 0; n < frames.size(); ++n) {
      ExpectSameFrame(frames[n], Reference(clip, n, c.render), clip.width,
                      std::string(c.name) + ", frame " + std::to_string(n));
    }
  }
}

// Real frame sizes: frames big enough for several threads, and 854 pixels,
// whose rows ffmpeg 5.1 pads to 864. ffmpeg frees the filter graph, and so
// unloads the filter, before it exits: exit status 0 is part of the test.
TEST_F(HostsTest, FfmpegFramesAtRealSizesEqualTheRenders) {
  if (!Installed("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed";
  for (const auto& [width, height] : {std::pair{854, 480}, {1280, 720}, {1920, 1080}}) {
    const Clip clip = MakeClip(width, height, 3);
    const std::string size = SizeText(clip);
    const std::vector<Rgba> atDefaults = Ffmpeg(clip, "frei0r=prismdrifter", size + " defaults");
    const std::vector<Rgba> general =
        Ffmpeg(clip, std::string("frei0r=prismdrifter:") + kGeneralFilterArgs, size + " general");
    for (size_t n = 0; n < clip.frames.size() && n < general.size(); ++n) {
      ExpectSameFrame(general[n], Reference(clip, n, kGeneralRender), width,
                      size + " general, frame " + std::to_string(n));
    }
    if (!atDefaults.empty()) {
      ExpectSameFrame(atDefaults[0], Reference(clip, 0, {}), width, size + " defaults, frame 0");
    }
  }
}

// melt at real sizes, once frame by frame and then as melt plays in real
// time on two threads. In real time melt drops frames that come late, here
// one in three even on an idle machine, and on a loaded one now and then all
// of them (see the README), so a run may write nothing; every run must end
// with exit 0, what it writes must be frames the effect renders, and the
// runs together must have written some.
TEST_F(HostsTest, MeltFramesAtRealSizesEqualTheRenders) {
  if (!Installed("melt") || !Installed("ffmpeg")) GTEST_SKIP() << "melt or ffmpeg is not installed";
  const std::vector<std::string> general = {"Distance=0.04", "Direction=0.125", "Rotation=0.05",
                                            "Hue Shift=0.25"};
  for (const auto& [width, height] : {std::pair{854, 480}, {1920, 1080}}) {
    const Clip clip = MakeClip(width, height, 3);
    const std::string size = SizeText(clip);
    unlink(Path("clip.nut").c_str());
    std::vector<Rgba> references;
    for (size_t n = 0; n < clip.frames.size(); ++n) {
      references.push_back(Reference(clip, n, kGeneralRender));
    }
    const std::vector<Rgba> frames = Melt(clip, general, Path("melt.log"));
    for (size_t n = 0; n < frames.size(); ++n) {
      ExpectSameFrame(frames[n], references[n], width, size + ", frame " + std::to_string(n));
    }
    size_t playedFrames = 0;
    for (int run = 0; run < 8; ++run) {
      const std::vector<Rgba> played =
          Melt(clip, general, Path("melt.log"), {"real_time=1", "threads=2"});
      playedFrames += played.size();
      for (size_t n = 0; n < played.size(); ++n) {
        const bool known =
            std::find(references.begin(), references.end(), played[n]) != references.end();
        EXPECT_TRUE(known) << size << ", real-time run " << run << ", frame " << n
                           << " is no rendered frame";
      }
    }
    EXPECT_GT(playedFrames, 0u) << size << ": no real-time run wrote a frame";
  }
}

// A keyframed Distance: linear from 0 at frame 0 to 0.0625 (31.25 pixels) at
// frame 4, so frame n renders at Distance 7.8125 n.
TEST_F(HostsTest, MeltFramesFollowAKeyframedDistance) {
  if (!Installed("melt") || !Installed("ffmpeg")) GTEST_SKIP() << "melt or ffmpeg is not installed";
  const Clip clip = MakeClip(kWidth, kHeight, 5);
  const std::vector<Rgba> frames = Melt(clip,
                                        {"Distance=0=0;4=0.0625", "Blend Method=Negative Add",
                                         "Tiling=Slide", "Anchor X=0.75", "Direction=0.375"},
                                        Path("melt.log"));
  for (size_t n = 0; n < frames.size(); ++n) {
    const std::string distance = std::to_string(7.8125 * static_cast<double>(n));
    ExpectSameFrame(frames[n],
                    Reference(clip, n,
                              {"Distance=" + distance, "Blend Method=Negative Add", "Tiling=Slide",
                               "Anchor=36,15", "Direction=135"}),
                    clip.width, "frame " + std::to_string(n) + " at Distance " + distance);
  }
}

// Clips of two sizes one after the other. ffmpeg re-creates its filter graph,
// and with it the filter, at the new size; melt scales every frame to its
// profile before the filter. Either way each frame must be the render of
// the frame the filter was handed, at that frame's size.
TEST_F(HostsTest, FrameSizeChangingMidStreamRendersEachFrameAtItsSize) {
  if (!Installed("melt") || !Installed("ffmpeg")) GTEST_SKIP() << "melt or ffmpeg is not installed";
  const Clip clips[] = {MakeClip(kWidth, kHeight, 3), MakeClip(64, 36, 3)};
  std::string list;
  for (const Clip& clip : clips) {
    // PNG frames carry their size, so a decoder hands on the new one.
    const std::string name = Path("clip" + SizeText(clip));
    WriteRaw(name + ".rgba", clip);
    ASSERT_EQ(RunProgram({"ffmpeg", "-nostdin", "-loglevel", "error", "-f", "rawvideo", "-pix_fmt",
                          "rgba", "-s", SizeText(clip), "-r", "25", "-i", name + ".rgba", "-c:v",
                          "png", "-y", name + ".mkv"},
                         Path("ffmpeg.log")),
              0)
        << FileText(Path("ffmpeg.log"));
    list += "file '" + name + ".mkv'\n";
  }
  std::ofstream(Path("list.txt")) << list;

  // ffmpeg, not scaled back to the first size, so each frame keeps its own.
  ASSERT_EQ(RunProgram({"ffmpeg",     "-nostdin",
                        "-loglevel",  "error",
                        "-f",         "concat",
                        "-safe",      "0",
                        "-i",         Path("list.txt"),
                        "-vf",        std::string("frei0r=prismdrifter:") + kGeneralFilterArgs,
                        "-autoscale", "0",
                        "-f",         "rawvideo",
                        "-pix_fmt",   "rgba",
                        "-y",         Path("out.rgba")},
                       Path("ffmpeg.log")),
            0)
      << FileText(Path("ffmpeg.log"));
  std::ifstream out(Path("out.rgba"), std::ios::binary);
  for (const Clip& clip : clips) {
    for (size_t n = 0; n < clip.frames.size(); ++n) {
      Rgba frame(clip.frames[n].size());
      ASSERT_TRUE(out.read(reinterpret_cast<char*>(frame.data()), frame.size()))
          << "ffmpeg wrote too little";
      ExpectSameFrame(frame, Reference(clip, n, kGeneralRender), clip.width,
                      "ffmpeg, " + SizeText(clip) + " frame " + std::to_string(n));
    }
  }
  EXPECT_EQ(out.peek(), std::char_traits<char>::eof()) << "ffmpeg wrote more frames";

  // melt at the first clip's size: the same playlist without the filter gives
  // the frames the filter is handed.
  const Clip& first = clips[0];
  std::ofstream(Path("profile"))
      << "description=two sizes\nwidth=" << first.width << "\nheight=" << first.height
      << "\nframe_rate_num=25\nframe_rate_den=1\nprogressive=1\nsample_aspect_num=1\n"
         "sample_aspect_den=1\ndisplay_aspect_num="
      << first.width << "\ndisplay_aspect_den=" << first.height << "\ncolorspace=709\n";
  auto melt = [&](const std::vector<std::string>& filter, const std::string& output) {
    std::vector<std::string> args = {"melt", "-silent", "-profile", Path("profile")};
    for (const Clip& clip : clips) {
      args.insert(args.end(), {Path("clip" + SizeText(clip) + ".mkv"), "in=0", "out=2"});
    }
    args.insert(args.end(), filter.begin(), filter.end());
    args.insert(args.end(), {"-consumer", "avformat:" + output, "f=rawvideo", "vcodec=rawvideo",
                             "pix_fmt=rgba", "an=1", "real_time=0"});
    std::string error;
    const std::vector<Rgba> frames =
        RunMelt(args, Path("melt.log"), output, first.width, first.height, true, error);
    EXPECT_EQ(error, "");
    EXPECT_EQ(frames.size(), 6u) << FileText(Path("melt.log"));
    return frames;
  };
  Clip handed{first.width, first.height, melt({}, Path("plain.rgba"))};
  for (size_t n = 0; n < first.frames.size(); ++n) {  // Reference's files of the first clip
    unlink(Path("frame" + SizeText(first) + "-" + std::to_string(n) + ".png").c_str());
  }
  const std::vector<Rgba> filtered = melt({"-filter", "frei0r.prismdrifter", "Distance=0.04",
                                           "Direction=0.125", "Rotation=0.05", "Hue Shift=0.25"},
                                          Path("melted.rgba"));
  for (size_t n = 0; n < filtered.size() && n < handed.frames.size(); ++n) {
    ExpectSameFrame(filtered[n], Reference(handed, n, kGeneralRender), first.width,
                    "melt, frame " + std::to_string(n));
  }
}

// The frame as the filter refuses it in `slices` slices: each slice passes
// through with its two outermost rows and columns opaque red.
Rgba MarkedSlices(const Clip& clip, size_t n, int slices) {
  Rgba marked = clip.frames[n];
  const int sliceHeight = clip.height / slices;
  for (int y = 0; y < clip.height; ++y) {
    const int inSlice = y % sliceHeight;
    for (int x = 0; x < clip.width; ++x) {
      if (inSlice < 2 || inSlice >= sliceHeight - 2 || x < 2 || x >= clip.width - 2) {
        const size_t i = (static_cast<size_t>(y) * clip.width + x) * 4;
        marked[i] = 255, marked[i + 1] = 0, marked[i + 2] = 0, marked[i + 3] = 255;
      }
    }
  }
  return marked;
}

// MLT's slice threading hands the filter horizontal slices, and tells it so
// through the `threads` property. Every slice of every frame is refused the
// same way, also with frames on two threads at once: no frame has the effect
// on part of it.
TEST_F(HostsTest, MeltSliceThreadingIsRefusedVisiblyOnEveryFrame) {
  if (!Installed("melt") || !Installed("ffmpeg")) GTEST_SKIP() << "melt or ffmpeg is not installed";
  const Clip clip = MakeClip(kWidth, kHeight, 12);
  const std::string log = Path("melt.log");
  for (const std::vector<std::string>& consumer :
       std::vector<std::vector<std::string>>{{"real_time=0"}, {"real_time=-2", "threads=2"}}) {
    const std::vector<Rgba> frames = Melt(clip, {"threads=2", "Distance=0.05"}, log, consumer);
    ASSERT_EQ(frames.size(), clip.frames.size()) << FileText(log);
    EXPECT_NE(FileText(log).find("cannot render slices"), std::string::npos) << FileText(log);
    for (size_t n = 0; n < frames.size(); ++n) {
      ExpectSameFrame(frames[n], MarkedSlices(clip, n, 2), clip.width,
                      consumer.back() + ", frame " + std::to_string(n));
    }
  }
}

// A preview at half the project's size: frames of half the width and height
// (each pixel the nearest full-size one, as a host downsamples), Reference
// Width the full width. Each must equal the command's render of the full
// frame at --downsample 1/2, Distance in full-size pixels.
TEST_F(HostsTest, MeltHalfSizePreviewEqualsTheDownsampledRender) {
  if (!Installed("melt") || !Installed("ffmpeg")) GTEST_SKIP() << "melt or ffmpeg is not installed";
  const Clip full = MakeClip(1280, 720, 2);
  Clip half;
  half.width = full.width / 2;
  half.height = full.height / 2;
  for (const Rgba& frame : full.frames) {
    Rgba small(static_cast<size_t>(half.width) * half.height * 4);
    for (int y = 0; y < half.height; ++y) {
      for (int x = 0; x < half.width; ++x) {
        const size_t from = (static_cast<size_t>(2 * y + 1) * full.width + 2 * x + 1) * 4;
        std::copy_n(frame.begin() + from, 4,
                    small.begin() + (static_cast<size_t>(y) * half.width + x) * 4);
      }
    }
    half.frames.push_back(std::move(small));
  }
  const std::vector<Rgba> frames =
      Melt(half, {"Distance=0.09", "Scale=0.55", "Anchor X=0.3", "Reference Width=1280"},
           Path("melt.log"));
  for (size_t n = 0; n < frames.size(); ++n) {
    ExpectSameFrame(
        frames[n],
        Reference(full, n, {"Distance=45", "Scale=110", "Anchor=384,360"}, {"--downsample", "1/2"}),
        half.width, "half-size frame " + std::to_string(n));
  }
}

// GStreamer's frei0r element (gstreamer1.0-plugins-bad) on raw RGBA frames,
// every property it shows for the effect at a value other than its default;
// threads is MLT's and stays unset. At a width that is not a multiple of 16,
// small and at a real size.
TEST_F(HostsTest, GstreamerFramesEqualTheRenders) {
  if (!Installed("gst-launch-1.0")) GTEST_SKIP() << "gst-launch-1.0 is not installed";
  const std::vector<std::string> properties = {
      "anchor-x=0.25",      "anchor-y=0.625",  "distance=0.0390625",        "direction=0.125",
      "scale=0.625",        "rotation=0.0625", "weight-red=0.6875",         "weight-green=0.5625",
      "weight-blue=0.3125", "hue-shift=0.25",  "blend-method=Negative Add", "tiling=Repeat",
      "reference-width=0.5"};
  for (const auto& [width, height] : {std::pair{50, 30}, {854, 480}}) {
    const Clip clip = MakeClip(width, height, 3);
    const std::string size = SizeText(clip);
    WriteRaw(Path("clip.rgba"), clip);
    std::vector<std::string> args = {"gst-launch-1.0",
                                     "-q",
                                     "filesrc",
                                     "location=" + Path("clip.rgba"),
                                     "!",
                                     "rawvideoparse",
                                     "format=rgba",
                                     "width=" + std::to_string(width),
                                     "height=" + std::to_string(height),
                                     "framerate=25/1",
                                     "!",
                                     "frei0r-filter-prismdrifter"};
    args.insert(args.end(), properties.begin(), properties.end());
    args.insert(args.end(), {"!", "filesink", "location=" + Path("out.rgba")});
    const std::string log = Path("gst.log");
    ASSERT_EQ(RunProgram(args, log), 0) << size << ": " << FileText(log);
    std::string error;
    const std::vector<Rgba> frames = ReadRaw(Path("out.rgba"), width, height, error);
    EXPECT_EQ(error, "");
    ASSERT_EQ(frames.size(), clip.frames.size()) << size << ": " << FileText(log);
    const std::string anchor =
        "Anchor=" + std::to_string(0.25 * width) + "," + std::to_string(0.625 * height);
    for (size_t n = 0; n < frames.size(); ++n) {
      ExpectSameFrame(
          frames[n],
          Reference(clip, n,
                    {anchor, "Distance=19.53125", "Direction=45", "Scale=125", "Rotation=22.5",
                     "Weight Red=75", "Weight Green=25", "Weight Blue=-75", "Hue Shift=90",
                     "Blend Method=Negative Add", "Tiling=Repeat"}),
          width, size + ", frame " + std::to_string(n));
    }
  }
}

}  // namespace
}  // namespace frei0r_hosts
