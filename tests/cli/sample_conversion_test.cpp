// The Python module's sample conversions, written without the image library,
// give exactly what the image library gives (the command reads and writes
// files through it): every 8-bit, 16-bit and half source, and floats at and
// around every rounding edge.
#include "images/sample_conversion.h"

#include <OpenImageIO/imageio.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace {

using prismdrifter::SampleBytes;
using prismdrifter::SampleKind;

OIIO::TypeDesc TypeOf(SampleKind kind) {
  switch (kind) {
    case SampleKind::kUint8:
      return OIIO::TypeDesc::UINT8;
    case SampleKind::kUint16:
      return OIIO::TypeDesc::UINT16;
    case SampleKind::kHalf:
      return OIIO::TypeDesc::HALF;
    case SampleKind::kFloat:
      break;
  }
  return OIIO::TypeDesc::FLOAT;
}

constexpr SampleKind kKinds[] = {SampleKind::kUint8, SampleKind::kUint16, SampleKind::kHalf,
                                 SampleKind::kFloat};

// Both conversions of the samples of `from`, compared byte for byte, in calls
// of `chunk` samples (0: one call): the library converts a call's samples in
// groups of four and the rest one by one, not always alike.
void ExpectSameConversions(SampleKind from, const std::vector<unsigned char>& samples,
                           size_t chunk = 0) {
  const size_t count = samples.size() / SampleBytes(from);
  if (chunk == 0) chunk = count;
  for (SampleKind to : kKinds) {
    std::vector<unsigned char> ours(count * SampleBytes(to)), theirs(count * SampleBytes(to));
    for (size_t start = 0; start < count; start += chunk) {
      const size_t n = std::min(chunk, count - start);
      const unsigned char* in = samples.data() + start * SampleBytes(from);
      prismdrifter::ConvertSamples(from, in, to, ours.data() + start * SampleBytes(to), n);
      ASSERT_TRUE(OIIO::convert_pixel_values(TypeOf(from), in, TypeOf(to),
                                             theirs.data() + start * SampleBytes(to),
                                             static_cast<int>(n)));
    }
    for (size_t i = 0; i < count; ++i) {
      const size_t b = SampleBytes(to);
      if (std::memcmp(&ours[i * b], &theirs[i * b], b) != 0) {
        uint32_t source = 0;
        std::memcpy(&source, &samples[i * SampleBytes(from)], SampleBytes(from));
        ADD_FAILURE() << "from kind " << static_cast<int>(from) << " to " << static_cast<int>(to)
                      << ": source bits 0x" << std::hex << source << " differ";
        break;
      }
    }
  }
}

template <class T>
std::vector<unsigned char> Bytes(const std::vector<T>& values) {
  std::vector<unsigned char> bytes(values.size() * sizeof(T));
  std::memcpy(bytes.data(), values.data(), bytes.size());
  return bytes;
}

TEST(SampleConversion, EveryKindIsAsWideAsTheImageLibrarysType) {
  for (SampleKind kind : kKinds) {
    EXPECT_EQ(SampleBytes(kind), TypeOf(kind).size()) << static_cast<int>(kind);
  }
}

TEST(SampleConversion, EveryIntegerAndHalfSourceConvertsAsTheImageLibraryDoes) {
  std::vector<uint8_t> bytes(256);
  for (int v = 0; v < 256; ++v) bytes[v] = static_cast<uint8_t>(v);
  ExpectSameConversions(SampleKind::kUint8, Bytes(bytes));
  std::vector<uint16_t> words(65536);
  for (int v = 0; v < 65536; ++v) words[v] = static_cast<uint16_t>(v);
  ExpectSameConversions(SampleKind::kUint16, Bytes(words));
  ExpectSameConversions(SampleKind::kHalf, Bytes(words));  // every half, NaNs too
  for (size_t chunk : {size_t{1}, size_t{7}}) {
    SCOPED_TRACE(chunk);
    ExpectSameConversions(SampleKind::kUint16, Bytes(words), chunk);
    ExpectSameConversions(SampleKind::kHalf, Bytes(words), chunk);
  }
}

TEST(SampleConversion, FloatsAtEveryRoundingEdgeConvertAsTheImageLibraryDoes) {
  std::vector<float> floats;
  auto around = [&](float x) {
    floats.push_back(x);
    floats.push_back(std::nextafter(x, -INFINITY));
    floats.push_back(std::nextafter(x, INFINITY));
  };
  // Halfway between consecutive integers of 8 and 16 bits, and between
  // consecutive halves, where rounding decides.
  for (int k = -1; k <= 65536; ++k) {
    around((k + 0.5f) / 65535.0f);
    if (k <= 256) around((k + 0.5f) / 255.0f);
  }
  for (uint32_t h = 0; h < 0x7c00; ++h) {
    const float low = prismdrifter::FloatFromHalf(static_cast<uint16_t>(h));
    const float high = prismdrifter::FloatFromHalf(static_cast<uint16_t>(h + 1));
    for (float x : {low, low + (high - low) / 2}) {
      around(x);
      around(-x);
    }
  }
  for (float x : {0.0f, -0.0f, 1.0f, 65504.0f, 65520.0f, 1e30f, std::numeric_limits<float>::max(),
                  std::numeric_limits<float>::denorm_min(), INFINITY, -INFINITY, NAN}) {
    around(x);
    around(-x);
  }
  std::mt19937 random(38);
  for (int i = 0; i < 1 << 20; ++i) {
    const uint32_t bits = random();
    float x;
    std::memcpy(&x, &bits, sizeof x);
    floats.push_back(x);
    floats.push_back(std::uniform_real_distribution<float>(-0.25f, 1.25f)(random));
  }
  // In one call (all but the last few in groups), one by one, and in calls
  // of seven (four in a group, three alone).
  for (size_t chunk : {size_t{0}, size_t{1}, size_t{7}}) {
    SCOPED_TRACE(chunk);
    ExpectSameConversions(SampleKind::kFloat, Bytes(floats), chunk);
  }
}

}  // namespace
