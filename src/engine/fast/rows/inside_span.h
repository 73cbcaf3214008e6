// The output columns of one row whose four taps of one channel all lie in
// the readable area, found once per row stretch so that the lanes there
// skip their inside test.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/fast/rows/lane_sampler.h"
#include "engine/source_mapping.h"

// Output columns [first, end); empty when first >= end.
struct InsideSpan {
  int64_t first, end;
};

// The lanes' inside test for output column x, on the same doubles.
inline bool FourTapsInside(const AffineRow& row, int64_t x) {
  const double X = PixelCentre(x);
  const double sx = SourceCoordinate(row.m00, X, row.m01Y, row.tx);
  const double sy = SourceCoordinate(row.m10, X, row.m11Y, row.ty);
  return sx >= row.left && sx < row.lastLeft && sy >= row.top && sy < row.lastTop;
}

// The columns of [first, end) that pass FourTapsInside: exactly those, or
// none (the lanes then test every group).
//
// With finite coefficients each source coordinate is a chain of rounded
// products and sums of X, each monotone in X (no infinity meets one of the
// other sign, so no NaN), so the columns whose coordinate lies in a range
// are an interval, and so are those of both axes together. Real arithmetic
// only guesses a column inside; the exact test confirms it and finds both
// edges by bisection.
inline InsideSpan InsideColumns(const AffineRow& row, int64_t first, int64_t end) {
  const InsideSpan none{end, end};
  if (first >= end) return none;
  for (const double c : {row.m00, row.m01Y, row.tx, row.m10, row.m11Y, row.ty}) {
    if (!std::isfinite(c)) return none;
  }
  // The range of X the real-valued map keeps inside, axis by axis. An axis
  // that keeps none says so by a flag: low - 1.0 is low itself once low
  // passes 2^53, as a tiny coefficient's quotient can.
  double low = PixelCentre(first), high = PixelCentre(end - 1);
  bool empty = false;
  auto keep = [&](double along, double offset, double lowest, double highest) {
    if (along == 0.0) {
      if (!(offset >= lowest && offset < highest)) empty = true;
      return;
    }
    // A NaN quotient loses both comparisons and leaves low and high as
    // they were, so neither becomes NaN.
    const double a = (lowest - offset) / along, b = (highest - offset) / along;
    low = std::max(low, std::min(a, b));
    high = std::min(high, std::max(a, b));
  };
  keep(row.m00, (row.m01Y + row.tx) - 0.5, row.left, row.lastLeft);
  keep(row.m10, (row.m11Y + row.ty) - 0.5, row.top, row.lastTop);
  if (empty || !(low <= high)) return none;
  // low and high only narrow the centres of [first, end), so the midpoint
  // lies there too, give or take a rounding; it is clamped while still a
  // double, which keeps the conversion in range whatever the rounding.
  const double middle = std::floor(low + (high - low) / 2.0);
  const int64_t guess = static_cast<int64_t>(
      std::clamp(middle, static_cast<double>(first), static_cast<double>(end - 1)));
  if (!FourTapsInside(row, guess)) return none;
  // The first column inside: in (outside, inside].
  int64_t outside = first - 1, inside = guess;
  while (inside - outside > 1) {
    const int64_t x = outside + (inside - outside) / 2;
    (FourTapsInside(row, x) ? inside : outside) = x;
  }
  const int64_t spanFirst = inside;
  // The first column after it outside: in (inside, outside].
  inside = guess;
  outside = end;
  while (outside - inside > 1) {
    const int64_t x = inside + (outside - inside) / 2;
    (FourTapsInside(row, x) ? inside : outside) = x;
  }
  return {spanFirst, outside};
}
