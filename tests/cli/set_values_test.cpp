// `render --set NAME=VALUE` for every kind of parameter, and --downsample: the
// command's output must equal a render through the host runtime in this
// process with the values stored the way the host stores them.
#include <cmath>
#include <functional>

#include "cli_harness.h"
#include "host_runtime/host.h"
#include "in_process_render.h"
#include "test_images.h"

namespace cli_test {
namespace {

using host_runtime::ParamValues;
using host_runtime::World;
using SetValuesTest = CliTest;

// Unequal, odd sides: a swap of width and height shows up in the size checks.
constexpr int kWidth = 41;
constexpr int kHeight = 29;

// 16.16 fixed point, rounded to nearest rather than truncated: -33.3 * 65536 is -2182348.8 and
// becomes -2182349, where a bare cast would give -2182348.
PF_Fixed Fixed(double value) { return static_cast<PF_Fixed>(std::llround(value * 65536)); }

// Each case is rendered twice from the same pixels: by the command, from the typed text, and by
// RenderInProcess, whose callback writes the expected stored values straight into the parameter
// array by index. Equal samples then show that parsing, unit conversion and scaling all ended at
// the same stored numbers.
TEST_F(SetValuesTest, EveryKindOfParameterIsStoredAsTheHostStoresIt) {
  const Image input = MakeInput(kWidth, kHeight, 4, OIIO::TypeDesc::UINT8);
  WriteImage(Path("in.png"), input);
  const PF_RationalScale full{1, 1};
  const struct {
    const char* name;
    std::vector<std::string> sets;
    const char* downsample;
    PF_RationalScale sx, sy;
    std::function<void(ParamValues&)> expect;
  } cases[] = {
      {"float sliders, names in any case",
       {"Distance=7.25", "weight RED=-250.5"},
       "1/1",
       full,
       full,
       [](ParamValues& v) {
         // A slider holds the typed number itself as a floating-point value, with no fixed-point
         // step; 7.25 and -250.5 are exact in binary.
         v[3].u.fs_d.value = 7.25;
         v[9].u.fs_d.value = -250.5;
       }},
      {"angle in degrees",
       {"Direction=-33.3", "Distance=6"},
       "1/1",
       full,
       full,
       [](ParamValues& v) {
         v[4].u.ad.value = Fixed(-33.3);
         v[3].u.fs_d.value = 6;
       }},
      {"hue shift angle",
       {"HUE SHIFT=120.5", "Distance=3"},
       "1/1",
       full,
       full,
       [](ParamValues& v) {
         v[13].u.ad.value = Fixed(120.5);
         v[3].u.fs_d.value = 3;
       }},
      {"point in full-resolution pixels at 2/3 by 1/2",
       {"Anchor=10.5,20.25", "Scale=150", "Rotation=30"},
       "2/3,1/2",
       {2, 3},
       {1, 2},
       [](ParamValues& v) {
         // The anchor is typed in full-resolution pixels but stored in those of the downsampled
         // layer: 10.5 * 2 / 3 is 7 across and 20.25 * 1 / 2 is 10.125 down. Evaluation runs left
         // to right from a double; grouping (1 / 2) would be integer division and give 0.
         v[2].u.td.x_value = Fixed(10.5 * 2 / 3);
         v[2].u.td.y_value = Fixed(20.25 * 1 / 2);
         v[5].u.fs_d.value = 150;
         v[6].u.ad.value = Fixed(30);
       }},
      {"default anchor and distance at 1/2",
       {"Distance=8"},
       "1/2",
       {1, 2},
       {1, 2},
       [](ParamValues& v) { v[3].u.fs_d.value = 8; }},
      {"popups by item text and by number",
       {"Blend Method=negative add", "Tiling=1", "Distance=9"},
       "1/1",
       full,
       full,
       [](ParamValues& v) {
         // A popup is stored as its item's number, so the item text must resolve to 2 here, while
         // the typed 1 below is stored as it is.
         v[14].u.pd.value = 2;
         v[15].u.pd.value = 1;
         v[3].u.fs_d.value = 9;
       }},
      {"popup item in capitals",
       {"tiling=REPEAT", "Distance=-12"},
       "1/1",
       full,
       full,
       [](ParamValues& v) {
         v[15].u.pd.value = 2;
         v[3].u.fs_d.value = -12;
       }},
  };
  // The empty callback changes no parameter, which gives the baseline that the cases must differ
  // from.
  const Image defaults = RenderInProcess(input, full, full, [](ParamValues&) {});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args{"render",        Path("in.png"), "-o",
                                  Path("out.png"), "--downsample", c.downsample};
    // The flag and its NAME=VALUE are two separate words, so the spaces in "Blend Method=negative
    // add" stay inside one argument.
    for (const std::string& set : c.sets) args.insert(args.end(), {"--set", set});
    RunResult run = Run(args);
    // Stop here on failure: out.png is reused, so a later read could pick up the picture of the
    // case before.
    ASSERT_EQ(run.exitCode, 0) << run.err;

    const Image expected = RenderInProcess(input, c.sx, c.sy, c.expect);
    // The values must matter, or the comparison shows nothing.
    EXPECT_FALSE(expected.samples == defaults.samples);
    const Image output = ReadImage(Path("out.png"));
    ASSERT_EQ(output.width, expected.width);
    ASSERT_EQ(output.height, expected.height);
    EXPECT_TRUE(output.samples == expected.samples) << "differs from the reference render";
  }
}

TEST_F(SetValuesTest, DownsampledLayerSizeAndPixels) {
  // A render that moves nothing shows the render-resolution layer itself.
  const Image input = MakeInput(101, 51, 4, OIIO::TypeDesc::UINT8);
  WriteImage(Path("in.png"), input);
  const struct {
    const char* downsample;
    PF_RationalScale sx, sy;
    // Expected size: side times scale plus a half, truncated, and at least 1. At 1/200 the width
    // is 0.505 + 0.5, which gives 1, and the height is 0.255 + 0.5, which gives 0 and is raised to
    // 1.
    int width, height;
  } cases[] = {
      {"1/2", {1, 2}, {1, 2}, 51, 26},      // 50.5 + 0.5 and 25.5 + 0.5 truncate up
      {"2/3,1/4", {2, 3}, {1, 4}, 67, 13},  // 67.33 + 0.5, 12.75 + 0.5
      {"1/200", {1, 200}, {1, 200}, 1, 1},  // never below one pixel
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.downsample);
    RunResult run = Run({"render", Path("in.png"), "-o", Path("out.png"), "--downsample",
                         c.downsample, "--set", "Distance=0"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    Image output = ReadImage(Path("out.png"));
    ASSERT_EQ(output.width, c.width);
    ASSERT_EQ(output.height, c.height);
    World layer = Layer(input, c.sx, c.sy);
    for (A_long y = 0; y < layer.height(); ++y) {
      for (A_long x = 0; x < layer.width(); ++x) {
        host_runtime::Argb p = layer.Get(x, y);
        // A fatal check ends the test at the first wrong pixel and prints its position, instead of
        // one failure for each pixel.
        ASSERT_EQ(output.At(x, y, 0), p.red) << x << "," << y;
        ASSERT_EQ(output.At(x, y, 1), p.green) << x << "," << y;
        ASSERT_EQ(output.At(x, y, 2), p.blue) << x << "," << y;
        ASSERT_EQ(output.At(x, y, 3), p.alpha) << x << "," << y;
      }
    }
  }
}

}  // namespace
}  // namespace cli_test
