// BuildSplitInfo: the three inverse channel maps, their sharing, and the
// plan's remaining fields. Every power, sine and cosine of a render is taken
// here, once.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "engine/angle.h"
#include "engine/hue_mix.h"
#include "engine/modes.h"
#include "engine/split_info.h"

namespace {

// Render pixels per full-resolution pixel; a zero denominator counts as 1.
double DownsampleScale(const PF_RationalScale& scale) {
  const A_u_long den = scale.den == 0 ? 1u : scale.den;
  return static_cast<double>(scale.num) / static_cast<double>(den);
}

// The controls every channel shares, before its weight spreads them.
struct SharedControls {
  double dsx, dsy;  // downsample scales
  double ax, ay;    // anchor in full-resolution pixels
  double dist;      // full-resolution pixels
  double sd, cd;    // sine and cosine of Direction
  double scale;     // at least 0.01
  double rot;       // radians
};

SharedControls MakeSharedControls(const RenderControls& controls) {
  SharedControls shared;
  shared.dsx = DownsampleScale(controls.downsampleX);
  shared.dsy = DownsampleScale(controls.downsampleY);
  shared.ax = (static_cast<double>(controls.anchorX) * 0x1p-16) / shared.dsx;
  shared.ay = (static_cast<double>(controls.anchorY) * 0x1p-16) / shared.dsy;
  shared.dist = controls.distance;
  const double direction = FixedDegreesToRadians(controls.direction);
  shared.sd = std::sin(direction);
  shared.cd = std::cos(direction);
  shared.scale = controls.scale / 100.0;
  if (shared.scale < 0.01) shared.scale = 0.01;  // Scale acts as at least 1 %
  shared.rot = FixedDegreesToRadians(controls.rotation);
  return shared;
}

// The inverse of: scale by s and turn by rho about the anchor, then carry the
// anchor a distance d along Direction; rewritten for render pixels.
void BuildChannelMap(const SharedControls& shared, double w, ChannelMap& map) {
  const double s = std::pow(shared.scale, w);
  const double rho = shared.rot * w;
  const double sr = std::sin(rho);
  const double cr = std::cos(rho);
  const double a = sr / s;
  const double c = cr / s;
  const double d = w * shared.dist;
  const double cx = shared.sd * d + shared.ax;
  const double cy = shared.ay - d * shared.cd;

  map.m00 = c;
  map.m01 = (shared.dsx * a) / shared.dsy;
  map.m10 = (shared.dsy * (-a)) / shared.dsx;
  map.m11 = c;
  map.tx = (shared.ax - (cx * c + cy * a)) * shared.dsx;
  map.ty = (shared.ay - (cy * c - cx * a)) * shared.dsy;
  map.sameAs = -1;
}

bool SameCoefficients(const ChannelMap& p, const ChannelMap& q) {
  return p.m00 == q.m00 && p.m01 == q.m01 && p.m10 == q.m10 && p.m11 == q.m11 && p.tx == q.tx &&
         p.ty == q.ty;
}

// The lowest earlier channel, sampled by itself, with an equal map.
A_long EarlierEqualChannel(const SplitInfo& info, int k) {
  for (int j = 0; j < k; ++j) {
    if (info.channel[j].sameAs == -1 && SameCoefficients(info.channel[j], info.channel[k])) {
      return j;
    }
  }
  return -1;
}

// right - left and bottom - top in 64 bits, saturated into 32: host
// rectangles may span more than the signed 32-bit range.
A_long SaturatedSpan(A_long low, A_long high) {
  const int64_t span = int64_t{high} - int64_t{low};
  const int64_t clamped = std::clamp<int64_t>(span, std::numeric_limits<A_long>::min(),
                                              std::numeric_limits<A_long>::max());
  return static_cast<A_long>(clamped);
}

}  // namespace

void BuildSplitInfo(const RenderControls& controls, const PF_LayerDef* source,
                    const PF_LRect& sourceRect, A_long layerWidth, A_long layerHeight,
                    SplitInfo& info) {
  const SharedControls shared = MakeSharedControls(controls);
  for (int k = 0; k < 3; ++k) {
    const double w = controls.weights[k] / 100.0;
    BuildChannelMap(shared, w, info.channel[k]);
    info.channel[k].sameAs = EarlierEqualChannel(info, k);
  }

  BuildHueMix(controls.hueShift, info);

  info.negative = controls.blendMethod == kBlendNegativeAdd;
  info.tiling = controls.tiling;
  info.source = source;
  info.sourceOrigin = {sourceRect.left, sourceRect.top};
  if (source) {
    info.sourceExtent = {
        std::min(source->width, SaturatedSpan(sourceRect.left, sourceRect.right)),
        std::min(source->height, SaturatedSpan(sourceRect.top, sourceRect.bottom))};
  } else {
    info.sourceExtent = {0, 0};
  }
  info.layerWidth = layerWidth;
  info.layerHeight = layerHeight;
}
