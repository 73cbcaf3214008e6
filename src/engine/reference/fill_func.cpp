#include "engine/reference/fill_func.h"

#include <cstdint>

#include "engine/channel_compositor.h"
#include "engine/channel_sampler.h"

template <class Pixel>
PF_Err FillFunc(void* refcon, A_long x, A_long y, Pixel* /*in*/, Pixel* out) {
  if (!refcon) return PF_Err_NONE;
  const SplitInfo& info = *static_cast<const SplitInfo*>(refcon);

  // Widened: an output origin near the 32-bit limit must not overflow; the
  // 64-bit sum converts to double exactly.
  const double X = PixelCentre(int64_t{x} + info.outputOrigin.x);
  const double Y = PixelCentre(int64_t{y} + info.outputOrigin.y);

  ChannelSample samples[3] = {};
  for (int k = 0; k < 3; ++k) {
    const ChannelMap& map = info.channel[k];
    if (map.sameAs >= 0) {
      samples[k] = samples[map.sameAs];  // an equal map: the same sample, bit for bit
    } else {
      SampleChannel<Pixel>(info, map, X, Y, samples[k]);
    }
  }
  CompositePixel(info, samples, *out);
  return PF_Err_NONE;
}

template PF_Err FillFunc<PF_Pixel>(void*, A_long, A_long, PF_Pixel*, PF_Pixel*);
template PF_Err FillFunc<PF_Pixel16>(void*, A_long, A_long, PF_Pixel16*, PF_Pixel16*);
template PF_Err FillFunc<PF_PixelFloat>(void*, A_long, A_long, PF_PixelFloat*, PF_PixelFloat*);
