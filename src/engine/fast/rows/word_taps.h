// The taps of 4 or 8 lanes read as whole words where gathers do not pay: a
// 16-bit pixel in one 8-byte read, an 8-bit one in a 4-byte read, or, where
// a lane's taps 1 and 3 are the pixels right after its taps 0 and 2 (as
// LocateTaps and LocateTapsInVectors set them), both 8-bit taps of a row
// in one 8-byte read; a float pixel in one 16-byte read. The fields are
// parted in vectors. This replaces a read and a conversion per field and
// tap (and at 8 bits the component's quotient from its table) and the
// joining of each. The same values reach the same operations, so each
// sample keeps its bits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "engine/fast/rows/lane_sampler.h"

// c / 255 for each whole c in [0, 255], the correctly rounded quotient the
// division (and kEightBitQuotients) gives, in two steps: c / 255 is
// c x (2^-8 + 2^-16 + ...) exactly. c times the first five terms (`head`)
// is exact (at most 41 bits), and the rest, c x 2^-40 / 255, is added in
// one fused multiply-add, its product's error below 2^-91 of the quotient.
// The quotient's bits repeat c's byte, so it lies at least 2^-63 of itself
// from every midpoint between neighbouring doubles, and the fused sum
// rounds as the quotient does. (The product by the rounded reciprocal
// alone is off by one unit in the last place for 24 of the 256 values.)
// fusedMultiplyAdd(a, b, c) is a x b + c rounded once, in an instruction
// set's own vectors. A test checks all 256 values on each width.
template <class Doubles, class FusedMultiplyAdd>
__attribute__((always_inline)) inline void QuotientsBy255Using(
    const Doubles& c, Doubles& quotient, const FusedMultiplyAdd& fusedMultiplyAdd) {
  const Doubles head = Doubles{} + 0x0101010101p-40;
  const Doubles tail = Doubles{} + 0x1p-40 / 255.0;
  quotient = fusedMultiplyAdd(c, head, c * tail);
}

// The quotients of four and eight lanes, each defined by the folder of the
// instruction set that reads 8-bit words on that width
// (kernels/x86_avx2/byte_quotients.h, kernels/x86_avx512/byte_quotients.h).
inline void QuotientsBy255(const LaneVectors<4>::Doubles& c, LaneVectors<4>::Doubles& quotient);
inline void QuotientsBy255(const LaneVectors<8>::Doubles& c, LaneVectors<8>::Doubles& quotient);

// The whole numbers in [0, 2^52) held in `words`, as doubles: each placed
// in the mantissa of 2^52 and 2^52 taken off again, both steps exact.
// With kScale -15 each comes out times 2^-15 (a 16-bit component's
// normalising factor), exactly so below 2^37, placed in the mantissa of
// 2^37 instead: one product the fewer.
template <int kLanes, int kScale = 0>
__attribute__((always_inline)) inline void WholeDoubles(
    const typename LaneVectors<kLanes>::Words& words, typename LaneVectors<kLanes>::Doubles& out) {
  static_assert(kScale == 0 || kScale == -15);
  using Words = typename LaneVectors<kLanes>::Words;
  using Doubles = typename LaneVectors<kLanes>::Doubles;
  constexpr int64_t kPlace = int64_t{0x433 + kScale} << 52;  // the bits of 2^(52 + kScale)
  constexpr double kPlaceValue = kScale == 0 ? 0x1p52 : 0x1p37;
  out = (Doubles)(words | (Words{} + kPlace)) - kPlaceValue;
}

// Tap t of each lane as a word, its first pixel in the low bits: at 8 bits
// with kNeighbours, taps 0 and 1 come from one read and 2 and 3 from
// another.
template <int kLanes, class Pixel, bool kNeighbours>
__attribute__((always_inline)) inline void ReadTapWords(
    const LaneTaps<kLanes, Pixel>& taps, typename LaneVectors<kLanes>::Words (&words)[4]) {
  static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "a pixel's alpha is its low bits");
  using Words = typename LaneVectors<kLanes>::Words;
  using UnsignedWords = typename LaneVectors<kLanes>::UnsignedWords;
  auto readLanes = [&](int t, auto word) {
    const Pixel* const(&lanes)[kLanes] = taps.tap[t];
    LaneValues<kLanes>(
        [&](int lane) {
          decltype(word) bits;
          std::memcpy(&bits, lanes[lane], sizeof bits);
          return static_cast<int64_t>(bits);
        },
        words[t]);
  };
  if constexpr (std::is_same_v<Pixel, PF_Pixel16>) {
    for (int t = 0; t < 4; ++t) readLanes(t, uint64_t{});
  } else if constexpr (kNeighbours) {
    for (int t = 0; t < 4; t += 2) {
      readLanes(t, uint64_t{});
      // Shifted as unsigned words: AVX2 has no arithmetic shift of 64-bit
      // lanes, and GCC builds one from three instructions.
      words[t + 1] = (Words)((UnsignedWords)words[t] >> 32);
    }
  } else {
    for (int t = 0; t < 4; ++t) readLanes(t, uint32_t{});
  }
}

// WeighLaneTaps<kLanes, Pixel, kComponent> for 8- and 16-bit taps read as
// words; kNeighbours as for ReadTapWords. Compiled by the folder of an
// instruction set of kLanes lanes.
template <int kLanes, class Pixel, int kComponent, bool kNeighbours>
__attribute__((always_inline)) inline void WeighWordTaps(
    const LaneTaps<kLanes, Pixel>& taps,
    typename LaneVectors<kLanes>::Doubles (&colour)[kLaneSums<kComponent>],
    typename LaneVectors<kLanes>::Doubles& alpha) {
  static_assert(kLanes == 4 || kLanes == 8);
  using Component = decltype(Pixel::alpha);
  static_assert(std::is_same_v<Pixel, PF_Pixel> || std::is_same_v<Pixel, PF_Pixel16>);
  static_assert(offsetof(Pixel, alpha) == 0 && offsetof(Pixel, red) == sizeof(Component) &&
                offsetof(Pixel, green) == 2 * sizeof(Component) &&
                offsetof(Pixel, blue) == 3 * sizeof(Component));
  constexpr int kBits = 8 * sizeof(Component);
  constexpr int64_t kMask = (int64_t{1} << kBits) - 1;
  constexpr int kSums = kLaneSums<kComponent>;
  using Doubles = typename LaneVectors<kLanes>::Doubles;
  using Words = typename LaneVectors<kLanes>::Words;
  using UnsignedWords = typename LaneVectors<kLanes>::UnsignedWords;
  Doubles weights[4];
  LaneTapWeights(taps.fx, taps.fy, weights);

  Words words[4];
  ReadTapWords<kLanes, Pixel, kNeighbours>(taps, words);
  for (Doubles& sum : colour) sum = Doubles{};
  alpha = Doubles{};
  for (int t = 0; t < 4; ++t) {
    Doubles tapAlpha, component[kSums];
    WholeDoubles<kLanes>(words[t] & kMask, tapAlpha);
    for (int s = 0; s < kSums; ++s) {
      const int shift = kBits * (1 + LaneSumComponent<kComponent>(s));
      const Words field = (Words)((UnsignedWords)words[t] >> shift) & kMask;
      // The component as PixelTraits<Pixel> reads it.
      if constexpr (std::is_same_v<Pixel, PF_Pixel>) {
        Doubles componentValue;
        WholeDoubles<kLanes>(field, componentValue);
        QuotientsBy255(componentValue, component[s]);
      } else {
        WholeDoubles<kLanes, -15>(field, component[s]);
      }
    }
    AddLaneTapSums<Pixel, kSums>(weights[t], tapAlpha, component, colour, alpha);
  }
}

// WeighLaneTaps<kLanes, PF_PixelFloat, kComponent> with each tap read as a
// whole pixel.
template <int kLanes, int kComponent>
__attribute__((always_inline)) inline void WeighFloatPixelTaps(
    const LaneTaps<kLanes, PF_PixelFloat>& taps,
    typename LaneVectors<kLanes>::Doubles (&colour)[kLaneSums<kComponent>],
    typename LaneVectors<kLanes>::Doubles& alpha) {
  static_assert(kLanes == 4 || kLanes == 8);
  constexpr int kSums = kLaneSums<kComponent>;
  static_assert(sizeof(PF_PixelFloat) == 16 && offsetof(PF_PixelFloat, alpha) == 0 &&
                offsetof(PF_PixelFloat, red) == 4 && offsetof(PF_PixelFloat, green) == 8 &&
                offsetof(PF_PixelFloat, blue) == 12);
  using Doubles = typename LaneVectors<kLanes>::Doubles;
  using Floats = typename LaneVectors<kLanes>::Floats;
  // A pixel, and the pixels of half the lanes side by side.
  using Pixel = float __attribute__((vector_size(16)));
  using Pair = float __attribute__((vector_size(32)));
  using Quad = float __attribute__((vector_size(64)));
  using HalfPixels = std::conditional_t<kLanes == 4, Pair, Quad>;
  Doubles weights[4];
  LaneTapWeights(taps.fx, taps.fy, weights);

  for (Doubles& sum : colour) sum = Doubles{};
  alpha = Doubles{};
  for (int t = 0; t < 4; ++t) {
    const PF_PixelFloat* const(&lanes)[kLanes] = taps.tap[t];
    auto pixel = [&](int lane) {
      Pixel value;
      std::memcpy(&value, lanes[lane], sizeof value);
      return value;
    };
    HalfPixels low, high;
    if constexpr (kLanes == 4) {
      low = __builtin_shufflevector(pixel(0), pixel(1), 0, 1, 2, 3, 4, 5, 6, 7);
      high = __builtin_shufflevector(pixel(2), pixel(3), 0, 1, 2, 3, 4, 5, 6, 7);
    } else {
      const Pair pairs[4] = {__builtin_shufflevector(pixel(0), pixel(1), 0, 1, 2, 3, 4, 5, 6, 7),
                             __builtin_shufflevector(pixel(2), pixel(3), 0, 1, 2, 3, 4, 5, 6, 7),
                             __builtin_shufflevector(pixel(4), pixel(5), 0, 1, 2, 3, 4, 5, 6, 7),
                             __builtin_shufflevector(pixel(6), pixel(7), 0, 1, 2, 3, 4, 5, 6, 7)};
      low = __builtin_shufflevector(pairs[0], pairs[1], 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12,
                                    13, 14, 15);
      high = __builtin_shufflevector(pairs[2], pairs[3], 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12,
                                     13, 14, 15);
    }
    // Field f of every lane: lane l's pixel starts at float 4l of low and
    // then of high.
    // (Into `out`: a lambda returning the vector would change the ABI.)
    auto field = [&](auto f, Doubles& out) {
      constexpr int c = decltype(f)::value;
      Floats floats;
      if constexpr (kLanes == 4) {
        floats = __builtin_shufflevector(low, high, c, 4 + c, 8 + c, 12 + c);
      } else {
        floats = __builtin_shufflevector(low, high, c, 4 + c, 8 + c, 12 + c, 16 + c, 20 + c, 24 + c,
                                         28 + c);
      }
      out = __builtin_convertvector(floats, Doubles);
    };
    Doubles tapAlpha, component[kSums];
    field(std::integral_constant<int, 0>{}, tapAlpha);
    if constexpr (kSums == 3) {
      field(std::integral_constant<int, 1>{}, component[0]);
      field(std::integral_constant<int, 2>{}, component[1]);
      field(std::integral_constant<int, 3>{}, component[2]);
    } else {
      field(std::integral_constant<int, 1 + kComponent>{}, component[0]);
    }
    AddLaneTapSums<PF_PixelFloat, kSums>(weights[t], tapAlpha, component, colour, alpha);
  }
}
