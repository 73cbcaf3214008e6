// The OpenFX plug-in in a host of our own: loaded by path from its bundle,
// described, instanced in both contexts and rendered at every depth, at
// render scales 1 and 1/2, whole and in a window, with default and chosen
// values, each compared bit for bit with `prismdrifter render` of the same
// picture and values.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <thread>

#include "cli_harness.h"
#include "ofx_names.h"
#include "ofx_test_host.h"

namespace {

using cli_test::Image;
using ofx_test::HostImage;
using ofx_test::MakeHostImage;
using ofx_test::TestHost;

// Render pixels from the top left, as the command's --region takes them.
struct Region {
  int left, top, right, bottom;
};

constexpr int kWidth = 61;  // odd sides: the half scale rounds
constexpr int kHeight = 45;

struct DepthCase {
  const char* name;
  const char* ofxDepth;
  OIIO::TypeDesc format;
  const char* extension;  // the command's input and output files
  bool premultiplied;     // OpenEXR holds premultiplied colour; the others straight
  int commandDepth;
};

const DepthCase kDepths[] = {
    {"8-bit", ofx_name::kBitDepthByte, OIIO::TypeDesc::UINT8, "png", false, 8},
    {"16-bit", ofx_name::kBitDepthShort, OIIO::TypeDesc::UINT16, "png", false, 16},
    {"float", ofx_name::kBitDepthFloat, OIIO::TypeDesc::FLOAT, "tif", false, 32},
    {"float premultiplied", ofx_name::kBitDepthFloat, OIIO::TypeDesc::FLOAT, "exr", true, 32},
};

// One control set both ways: for the command and through the host.
struct Setting {
  const char* commandName;
  const char* commandValue;
  const char* control;
  double x, y;  // a choice's option index in x; a point's canonical y (from the bottom)
};

// Anchor 20.5,13.25 from the top left is canonical y 45 - 13.25.
const std::vector<Setting> kChosen = {
    {"Anchor", "20.5,13.25", "anchor", 20.5, kHeight - 13.25},
    {"Distance", "7.5", "distance", 7.5, 0},
    {"Direction", "33.3", "direction", 33.3, 0},
    {"Scale", "120", "scale", 120, 0},
    {"Rotation", "12.5", "rotation", 12.5, 0},
    {"Weight Red", "80", "weightRed", 80, 0},
    {"Weight Green", "-40", "weightGreen", -40, 0},
    {"Weight Blue", "150", "weightBlue", 150, 0},
    {"Hue Shift", "25", "hueShift", 25, 0},
    {"Blend Method", "Negative Add", "blendMethod", 1, 0},
    {"Tiling", "Repeat", "tiling", 1, 0},
};

uint32_t Next(uint32_t& state) {
  state = state * 1664525u + 1013904223u;
  return state >> 8;
}

// Varied colour and alpha over each depth's whole range (no fully
// transparent pixel, whose colour a straight file keeps and the module drops).
Image MakePicture(const DepthCase& depth, int width = kWidth, int height = kHeight) {
  Image image{width, height, 4, depth.format, {}};
  uint32_t state = 777;
  for (int i = 0; i < width * height; ++i) {
    double pixel[4];
    for (int c = 0; c < 4; ++c) {
      const uint32_t r = Next(state);
      if (depth.format == OIIO::TypeDesc::UINT8) {
        pixel[c] = c == 3 ? 1 + r % 255 : r % 256;
      } else if (depth.format == OIIO::TypeDesc::UINT16) {
        pixel[c] = c == 3 ? 1 + r % 65535 : r % 65536;
      } else {
        pixel[c] = c == 3 ? static_cast<float>((1 + r % 1000) / 1000.0)
                          : static_cast<float>((r % 3001) / 1500.0 - 0.25);
      }
    }
    if (depth.premultiplied) {
      for (int c = 0; c < 3; ++c)
        pixel[c] = static_cast<float>(pixel[c]) * static_cast<float>(pixel[3]);
    }
    for (double v : pixel) image.samples.push_back(v);
  }
  return image;
}

// The host's downsampling: each render pixel shows the full-resolution
// pixel nearest its centre (the command's choice too).
int RenderSize(int full, int den) {
  return std::max(1, static_cast<int>(std::trunc(full / static_cast<double>(den) + 0.5)));
}
int SourceIndex(int i, int full, int den) {
  return std::min(full - 1, static_cast<int>(std::floor((i + 0.5) * den)));
}

void PutSample(HostImage& image, int x, int y, int c, double value) {
  unsigned char* pixel = image.Pixel(x, y);
  const int bytes = image.ComponentBytes();
  if (bytes == 1) {
    pixel[c] = static_cast<unsigned char>(value);
  } else if (bytes == 2) {
    const uint16_t v = static_cast<uint16_t>(value);
    std::memcpy(pixel + 2 * c, &v, 2);
  } else {
    const float v = static_cast<float>(value);
    std::memcpy(pixel + 4 * c, &v, 4);
  }
}

double GetSample(const HostImage& image, int x, int y, int c) {
  const unsigned char* pixel = image.Pixel(x, y);
  const int bytes = image.ComponentBytes();
  if (bytes == 1) return pixel[c];
  if (bytes == 2) {
    uint16_t v;
    std::memcpy(&v, pixel + 2 * c, 2);
    return v;
  }
  float v;
  std::memcpy(&v, pixel + 4 * c, 4);
  return v;
}

// The picture as the host hands it at 1/den of full resolution.
HostImage SourceAt(const Image& picture, const DepthCase& depth, int den, bool topFirst,
                   int padding) {
  const int width = RenderSize(picture.width, den), height = RenderSize(picture.height, den);
  HostImage image =
      MakeHostImage(OfxRectI{0, 0, width, height}, depth.ofxDepth, topFirst, padding, 0);
  image.premultiplication =
      depth.premultiplied ? ofx_name::kImagePreMultiplied : ofx_name::kImageUnPreMultiplied;
  for (int j = 0; j < height; ++j) {
    const int fromRow = SourceIndex(j, picture.height, den);
    for (int i = 0; i < width; ++i) {
      const int fromColumn = SourceIndex(i, picture.width, den);
      for (int c = 0; c < 4; ++c) {
        PutSample(image, i, height - 1 - j, c, picture.At(fromColumn, fromRow, c));
      }
    }
  }
  return image;
}

bool SameBits(double a, double b, int componentBytes) {
  if (componentBytes < 4) return a == b;
  const float fa = static_cast<float>(a), fb = static_cast<float>(b);
  return std::memcmp(&fa, &fb, sizeof fa) == 0;
}

// Sample c of the output's pixel (x, y) against the command's `want`,
// bit for bit; the first few that differ are named by their row from the
// top, as the command's image counts them.
void ExpectSample(const HostImage& out, int x, int y, int row, int c, double want, int& wrong) {
  const double got = GetSample(out, x, y, c);
  if (!SameBits(want, got, out.ComponentBytes()) && wrong++ < 3) {
    ADD_FAILURE() << "pixel " << x << "," << row << " channel " << c << ": plug-in " << got
                  << ", command " << want;
  }
}

void SetControl(ofx_test::Effect& instance, const Setting& setting) {
  ofx_test::Param* param = instance.params.Find(setting.control);
  ASSERT_NE(param, nullptr) << setting.control;
  param->value = {setting.x, setting.y};
}

class OfxRenderTest : public cli_test::CliTest {
 protected:
  // The command's render of `input` with `settings`, as samples.
  Image CommandRender(const std::string& input, const DepthCase& depth,
                      const std::vector<Setting>& settings, int den, const Region* region,
                      const std::string& output) {
    std::vector<std::string> args = {"render", input,     "-o",
                                     output,   "--depth", std::to_string(depth.commandDepth)};
    for (const Setting& s : settings) {
      args.push_back("--set");
      args.push_back(std::string(s.commandName) + "=" + s.commandValue);
    }
    if (den != 1) args.insert(args.end(), {"--downsample", "1/" + std::to_string(den)});
    if (region) {
      std::ostringstream text;
      text << region->left << "," << region->top << "," << region->right << "," << region->bottom;
      args.insert(args.end(), {"--region", text.str()});
    }
    const cli_test::RunResult run = Run(args);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    return cli_test::ReadImage(output);
  }
};

TEST_F(OfxRenderTest, EveryDepthContextScaleAndWindowMatchesTheCommand) {
  TestHost host(PRISMDRIFTER_OFX_PATH);
  ASSERT_EQ(host.loadStatus(), ofx_status::kOk);
  ASSERT_EQ(host.describeStatus(), ofx_status::kOk);
  const char* contexts[] = {ofx_name::kContextFilter, ofx_name::kContextGeneral};
  int compared = 0;
  for (const DepthCase& depth : kDepths) {
    const Image picture = MakePicture(depth);
    const std::string input =
        Path(std::string("in-") + std::to_string(compared) + "." + depth.extension);
    cli_test::WriteImage(input, picture);
    for (bool chosen : {false, true}) {
      const std::vector<Setting> settings = chosen ? kChosen : std::vector<Setting>{};
      for (int den : {1, 2}) {
        const int width = RenderSize(kWidth, den), height = RenderSize(kHeight, den);
        for (bool windowed : {false, true}) {
          // A window in render pixels from the top left, as the command takes it.
          const Region region = den == 1 ? Region{5, 4, 40, 30} : Region{3, 2, 20, 15};
          const Region whole{0, 0, width, height};
          const Region& part = windowed ? region : whole;
          const std::string output =
              Path("out-" + std::to_string(compared) + "." + depth.extension);
          const Image expected =
              CommandRender(input, depth, settings, den, windowed ? &region : nullptr, output);
          ASSERT_EQ(expected.width, part.right - part.left);
          ASSERT_EQ(expected.height, part.bottom - part.top);
          ++compared;
          for (const char* context : contexts) {
            SCOPED_TRACE(std::string(depth.name) + (chosen ? ", chosen values" : ", defaults") +
                         ", scale 1/" + std::to_string(den) + (windowed ? ", window" : ", whole") +
                         ", " + context);
            // The general context's images come top row first with padded rows.
            const bool general = context == std::string(ofx_name::kContextGeneral);
            const HostImage source = SourceAt(picture, depth, den, general, general ? 12 : 0);
            ofx_test::Effect* instance =
                host.CreateInstance(context, OfxRectD{0, 0, kWidth, kHeight}, &source);
            ASSERT_NE(instance, nullptr);
            for (const Setting& s : settings) SetControl(*instance, s);
            constexpr unsigned char kUntouched = 0x5a;
            HostImage out = MakeHostImage(OfxRectI{0, 0, width, height}, depth.ofxDepth, !general,
                                          general ? 0 : 8, kUntouched);
            ofx_test::RenderRequest request;
            request.scaleX = request.scaleY = 1.0 / den;
            request.window = {part.left, height - part.bottom, part.right, height - part.top};
            ASSERT_EQ(host.Render(instance, request, out), ofx_status::kOk)
                << instance->messages.size();
            EXPECT_EQ(host.ImagesHeld(), 0);
            EXPECT_EQ(out.premultiplication, source.premultiplication);
            int wrong = 0;
            for (int y = 0; y < height; ++y) {
              for (int x = 0; x < width; ++x) {
                const int row = height - 1 - y;  // from the top
                const bool inside =
                    x >= part.left && x < part.right && row >= part.top && row < part.bottom;
                for (int c = 0; c < 4; ++c) {
                  if (!inside) {
                    const unsigned char* p = out.Pixel(x, y);
                    for (int b = 0; b < out.ComponentBytes(); ++b) {
                      wrong += p[c * out.ComponentBytes() + b] != kUntouched;
                    }
                    continue;
                  }
                  ExpectSample(out, x, y, row, c, expected.At(x - part.left, row - part.top, c),
                               wrong);
                }
              }
            }
            EXPECT_EQ(wrong, 0);
            EXPECT_EQ(host.DestroyInstance(instance), ofx_status::kOk);
          }
        }
      }
    }
  }
  EXPECT_EQ(compared, 4 * 2 * 2 * 2);
}

// Frames of several bands, each written to the host's image by the thread
// that rendered it: on one thread and on four, with the image's rows stored
// either way up and padded, and a window wider and taller than the layer,
// transparent black around it.
TEST_F(OfxRenderTest, FramesWrittenBandByBandAreTheCommandsFrame) {
  constexpr int kSideX = 256, kSideY = 300;  // three bands at one thread and at four
  constexpr int kMargin = 7;
  constexpr unsigned char kUntouched = 0x5a;
  const OfxRectI bounds{-kMargin, -kMargin, kSideX + kMargin, kSideY + kMargin};
  std::vector<Setting> chosen = kChosen;
  chosen[0].y = kSideY - 13.25;  // the anchor from the top left, on this frame
  int compared = 0;
  // The write is one function over the depth: its smallest and its widest.
  for (const DepthCase& depth : {kDepths[0], kDepths[3]}) {
    const Image picture = MakePicture(depth, kSideX, kSideY);
    const std::string input =
        Path(std::string("bands-") + std::to_string(compared) + "." + depth.extension);
    cli_test::WriteImage(input, picture);
    const Image expected =
        CommandRender(input, depth, chosen, 1, nullptr,
                      Path("bands-out-" + std::to_string(compared++) + "." + depth.extension));
    for (const int threads : {1, 4}) {
      setenv("PRISMDRIFTER_THREADS", std::to_string(threads).c_str(), 1);
      TestHost host(PRISMDRIFTER_OFX_PATH);
      unsetenv("PRISMDRIFTER_THREADS");
      for (const bool general : {false, true}) {
        SCOPED_TRACE(std::string(depth.name) + ", " + std::to_string(threads) + " threads" +
                     (general ? ", top row first, padded" : ""));
        const HostImage source = SourceAt(picture, depth, 1, general, general ? 12 : 0);
        ofx_test::Effect* instance =
            host.CreateInstance(general ? ofx_name::kContextGeneral : ofx_name::kContextFilter,
                                OfxRectD{0, 0, kSideX, kSideY}, &source);
        ASSERT_NE(instance, nullptr);
        for (const Setting& s : chosen) SetControl(*instance, s);
        HostImage out = MakeHostImage(bounds, depth.ofxDepth, general, general ? 8 : 0, kUntouched);
        ofx_test::RenderRequest request;
        request.window = bounds;
        ASSERT_EQ(host.Render(instance, request, out), ofx_status::kOk);
        int wrong = 0;
        for (int y = bounds.y1; y < bounds.y2; ++y) {
          for (int x = bounds.x1; x < bounds.x2; ++x) {
            const bool inside = x >= 0 && x < kSideX && y >= 0 && y < kSideY;
            for (int c = 0; c < 4; ++c) {
              const double want = inside ? expected.At(x, kSideY - 1 - y, c) : 0.0;
              ExpectSample(out, x, y, kSideY - 1 - y, c, want, wrong);
            }
          }
        }
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(host.DestroyInstance(instance), ofx_status::kOk);
      }
    }
  }
}

}  // namespace
