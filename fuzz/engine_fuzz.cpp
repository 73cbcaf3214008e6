// Fuzz target: the split plan and the pixel iteration with any control bits,
// downsample ratios, world layouts and origins, through the host runtime's
// iterate suites in this process. Both worlds sit in guard bands. Every
// output pixel of the fast paths must be the reference FillFunc's, bit for
// bit (any NaN matching any NaN).
#include <fuzzer/FuzzedDataProvider.h>

#include <cstring>
#include <limits>

#include "../tests/engine/same_bits.h"
#include "engine/pixel_iteration.h"
#include "engine/reference/fill_func.h"
#include "engine/render_controls.h"
#include "engine/split_info.h"
#include "guarded_world.h"
#include "host_runtime/host.h"

namespace {

// Any bits at all (NaN, infinities, subnormals) or a value near the controls' range.
double AnyDouble(FuzzedDataProvider& data) {
  if (data.ConsumeBool()) {
    const uint64_t bits = data.ConsumeIntegral<uint64_t>();
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
  }
  return data.ConsumeFloatingPointInRange(-2000.0, 2000.0);
}

// A flag drawn first picks the whole A_long range, which probes overflow, or the given range, ends
// included.
A_long AnyLong(FuzzedDataProvider& data, A_long nearLow, A_long nearHigh) {
  return data.ConsumeBool() ? data.ConsumeIntegral<A_long>()
                            : data.ConsumeIntegralInRange<A_long>(nearLow, nearHigh);
}

// The numerator may be zero or negative and the denominator zero, so the plan also meets ratios
// that cannot be divided out.
PF_RationalScale AnyScale(FuzzedDataProvider& data) {
  return PF_RationalScale{AnyLong(data, -2, 4), data.ConsumeBool()
                                                    ? data.ConsumeIntegral<A_u_long>()
                                                    : data.ConsumeIntegralInRange<A_u_long>(0, 4)};
}

struct DepthShape {
  PF_PixelFormat format;
  size_t pixelBytes;
  A_long componentBytes;
};

constexpr DepthShape kDepths[3] = {
    {PF_PixelFormat_ARGB32, 4, 1}, {PF_PixelFormat_ARGB64, 8, 2}, {PF_PixelFormat_ARGB128, 16, 4}};

fuzz::GuardedWorld AnyWorld(FuzzedDataProvider& data, const DepthShape& depth) {
  const A_long width = data.ConsumeIntegralInRange<A_long>(0, 12);
  const A_long height = data.ConsumeIntegralInRange<A_long>(0, 12);
  // Padding is a whole number of components, which keeps rows aligned without making them a whole
  // number of pixels: at 16 bits a draw of 3 adds 6 bytes beside 8-byte pixels.
  const A_long padding = data.ConsumeIntegralInRange<A_long>(0, 6) * depth.componentBytes;
  return fuzz::GuardedWorld(width, height, depth.pixelBytes, padding, data.ConsumeBool());
}

// Every pixel of `output` against FillFunc's for the same plan.
template <class Pixel>
bool MatchesTheReference(SplitInfo& info, fuzz::GuardedWorld& output) {
  for (A_long y = 0; y < output.def()->height; ++y) {
    for (A_long x = 0; x < output.def()->width; ++x) {
      Pixel got, in{}, expected{};
      std::memcpy(&got, output.Row(y) + sizeof(Pixel) * static_cast<size_t>(x), sizeof got);
      FillFunc<Pixel>(&info, x, y, &in, &expected);
      if (!SameBits(got, expected)) return false;
    }
  }
  return true;
}

// The pixel type must match the world's layout, since it sets the step between pixels. With the
// formats in kDepths, default means ARGB32.
bool MatchesTheReference(PF_PixelFormat format, SplitInfo& info, fuzz::GuardedWorld& output) {
  switch (format) {
    case PF_PixelFormat_ARGB64:
      return MatchesTheReference<PF_Pixel16>(info, output);
    case PF_PixelFormat_ARGB128:
      return MatchesTheReference<PF_PixelFloat>(info, output);
    default:
      return MatchesTheReference<PF_Pixel>(info, output);
  }
}

}  // namespace

// Decodes one input into controls, worlds and a plan, iterates once, then checks the guards, the
// suites and the pixels. The order of the draws is the input's format: moving or adding one makes
// saved inputs decode to different cases. When the input runs out, integer draws return the low
// end of their range.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  FuzzedDataProvider data(bytes, size);
  const DepthShape& depth = kDepths[data.ConsumeIntegralInRange<int>(0, 2)];

  RenderControls controls;
  std::memset(&controls, 0, sizeof controls);
  // In 16.16 fixed point 20 << 16 is 20, so near anchors can also fall outside worlds of at most
  // 12 pixels.
  controls.anchorX = AnyLong(data, -(20 << 16), 20 << 16);
  controls.anchorY = AnyLong(data, -(20 << 16), 20 << 16);
  controls.distance = AnyDouble(data);
  controls.direction = AnyLong(data, -(720 << 16), 720 << 16);
  controls.scale = AnyDouble(data);
  controls.rotation = AnyLong(data, -(720 << 16), 720 << 16);
  for (double& weight : controls.weights) weight = AnyDouble(data);
  controls.hueShift = AnyLong(data, -(720 << 16), 720 << 16);
  controls.blendMethod = AnyLong(data, 0, 3);
  controls.tiling = AnyLong(data, 0, 5);

  host_runtime::Frame frame;
  frame.downsampleX = AnyScale(data);
  frame.downsampleY = AnyScale(data);
  controls.downsampleX = frame.downsampleX;
  controls.downsampleY = frame.downsampleY;

  fuzz::GuardedWorld source = AnyWorld(data, depth);
  fuzz::GuardedWorld output = AnyWorld(data, depth);
  // A draw of 0 out of 0 to 7 takes the source away, so the plan is also built from a null source.
  const bool withSource = data.ConsumeIntegralInRange<int>(0, 7) != 0;
  // Braced initialisers are evaluated left to right, so the draws keep a fixed order. The ranges
  // overlap, so empty and inverted rectangles turn up too.
  const PF_LRect sourceRect{AnyLong(data, -4, 12), AnyLong(data, -4, 12), AnyLong(data, -4, 16),
                            AnyLong(data, -4, 16)};
  const A_long layerWidth = AnyLong(data, -1, 16);
  const A_long layerHeight = AnyLong(data, -1, 16);
  const IntPair outputOrigin{AnyLong(data, -4, 16), AnyLong(data, -4, 16)};

  // The rest of the input is the source's pixels, any bits (float NaN too).
  for (A_long y = 0; y < source.def()->height; ++y) {
    // Near the end of the input a row comes back short or empty; the bytes it does not cover keep
    // the fill GuardedWorld gave them.
    const std::vector<uint8_t> row = data.ConsumeBytes<uint8_t>(source.RowPixelBytes());
    if (!row.empty()) std::memcpy(source.Row(y), row.data(), row.size());
  }

  host_runtime::Host host;
  host.settings.threads = 1;
  // These worlds are built by hand, so the host is told which format to report; it must be the
  // depth their pixels were laid out in.
  host.faults.reportedPixelFormat = depth.format;
  host_runtime::CallScope scope(host);
  PF_InData in = host.MakeInData(frame);

  SplitInfo info;
  std::memset(&info, 0, sizeof info);
  BuildSplitInfo(controls, withSource ? source.def() : nullptr, sourceRect, layerWidth, layerHeight,
                 info);
  // BuildSplitInfo is not given the origin, so it is set afterwards; the iteration and the
  // reference check then share this info.
  info.outputOrigin = outputOrigin;
  if (IteratePixels(&in, info, output.def()) != PF_Err_NONE) fuzz::Fail("iteration failed");
  if (!output.GuardIntact()) fuzz::Fail("write outside the output world");
  if (!source.GuardIntact()) fuzz::Fail("write outside the source world");
  if (host.SuitesHeld() != 0) fuzz::Fail("suite not given back");
  if (!MatchesTheReference(depth.format, info, output)) {
    fuzz::Fail("a pixel differs from FillFunc's");
  }
  return 0;
}
