// `prismdrifter render` through real files: depths, alpha, formats, paths, regions.
#include <sys/stat.h>

#include <cmath>

#include "cli_harness.h"
#include "test_images.h"

namespace cli_test {
namespace {

using OIIO::TypeDesc;
using RenderFilesTest = CliTest;

void ExpectSameSamples(const Image& actual, const Image& expected, const std::string& what) {
  ASSERT_EQ(actual.width, expected.width) << what;
  ASSERT_EQ(actual.height, expected.height) << what;
  ASSERT_EQ(actual.channels, expected.channels) << what;
  int mismatches = 0;
  for (size_t i = 0; i < actual.samples.size() && mismatches < 5; ++i) {
    if (actual.samples[i] != expected.samples[i]) {
      ++mismatches;
      ADD_FAILURE() << what << ": sample " << i << " is " << actual.samples[i] << ", expected "
                    << expected.samples[i];
    }
  }
}

// A render at Distance 0 shows every pixel where it was: the file's values
// come back unchanged at every depth, alpha straight.
TEST_F(RenderFilesTest, DepthsSurviveARoundTripThroughTheHost) {
  const struct {
    const char* name;
    const char* input;
    TypeDesc format;
    int channels;
    bool premultiplied;
    std::vector<std::string> depth;  // none: the input's own
    const char* output;
    TypeDesc outputFormat;
  } cases[] = {
      {"8-bit PNG", "in.png", TypeDesc::UINT8, 4, false, {}, "out.png", TypeDesc::UINT8},
      {"8-bit TIFF at --depth 8",
       "in.tif",
       TypeDesc::UINT8,
       4,
       false,
       {"--depth", "8"},
       "out.tif",
       TypeDesc::UINT8},
      {"16-bit PNG", "in.png", TypeDesc::UINT16, 4, false, {}, "out.png", TypeDesc::UINT16},
      {"16-bit TIFF at --depth 16",
       "in.tif",
       TypeDesc::UINT16,
       4,
       false,
       {"--depth", "16"},
       "out.tif",
       TypeDesc::UINT16},
      {"float TIFF", "in.tif", TypeDesc::FLOAT, 4, false, {}, "out.tif", TypeDesc::FLOAT},
      {"half EXR, premultiplied", "in.exr", TypeDesc::HALF, 4, true, {}, "out.exr", TypeDesc::HALF},
      {"8-bit RGB PNG without alpha",
       "in.png",
       TypeDesc::UINT8,
       3,
       false,
       {},
       "out.png",
       TypeDesc::UINT8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Image input = MakeInput(23, 17, c.channels, c.format, c.premultiplied);
    WriteImage(Path(c.input), input);
    std::vector<std::string> args{"render",       Path(c.input), "-o",
                                  Path(c.output), "--set",       "Distance=0"};
    args.insert(args.end(), c.depth.begin(), c.depth.end());
    RunResult run = Run(args);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");

    Image expected = input;  // RGB stays RGB: the render is opaque
    expected.format = c.outputFormat;
    Image output = ReadImage(Path(c.output));
    EXPECT_EQ(output.format, c.outputFormat);
    ExpectSameSamples(output, expected, c.name);
  }
}

// File value v becomes floor(v * 32768 / 65535 + 0.5) in the host, and host
// value h is written as floor(min(h, 32768) * 65535 / 32768 + 0.5).
TEST_F(RenderFilesTest, SixteenBitValuesConvertBothWays) {
  const double values[][2] = {
      {0, 0},         {1, 2},         {2, 2},         {3, 4},
      {32767, 32768}, {32768, 32768}, {65534, 65533}, {65535, 65535},
  };
  Image input{static_cast<int>(std::size(values)), 1, 4, TypeDesc::UINT16, {}};
  Image expected = input;
  for (const auto& v : values) {
    input.samples.insert(input.samples.end(), {v[0], v[0], v[0], 65535});
    expected.samples.insert(expected.samples.end(), {v[1], v[1], v[1], 65535});
  }
  WriteImage(Path("in.png"), input);
  RunResult run = Run({"render", Path("in.png"), "-o", Path("out.png"), "--set", "Distance=0"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  ExpectSameSamples(ReadImage(Path("out.png")), expected, "16-bit values");
}

// A format that cannot hold the render's depth or alpha gets the nearest it
// holds, and the command says so.
TEST_F(RenderFilesTest, FormatThatCannotHoldTheRenderSaysSo) {
  const struct {
    std::vector<std::string> args;
    const char* output;
    TypeDesc written;
    int channels;
    const char* note;
  } cases[] = {
      {{"--depth", "32"}, "out.png", TypeDesc::UINT16, 4, "32-bit float"},
      {{"--depth", "16"}, "out.jpg", TypeDesc::UINT8, 3, "alpha"},
      {{"--depth", "8"}, "out.exr", TypeDesc::HALF, 4, "8-bit"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.output);
    std::vector<std::string> args{"render", "-o", Path(c.output)};
    args.insert(args.end(), c.args.begin(), c.args.end());
    RunResult run = Run(args);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find(c.note), std::string::npos) << run.err;
    Image output = ReadImage(Path(c.output));
    EXPECT_EQ(output.format, c.written);
    EXPECT_EQ(output.channels, c.channels);
    EXPECT_EQ(output.width, 640);
    EXPECT_EQ(output.height, 360);
  }
}

TEST_F(RenderFilesTest, PlainAndSmartPathsWriteIdenticalFiles) {
  const struct {
    const char* depth;
    const char* extension;
    const char* downsample;
  } cases[] = {
      {"8", ".png", "1/1"}, {"16", ".png", "1/1"}, {"32", ".tif", "1/1"}, {"8", ".png", "1/2,2/3"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.depth) + c.extension + " at " + c.downsample);
    std::string files[2];
    Image images[2];
    const char* paths[2] = {"smart", "plain"};
    for (int p = 0; p < 2; ++p) {
      std::string output = Path(std::string(paths[p]) + c.extension);
      RunResult run = Run({"render", "-o", output, "--path", paths[p], "--depth", c.depth,
                           "--downsample", c.downsample, "--set", "Distance=30", "--set",
                           "Rotation=12", "--set", "Hue Shift=40", "--set", "Tiling=Repeat"});
      ASSERT_EQ(run.exitCode, 0) << run.err;
      files[p] = FileBytes(output);
      images[p] = ReadImage(output);
    }
    EXPECT_EQ(images[0].format, images[1].format);
    ExpectSameSamples(images[1], images[0], "plain against smart");
    // TIFF carries the time of writing; a PNG is the same byte for byte.
    if (std::string(c.extension) == ".png") {
      EXPECT_TRUE(files[0] == files[1]) << "plain and smart files differ";
    }
  }
}

// The output of a region render is the part of the layer the module reported
// (the region clamped to the layer), pixel for pixel as in the whole render.
TEST_F(RenderFilesTest, RegionRenderEqualsTheCropOfTheWholeRender) {
  const std::vector<std::string> settings{"--set",     "Distance=25", "--set",
                                          "Scale=130", "--set",       "Tiling=Off"};
  std::vector<std::string> whole{"render", "-o", Path("whole.png")};
  whole.insert(whole.end(), settings.begin(), settings.end());
  ASSERT_EQ(Run(whole).exitCode, 0);
  Image full = ReadImage(Path("whole.png"));

  const struct {
    const char* region;
    const char* path;
    int left, top, right, bottom;  // what it must show
  } cases[] = {
      {"100,50,300,200", "smart", 100, 50, 300, 200},
      {"-20,7,50,60", "smart", 0, 7, 50, 60},
      {"600,300,700,400", "smart", 600, 300, 640, 360},
      {"600,300,700,400", "plain", 600, 300, 640, 360},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.region) + " " + c.path);
    std::vector<std::string> args{"render", "-o",  Path("part.png"), "--region", c.region,
                                  "--path", c.path};
    args.insert(args.end(), settings.begin(), settings.end());
    RunResult run = Run(args);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    Image crop{c.right - c.left, c.bottom - c.top, full.channels, full.format, {}};
    for (int y = c.top; y < c.bottom; ++y) {
      for (int x = c.left; x < c.right; ++x) {
        for (int k = 0; k < full.channels; ++k) crop.samples.push_back(full.At(x, y, k));
      }
    }
    ExpectSameSamples(ReadImage(Path("part.png")), crop, c.region);
  }
}

// The README's main job: the built-in pattern with red and blue fringes.
TEST_F(RenderFilesTest, TestPatternShowsRedAndBlueFringes) {
  RunResult run = Run({"render", "-o", Path("demo.png"), "--set", "Distance=12"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");
  Image demo = ReadImage(Path("demo.png"));
  ASSERT_EQ(demo.width, 640);
  ASSERT_EQ(demo.height, 360);
  ASSERT_EQ(demo.channels, 4);
  int red = 0, blue = 0, white = 0;
  for (int y = 0; y < demo.height; ++y) {
    for (int x = 0; x < demo.width; ++x) {
      double r = demo.At(x, y, 0), g = demo.At(x, y, 1), b = demo.At(x, y, 2);
      red += r > 200 && g < 60 && b < 60;
      blue += b > 200 && r < 60 && g < 60;
      white += r > 240 && g > 240 && b > 240;
    }
  }
  // Each bright shape keeps a white core and gains a pure red and a pure blue edge.
  EXPECT_GT(red, 1000);
  EXPECT_GT(blue, 1000);
  EXPECT_GT(white, 5000);
}

// A written output has the permissions of any new file under the caller's
// umask, though it was made as a private temporary file first.
TEST_F(RenderFilesTest, OutputsTakeTheUmasksPermissions) {
  const mode_t callersMask = umask(0);
  for (const mode_t mask : {mode_t{022}, mode_t{077}, mode_t{002}}) {
    SCOPED_TRACE(mask);
    umask(mask);  // the command inherits it
    RunResult still = Run({"render", "-o", Path("still.png")});
    RunResult frames = Run({"render", "-o", Path("frame.%d.tif"), "--frames", "1-2"});
    EXPECT_EQ(still.exitCode, 0) << still.err;
    EXPECT_EQ(frames.exitCode, 0) << frames.err;
    for (const char* name : {"still.png", "frame.1.tif", "frame.2.tif"}) {
      struct stat status {};
      ASSERT_EQ(stat(Path(name).c_str(), &status), 0) << name;
      EXPECT_EQ(status.st_mode & 07777, 0666 & ~mask) << name;
      std::remove(Path(name).c_str());
    }
  }
  umask(callersMask);
}

}  // namespace
}  // namespace cli_test
