// Fuzz target: the split plan and the pixel iteration with any parameter bits,
// downsample ratios, world layouts and origins, through the stand-in host's
// iterate suites in this process. Both worlds sit in guard bands.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstring>
#include <limits>

#include "engine/param_index.h"
#include "engine/split_info.h"
#include "guarded_world.h"
#include "standin/host.h"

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

A_long AnyLong(FuzzedDataProvider& data, A_long nearLow, A_long nearHigh) {
  return data.ConsumeBool() ? data.ConsumeIntegral<A_long>()
                            : data.ConsumeIntegralInRange<A_long>(nearLow, nearHigh);
}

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

constexpr DepthShape kDepths[3] = {{PF_PixelFormat_ARGB32, 4, 1},
                                   {PF_PixelFormat_ARGB64, 8, 2},
                                   {PF_PixelFormat_ARGB128, 16, 4}};

fuzz::GuardedWorld AnyWorld(FuzzedDataProvider& data, const DepthShape& depth) {
  const A_long width = data.ConsumeIntegralInRange<A_long>(0, 12);
  const A_long height = data.ConsumeIntegralInRange<A_long>(0, 12);
  const A_long padding = data.ConsumeIntegralInRange<A_long>(0, 6) * depth.componentBytes;
  return fuzz::GuardedWorld(width, height, depth.pixelBytes, padding, data.ConsumeBool());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  FuzzedDataProvider data(bytes, size);
  const DepthShape& depth = kDepths[data.ConsumeIntegralInRange<int>(0, 2)];

  PF_ParamDef defs[kParamCount];
  std::memset(defs, 0, sizeof defs);
  PF_ParamDef* params[kParamCount] = {};
  for (int i = 1; i < kParamCount; ++i) params[i] = &defs[i];
  defs[kParamAnchor].u.td.x_value = AnyLong(data, -(20 << 16), 20 << 16);
  defs[kParamAnchor].u.td.y_value = AnyLong(data, -(20 << 16), 20 << 16);
  defs[kParamDistance].u.fs_d.value = AnyDouble(data);
  defs[kParamDirection].u.ad.value = AnyLong(data, -(720 << 16), 720 << 16);
  defs[kParamScale].u.fs_d.value = AnyDouble(data);
  defs[kParamRotation].u.ad.value = AnyLong(data, -(720 << 16), 720 << 16);
  defs[kParamWeightRed].u.fs_d.value = AnyDouble(data);
  defs[kParamWeightGreen].u.fs_d.value = AnyDouble(data);
  defs[kParamWeightBlue].u.fs_d.value = AnyDouble(data);
  defs[kParamHueShift].u.ad.value = AnyLong(data, -(720 << 16), 720 << 16);
  defs[kParamBlendMethod].u.pd.value = AnyLong(data, 0, 3);
  defs[kParamTiling].u.pd.value = AnyLong(data, 0, 5);

  standin::Frame frame;
  frame.downsampleX = AnyScale(data);
  frame.downsampleY = AnyScale(data);

  fuzz::GuardedWorld source = AnyWorld(data, depth);
  fuzz::GuardedWorld output = AnyWorld(data, depth);
  const bool withSource = data.ConsumeIntegralInRange<int>(0, 7) != 0;
  const PF_LRect sourceRect{AnyLong(data, -4, 12), AnyLong(data, -4, 12), AnyLong(data, -4, 16),
                            AnyLong(data, -4, 16)};
  const A_long layerWidth = AnyLong(data, -1, 16);
  const A_long layerHeight = AnyLong(data, -1, 16);
  const IntPair outputOrigin{AnyLong(data, -4, 16), AnyLong(data, -4, 16)};

  // The rest of the input is the source's pixels, any bits (float NaN too).
  for (A_long y = 0; y < source.def()->height; ++y) {
    const std::vector<uint8_t> row = data.ConsumeBytes<uint8_t>(source.RowPixelBytes());
    if (!row.empty()) std::memcpy(source.Row(y), row.data(), row.size());
  }

  standin::Host host;
  host.settings.threads = 1;
  host.faults.reportedPixelFormat = depth.format;
  standin::CallScope scope(host);
  PF_InData in = host.MakeInData(frame);

  SplitInfo info;
  std::memset(&info, 0, sizeof info);
  BuildSplitInfo(&in, params, withSource ? source.def() : nullptr, sourceRect, layerWidth,
                 layerHeight, info);
  info.outputOrigin = outputOrigin;
  if (IteratePixels(&in, info, output.def()) != PF_Err_NONE) fuzz::Fail("iteration failed");
  if (!output.GuardIntact()) fuzz::Fail("write outside the output world");
  if (!source.GuardIntact()) fuzz::Fail("write outside the source world");
  if (host.SuitesHeld() != 0) fuzz::Fail("suite not given back");
  return 0;
}
