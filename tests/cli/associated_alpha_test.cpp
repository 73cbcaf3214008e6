// Colour stored where alpha is 0 in an OpenEXR file is emitted light (a glow
// pass): it survives the render into a premultiplied output, beside
// ordinary covered pixels, and a straight output says it cannot hold it.
#include <cmath>

#include "cli_harness.h"

namespace cli_test {
namespace {

using AssociatedAlphaTest = CliTest;

// The left half a glow (colour 0.8, 0.4, 0.1 at alpha 0), the right half
// covered at alpha 0.5 with premultiplied colour 0.25, 0.125, 0.375.
Image GlowPass(OIIO::TypeDesc format, int width = 40, int height = 24) {
  Image image{width, height, 4, format, {}};
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const bool glow = x < image.width / 2;
      const double pixel[4] = {glow ? 0.8 : 0.25, glow ? 0.4 : 0.125, glow ? 0.1 : 0.375,
                               glow ? 0.0 : 0.5};
      image.samples.insert(image.samples.end(), pixel, pixel + 4);
    }
  }
  return image;
}

TEST_F(AssociatedAlphaTest, LightAtZeroAlphaSurvivesThePremultipliedOutput) {
  const struct {
    const char* name;
    OIIO::TypeDesc format;
    const char* distance;
    double tolerance;  // of the output against the input, inside each half
    int width = 40, height = 24;
  } rows[] = {
      {"half, distance 0", OIIO::TypeDesc::HALF, "0", 0.0},
      {"float, distance 0", OIIO::TypeDesc::FLOAT, "0", 0.0},
      {"half, distance 5", OIIO::TypeDesc::HALF, "5", 1e-3},
      {"float, distance 5", OIIO::TypeDesc::FLOAT, "5", 1e-6},
      {"float at a real size, distance 5", OIIO::TypeDesc::FLOAT, "5", 1e-6, 1283, 720},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    WriteImage(Path("glow.exr"), GlowPass(row.format, row.width, row.height));
    const Image input = ReadImage(Path("glow.exr"));  // as stored: half or float
    RunResult run = Run({"render", Path("glow.exr"), "-o", Path("out.exr"), "--set",
                         std::string("Distance=") + row.distance});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const Image output = ReadImage(Path("out.exr"));
    ASSERT_EQ(output.channels, 4);
    // Away from the image's edges and the seam between the halves, which a
    // split of 5 pixels blurs.
    const int w = row.width, y = row.height / 2;
    for (int x : {6, w / 2 - 8, w / 2 + 7, w - 7}) {
      for (int c = 0; c < 4; ++c) {
        EXPECT_NEAR(output.At(x, y, c), input.At(x, y, c), row.tolerance)
            << "x " << x << " channel " << c;
      }
    }
  }
}

TEST_F(AssociatedAlphaTest, StraightOutputSaysItCannotHoldTheLight) {
  WriteImage(Path("glow.exr"), GlowPass(OIIO::TypeDesc::HALF));
  RunResult run = Run({"render", Path("glow.exr"), "-o", Path("out.png"), "--set", "Distance=0"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.err.find("png holds straight alpha, which cannot carry colour where alpha is 0"),
            std::string::npos)
      << run.err;
  const Image output = ReadImage(Path("out.png"));
  EXPECT_EQ(output.At(5, 5, 3), 0.0);
  EXPECT_EQ(output.At(30, 5, 3), 32768.0);  // 16 bits from the half file
}

}  // namespace
}  // namespace cli_test
