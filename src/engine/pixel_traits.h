// What differs between the three pixel depths: how a source pixel's
// components are normalised to 1.0 full, and how a result is stored.
#pragma once

#include <limits>

#include "host/effect_api.h"

// Float results are stored by plain conversion; with IEEE floats an
// out-of-range double becomes an infinity rather than undefined behaviour.
static_assert(std::numeric_limits<float>::is_iec559, "IEEE single precision expected");

// The integer store: negative gives 0, the rest is min(value, 1) x full,
// rounded half up. A NaN would make the conversion undefined; it stores 0.
template <class Component, int kFull>
inline Component StoreSaturated(double value) {
  if (!(value >= 0.0)) return 0;  // below 0, or NaN
  const double clamped = value < 1.0 ? value : 1.0;
  return static_cast<Component>(clamped * kFull + 0.5);
}

// All four components of an integer pixel, alpha first.
template <int kFull, class Pixel>
inline void StoreSaturatedPixel(double a, double r, double g, double b, Pixel& out) {
  using Component = decltype(out.alpha);
  out.alpha = StoreSaturated<Component, kFull>(a);
  out.red = StoreSaturated<Component, kFull>(r);
  out.green = StoreSaturated<Component, kFull>(g);
  out.blue = StoreSaturated<Component, kFull>(b);
}

// value / 255 for every 8-bit value, divided once at compile time: the same
// correctly rounded quotients as a division per read, without its cost.
struct EightBitQuotients {
  double of[256];
};

constexpr EightBitQuotients MakeEightBitQuotients() {
  EightBitQuotients q{};
  for (int value = 0; value < 256; ++value) q.of[value] = value / 255.0;
  return q;
}

inline constexpr EightBitQuotients kEightBitQuotients = MakeEightBitQuotients();

template <class Pixel>
struct PixelTraits;

template <>
struct PixelTraits<PF_Pixel> {
  static double Component(A_u_char value) { return kEightBitQuotients.of[value]; }
  // A division, not a reciprocal product: the two round differently.
  static double WeightedAlpha(double weight, A_u_char alpha) { return (weight * alpha) / 255.0; }
  // WeightedAlpha(1.0, alpha): 1 x alpha is exact, so the quotient is the table's.
  static double UnitWeightedAlpha(A_u_char alpha) { return kEightBitQuotients.of[alpha]; }
  static void Store(double a, double r, double g, double b, PF_Pixel& out) {
    StoreSaturatedPixel<255>(a, r, g, b, out);
  }
};

template <>
struct PixelTraits<PF_Pixel16> {
  static double Component(A_u_short value) { return value * 0x1p-15; }
  static double WeightedAlpha(double weight, A_u_short alpha) { return (weight * alpha) * 0x1p-15; }
  static double UnitWeightedAlpha(A_u_short alpha) { return alpha * 0x1p-15; }
  static void Store(double a, double r, double g, double b, PF_Pixel16& out) {
    // Full is 32768, so 1.0 stores as 32768, not 32767.
    StoreSaturatedPixel<32768>(a, r, g, b, out);
  }
};

template <>
struct PixelTraits<PF_PixelFloat> {
  static double Component(PF_FpShort value) { return value; }
  static double WeightedAlpha(double weight, PF_FpShort alpha) { return weight * alpha; }
  static double UnitWeightedAlpha(PF_FpShort alpha) { return alpha; }
  // Unclamped: float worlds keep values below 0 and above 1.
  static void Store(double a, double r, double g, double b, PF_PixelFloat& out) {
    out.alpha = static_cast<PF_FpShort>(a);
    out.red = static_cast<PF_FpShort>(r);
    out.green = static_cast<PF_FpShort>(g);
    out.blue = static_cast<PF_FpShort>(b);
  }
};
