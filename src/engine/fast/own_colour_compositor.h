// The compositing half for the planned per-pixel function: without the hue
// mix only the three colour sums it reads are touched.
#pragma once

#include "engine/channel_compositor.h"

// CompositePixel when hueIdentity is true: the same operations on the same
// values, minus those whose results it never reads.
template <class Pixel>
inline void CompositeOwnColours(bool negative, const ChannelSample (&samples)[3], Pixel& out) {
  auto larger = [](double p, double q) { return p < q ? q : p; };
  const double A = larger(samples[2].alpha, larger(samples[1].alpha, samples[0].alpha));
  if (A <= kEmptyAlpha) {
    PixelTraits<Pixel>::Store(0.0, 0.0, 0.0, 0.0, out);
    return;
  }
  double R = samples[0].red;
  double G = samples[1].green;
  double B = samples[2].blue;
  if (negative) {
    R = A - (samples[0].alpha - R);
    G = A - (samples[1].alpha - G);
    B = A - (samples[2].alpha - B);
  }
  // Dividing by exactly 1 gives back the dividend, bit for bit; opaque
  // pixels are the common case.
  if (A == 1.0) {
    PixelTraits<Pixel>::Store(A, R, G, B, out);
  } else {
    PixelTraits<Pixel>::Store(A, R / A, G / A, B / A, out);
  }
}
