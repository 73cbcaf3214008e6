// IteratePixels: picks the output world's depth and has the host's iterate
// suite of that depth fill every pixel as FillFunc would.
#include "engine/pixel_iteration.h"

#include <algorithm>

#include "engine/fast/iteration_plan.h"
#include "engine/fast/rows/row_server.h"
#include "host/suite_handler.h"

namespace {

// Gives the world suite back when the query ends, also when the host's
// PF_GetPixelFormat throws.
struct WorldSuiteRelease {
  const SPBasicSuite* basic;
  ~WorldSuiteRelease() { basic->ReleaseSuite(kPFWorldSuite, kPFWorldSuiteVersion2); }
};

// The world's format as the host reports it; 8-bit when the host has no
// world suite. The suite is acquired directly and given back at once.
PF_PixelFormat QueryPixelFormat(const SPBasicSuite* basic, const PF_LayerDef* world) {
  PF_PixelFormat format = PF_PixelFormat_ARGB32;
  const void* suite = nullptr;
  basic->AcquireSuite(kPFWorldSuite, kPFWorldSuiteVersion2, &suite);
  if (suite) {
    WorldSuiteRelease release{basic};
    static_cast<const PF_WorldSuite2*>(suite)->PF_GetPixelFormat(world, &format);
  }
  return format;
}

// The host iterates with a row server of the world's depth as refcon.
template <class Pixel, class Suite>
PF_Err IterateRows(const Suite* suite, PF_InData* in_data, const IterationPlan& plan,
                   PF_LayerDef* output) {
  const A_long width = std::max<A_long>(output->width, 0);
  RowServer<Pixel> server{&plan,
                          width,
                          std::max<A_long>(output->height, 0),
                          kRowStretch<Pixel>,
                          TileShapeOf(plan, sizeof(Pixel), width),
                          {},
                          {}};
  return suite->iterate(in_data, 0, output->height, output, nullptr, &server,
                        RowServedFillFunc<Pixel>, output);
}

}  // namespace

PF_Err IteratePixels(PF_InData* in_data, SplitInfo& info, PF_LayerDef* output) {
  AEGP_SuiteHandler suites(in_data->pica_basicP);
  const PF_PixelFormat format = QueryPixelFormat(in_data->pica_basicP, output);
  // Worked out once here rather than per pixel; it points at `info`, which
  // stays unchanged until iterate returns.
  const IterationPlan plan = MakeIterationPlan(info);

  // The output world is both source and destination; the per-pixel function
  // reads the input through the plan instead.
  switch (format) {
    case PF_PixelFormat_ARGB64:
      return IterateRows<PF_Pixel16>(suites.Iterate16Suite2(), in_data, plan, output);
    case PF_PixelFormat_ARGB128:
      return IterateRows<PF_PixelFloat>(suites.IterateFloatSuite1(), in_data, plan, output);
    default:
      return IterateRows<PF_Pixel>(suites.Iterate8Suite2(), in_data, plan, output);
  }
}
