// The compositing half of the per-pixel function: three channel samples
// become one output pixel by Add or Negative Add, through the hue mix.
#pragma once

#include "engine/channel_sample.h"
#include "engine/pixel_traits.h"
#include "engine/split_info.h"

// Below this the pixel counts as empty.
constexpr double kEmptyAlpha = 1e-9;

template <class Pixel>
inline void CompositePixel(const SplitInfo& info, const ChannelSample (&samples)[3], Pixel& out) {
  // The larger of two, the first unless the second is larger; nested in this
  // order so that every build resolves ties and NaN alike.
  auto larger = [](double p, double q) { return p < q ? q : p; };
  const double A = larger(samples[2].alpha, larger(samples[1].alpha, samples[0].alpha));
  if (A <= kEmptyAlpha) {
    PixelTraits<Pixel>::Store(0.0, 0.0, 0.0, 0.0, out);
    return;
  }

  // Colour values, inverted against each sample's own alpha under Negative Add.
  double v[3][3];
  for (int k = 0; k < 3; ++k) {
    const ChannelSample& s = samples[k];
    if (info.negative) {
      v[k][0] = s.alpha - s.red;
      v[k][1] = s.alpha - s.green;
      v[k][2] = s.alpha - s.blue;
    } else {
      v[k][0] = s.red;
      v[k][1] = s.green;
      v[k][2] = s.blue;
    }
  }

  double mixed[3];
  if (info.hueIdentity) {
    mixed[0] = v[0][0];
    mixed[1] = v[1][1];
    mixed[2] = v[2][2];
  } else {
    for (int i = 0; i < 3; ++i) {
      double p[3];
      for (int k = 0; k < 3; ++k) {
        const double* row = &info.hueMix[9 * k + 3 * i];
        p[k] = (v[k][0] * row[0] + v[k][1] * row[1]) + v[k][2] * row[2];
      }
      mixed[i] = (p[0] + p[1]) + p[2];
    }
  }

  if (info.negative) {
    for (double& m : mixed) m = A - m;
  }
  PixelTraits<Pixel>::Store(A, mixed[0] / A, mixed[1] / A, mixed[2] / A, out);
}

// One copy for every caller, made in channel_compositor.cpp with the
// build's own flags: an instruction set's kernels (fast/kernels/) call it
// for a run's last few pixels, and a copy of their own, built for their
// instruction set, could be the one the linker keeps for every caller.
extern template void CompositePixel<PF_Pixel>(const SplitInfo&, const ChannelSample (&)[3],
                                              PF_Pixel&);
extern template void CompositePixel<PF_Pixel16>(const SplitInfo&, const ChannelSample (&)[3],
                                                PF_Pixel16&);
extern template void CompositePixel<PF_PixelFloat>(const SplitInfo&, const ChannelSample (&)[3],
                                                   PF_PixelFloat&);
