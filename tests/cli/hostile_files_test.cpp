// Inputs that are hostile or damaged, and outputs that would destroy the
// input: huge size claims are refused before anything is read, non-finite
// float samples render, and the output never replaces the input unless the
// user says --force.
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>

#include "cli_harness.h"
#include "test_images.h"

namespace cli_test {
namespace {

using HostileFilesTest = CliTest;

// Computes the checksum PNG stores after each chunk, one bit at a time with the reflected
// polynomial 0xEDB88320. Starting from all ones and inverting at the end are both part of that
// definition.
uint32_t Crc32(const std::string& bytes) {
  uint32_t crc = 0xFFFFFFFFu;
  // Taking each byte as unsigned matters: a signed char of 0x80 or more would sign-extend and
  // disturb the upper 24 bits of the register.
  for (unsigned char byte : bytes) {
    crc ^= byte;
    // 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the polynomial is
    // applied without a branch.
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// PNG integers have the most significant byte first: 30000 (0x7530) becomes 00 00 75 30.
std::string BigEndian(uint32_t value) {
  return {static_cast<char>(value >> 24), static_cast<char>(value >> 16),
          static_cast<char>(value >> 8), static_cast<char>(value)};
}

// The length counts the data alone, while the checksum covers type and data but not the length. An
// empty IEND is therefore 12 bytes: 4 of length, 4 of type, 4 of checksum.
std::string Chunk(const std::string& type, const std::string& data) {
  return BigEndian(static_cast<uint32_t>(data.size())) + type + data +
         BigEndian(Crc32(type + data));
}

// A well-formed PNG of a few dozen bytes whose header claims width x height
// RGBA pixels; its compressed data ends at once.
void WriteClaimingPng(const std::string& path, uint32_t width, uint32_t height) {
  // Bit depth 8 and colour type 6 (RGBA), then three zero bytes. The explicit length 5 keeps those
  // zeros, which would otherwise end the string after two bytes.
  const std::string header =
      BigEndian(width) + BigEndian(height) + std::string("\x08\x06\0\0\0", 5);
  const std::string deflated("\x78\x9c\x03\x00\x00\x00\x00\x01", 8);  // zlib of nothing
  const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + Chunk("IHDR", header) +
                          Chunk("IDAT", deflated) + Chunk("IEND", "");
  std::FILE* file = std::fopen(path.c_str(), "wb");
  std::fwrite(png.data(), 1, png.size(), file);
  std::fclose(file);
}

// A refusal is exit status 2 with every listed text somewhere in the standard error output, in any
// order.
void ExpectRefusal(const RunResult& run, const std::vector<std::string>& mentions) {
  EXPECT_EQ(run.exitCode, 2) << run.err;
  for (const std::string& mention : mentions)
    EXPECT_NE(run.err.find(mention), std::string::npos) << mention << " in: " << run.err;
}

TEST_F(HostileFilesTest, SizeClaimsBeyondTheLimitAreRefusedBeforeReading) {
  WriteClaimingPng(Path("bomb.png"), 30000, 30000);
  WriteImage(Path("in.exr"), MakeInput(16, 12, 4, OIIO::TypeDesc::HALF, true));
  WriteImage(Path("in.tif"), MakeInput(16, 12, 3, OIIO::TypeDesc::UINT16));
  // The limit counts pixels, not samples or bytes: 16 x 12 = 192 is refused at 191 and accepted at
  // 192 below, which pins the comparison to the exact boundary.
  const struct {
    const char* what;
    std::vector<std::string> args;
    std::vector<std::string> mentions;
  } cases[] = {
      {"tiny file claiming 900 million pixels, default limit",
       {Path("bomb.png")},
       {"bomb.png", "30000x30000", "900000000", "67108864", "--max-pixels"}},
      {"the same with a raised limit",
       {Path("bomb.png"), "--max-pixels", "536870911"},
       {"900000000", "536870911"}},
      {"OpenEXR over a lowered limit",
       {Path("in.exr"), "--max-pixels", "191"},
       {"in.exr", "16x12", "192", "191"}},
      {"TIFF over a lowered limit", {Path("in.tif"), "--max-pixels", "100"}, {"16x12", "100"}},
      {"limit zero", {Path("in.tif"), "--max-pixels", "0"}, {"--max-pixels", "'0'", "536870911"}},
      {"limit beyond a world", {Path("in.tif"), "--max-pixels", "536870912"}, {"--max-pixels"}},
      {"limit not a number", {Path("in.tif"), "--max-pixels", "8k"}, {"--max-pixels", "'8k'"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args{"render", "-o", Path("out.png")};
    args.insert(args.end(), c.args.begin(), c.args.end());
    ExpectRefusal(Run(args), c.mentions);
    // The three are bomb.png, in.exr and in.tif.
    EXPECT_EQ(Files().size(), 3u);  // nothing written
  }
  // Exactly at the limit is accepted.
  EXPECT_EQ(Run({"render", Path("in.tif"), "-o", Path("out.png"), "--max-pixels", "192"}).exitCode,
            0);
}

// Channels after the last one used are not read, and do not shift the rest.
TEST_F(HostileFilesTest, ExtraChannelsAreLeftUnread) {
  const Image rgb = MakeInput(7, 5, 3, OIIO::TypeDesc::UINT16);
  Image wide = rgb;
  wide.channels = 5;
  wide.samples.clear();
  // One step per RGB pixel. Each gains an opaque fourth sample and a fifth of 1234, so a reader
  // using the wrong stride would mix these into the colours.
  for (size_t i = 0; i < rgb.samples.size(); i += 3) {
    wide.samples.insert(wide.samples.end(),
                        {rgb.samples[i], rgb.samples[i + 1], rgb.samples[i + 2], 65535.0, 1234.0});
  }
  WriteImage(Path("rgb.tif"), rgb);
  WriteImage(Path("wide.tif"), wide);
  for (const char* name : {"rgb", "wide"}) {
    RunResult run = Run({"render", Path(std::string(name) + ".tif"), "-o",
                         Path(std::string(name) + "-out.tif"), "--set", "Distance=2"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
  }
  // The wide file's fourth channel is its alpha (opaque), so its output has
  // alpha too; the colour must match.
  const Image wideOut = ReadImage(Path("wide-out.tif"));
  std::vector<double> colour;
  // The output is walked as RGBA, keeping three samples of every four, so that it can be compared
  // exactly with the RGB result.
  for (size_t i = 0; i < wideOut.samples.size(); i += 4) {
    colour.insert(colour.end(), wideOut.samples.begin() + i, wideOut.samples.begin() + i + 3);
  }
  EXPECT_EQ(colour, ReadImage(Path("rgb-out.tif")).samples);
}

TEST_F(HostileFilesTest, NonFiniteFloatSamplesRenderAtEveryDepth) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float specials[] = {nan, inf, -inf, 3e38f, -3e38f, 1e-45f, -0.0f, 0.5f};
  Image image;
  image.width = 8;
  image.height = 8;
  image.channels = 4;
  image.format = OIIO::TypeDesc::FLOAT;
  // The i / 7 term varies the specials within a channel. The first channel takes indices 0, 4, 1,
  // 5 in its first four pixels; i * 5 alone would only alternate between 0 and 4.
  for (int i = 0; i < 8 * 8 * 4; ++i) image.samples.push_back(specials[(i * 5 + i / 7) % 8]);
  WriteImage(Path("odd.exr"), image);
  WriteImage(Path("odd.tif"), image);

  // The output path must stay third in each row, because the loop uses args[2] to label the case
  // and to find the result.
  const std::vector<std::string> cases[] = {
      {Path("odd.exr"), "-o", Path("out.exr")},
      {Path("odd.exr"), "-o", Path("out.png"), "--set", "Distance=2", "--set", "Hue Shift=30"},
      {Path("odd.tif"), "-o", Path("out.tif"), "--depth", "16", "--set", "Scale=150"},
      {Path("odd.tif"), "-o", Path("out8.tif"), "--depth", "8", "--path", "plain"},
      {Path("odd.exr"), "-o", Path("half.exr"), "--downsample", "1/2", "--set",
       "Blend Method=Negative Add"},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(args[2]);
    std::vector<std::string> words{"render"};
    words.insert(words.end(), args.begin(), args.end());
    RunResult run = Run(words);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    Image out = ReadImage(args[2]);
    // Only the width is compared, not the samples; halving turns 8 into 4.
    EXPECT_EQ(out.width, args[2] == Path("half.exr") ? 4 : 8);
  }
}

TEST_F(HostileFilesTest, TheOutputNeverReplacesTheInputWithoutForce) {
  WriteImage(Path("in.png"), MakeInput(6, 5, 4, OIIO::TypeDesc::UINT8));
  const std::string original = FileBytes(Path("in.png"));
  // A hard link, a symbolic link and a path through a subdirectory all reach the input under a
  // different spelling, so comparing path strings would not catch them.
  ASSERT_EQ(link(Path("in.png").c_str(), Path("hard.png").c_str()), 0);
  ASSERT_EQ(symlink(Path("in.png").c_str(), Path("soft.png").c_str()), 0);
  ASSERT_EQ(mkdir(Path("sub").c_str(), 0755), 0);

  for (const std::string& output :
       {Path("in.png"), Path("hard.png"), Path("soft.png"), Path("sub/../in.png")}) {
    SCOPED_TRACE(output);
    RunResult run = Run({"render", Path("in.png"), "-o", output, "--set", "Distance=3"});
    ExpectRefusal(run, {output, "--force"});
    EXPECT_EQ(FileBytes(Path("in.png")), original);
    // The four are in.png, hard.png, soft.png and the directory sub.
    EXPECT_EQ(Files().size(), 4u);  // no temporary file left
  }

  RunResult forced =
      Run({"render", Path("in.png"), "-o", Path("in.png"), "--set", "Distance=3", "--force"});
  ASSERT_EQ(forced.exitCode, 0) << forced.err;
  // Changed bytes show that --force really replaced the input, rather than merely ending with
  // status 0.
  EXPECT_NE(FileBytes(Path("in.png")), original);
}

}  // namespace
}  // namespace cli_test
