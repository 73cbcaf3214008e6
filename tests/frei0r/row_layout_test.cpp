// Where the rows of a host's frames lie in memory, and rendering frames whose
// rows are padded as ffmpeg 5.1 pads them.
#include "row_layout.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "filter_instance.h"

namespace {

using prismdrifter_frei0r::RowLayout;

constexpr std::uint32_t Version(std::uint32_t major, std::uint32_t minor) {
  return major << 16 | minor << 8;
}

TEST(RowLayoutTest, FollowsWhatEachFfmpegVersionHandsAFilter) {
  struct Case {
    std::uint32_t version;
    unsigned width;
    bool known;
    std::size_t rowPixels;
  };
  const Case cases[] = {
      {0, 854, true, 854},               // not ffmpeg: frei0r's own rule
      {Version(8, 44), 854, true, 864},  // ffmpeg 5.1: rounded up to 16 pixels
      {Version(8, 44), 1366, true, 1376},
      {Version(8, 44), 840, true, 848},  // a multiple of 8 is not enough
      {Version(8, 44), 1280, true, 1280},
      {Version(8, 255), 7, true, 16},
      {Version(10, 4), 854, true, 854},  // ffmpeg 7.1: unpadded
      {Version(11, 0), 1366, true, 1366},
      {Version(9, 12), 854, false, 854},  // not known: only multiples of 16 are safe
      {Version(9, 12), 1920, true, 1920},
      {Version(8, 24), 1366, false, 1366},
      {Version(7, 110), 720, true, 720},
  };
  for (const Case& c : cases) {
    const RowLayout layout = prismdrifter_frei0r::RowLayoutOfAvfilter(c.version, c.width);
    EXPECT_EQ(layout.known, c.known) << std::hex << c.version << std::dec << ", " << c.width;
    EXPECT_EQ(layout.rowPixels, c.rowPixels)
        << std::hex << c.version << std::dec << ", " << c.width;
  }
}

void SomeCodeOfThisProgram() {}

TEST(RowLayoutTest, KnowsTheCallerByTheLibraryItsCodeIsIn) {
  const RowLayout own =
      prismdrifter_frei0r::RowLayoutOfCaller(reinterpret_cast<void*>(&SomeCodeOfThisProgram), 854);
  EXPECT_EQ(own.avfilterVersion, 0u);
  EXPECT_EQ(own.rowPixels, 854u);
  EXPECT_EQ(prismdrifter_frei0r::RowLayoutOfCaller(nullptr, 854).avfilterVersion, 0u);

  // Kept loaded: ffmpeg's libraries allocate at load time and keep it in
  // their globals, which unloading would turn into leaks for the leak checker.
  void* avfilter = nullptr;
  for (const char* name : {"libavfilter.so.8", "libavfilter.so.9", "libavfilter.so.10",
                           "libavfilter.so.11", "libavfilter.so"}) {
    if ((avfilter = dlopen(name, RTLD_NOW | RTLD_LOCAL))) break;
  }
  if (!avfilter) GTEST_SKIP() << "no libavfilter to be called from";
  auto version = reinterpret_cast<unsigned (*)()>(dlsym(avfilter, "avfilter_version"));
  ASSERT_NE(version, nullptr);
  const RowLayout fromFfmpeg =
      prismdrifter_frei0r::RowLayoutOfCaller(reinterpret_cast<void*>(version), 854);
  EXPECT_EQ(fromFfmpeg.avfilterVersion, version());
  EXPECT_EQ(fromFfmpeg.rowPixels,
            prismdrifter_frei0r::RowLayoutOfAvfilter(version(), 854).rowPixels);
}

// Bytes of varied colour and alpha for a frame of width x height.
std::vector<std::uint32_t> TestFrame(int width, int height) {
  std::vector<std::uint32_t> frame(static_cast<size_t>(width) * height);
  for (size_t i = 0; i < frame.size(); ++i) {
    frame[i] = static_cast<std::uint32_t>(i * 2654435761u) | (i % 7 == 0 ? 0u : 0xff000000u);
  }
  return frame;
}

// Each row read from, and written to, its own place; the padding after it is
// neither read nor written.
TEST(FilterInstanceTest, RendersFramesWhoseRowsArePadded) {
  constexpr int kWidth = 23, kHeight = 17;
  constexpr size_t kRow = 32;
  constexpr std::uint32_t kUntouched = 0xDEADBEEF;
  auto instance = prismdrifter_frei0r::MakeInstance(kWidth, kHeight, PRISMDRIFTER_MODULE_PATH);
  ASSERT_NE(instance, nullptr);
  const std::vector<std::uint32_t> packed = TestFrame(kWidth, kHeight);
  std::vector<std::uint32_t> expected(packed.size());
  prismdrifter_frei0r::UpdateFrame(*instance, 0, packed.data(), expected.data(),
                                   RowLayout{true, kWidth, 0});
  ASSERT_NE(expected, packed) << "nothing rendered";

  std::vector<std::uint32_t> padded(kRow * kHeight, 0x7F00FF00);  // padding the module must not see
  for (int y = 0; y < kHeight; ++y) {
    std::memcpy(&padded[y * kRow], &packed[static_cast<size_t>(y) * kWidth], kWidth * 4);
  }
  for (const bool known : {true, false}) {
    SCOPED_TRACE(known ? "padded rows" : "rows of an unknown length");
    std::vector<std::uint32_t> output(padded.size(), kUntouched);
    prismdrifter_frei0r::UpdateFrame(*instance, known ? 0.04 : 0.08, padded.data(), output.data(),
                                     RowLayout{known, known ? kRow : kWidth, Version(8, 44)});
    if (!known) {
      // Passed through as frei0r lays a frame out: the first width x height pixels.
      EXPECT_TRUE(std::equal(padded.begin(), padded.begin() + kWidth * kHeight, output.begin()));
      continue;
    }
    for (int y = 0; y < kHeight; ++y) {
      const auto row = output.begin() + static_cast<std::ptrdiff_t>(y * kRow);
      EXPECT_TRUE(std::equal(row, row + kWidth, expected.begin() + y * kWidth)) << "row " << y;
      EXPECT_TRUE(
          std::all_of(row + kWidth, row + kRow, [](std::uint32_t v) { return v == kUntouched; }))
          << "padding of row " << y;
    }
  }
}

}  // namespace
