// IteratePixels: picks the output world's depth and has the host's iterate
// suite of that depth fill every pixel as FillFunc would.
#include "engine/iteration_plan.h"
#include "engine/planned_fill_func.h"
#include "engine/split_info.h"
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

}  // namespace

PF_Err IteratePixels(PF_InData* in_data, SplitInfo& info, PF_LayerDef* output) {
  AEGP_SuiteHandler suites(in_data->pica_basicP);
  const PF_PixelFormat format = QueryPixelFormat(in_data->pica_basicP, output);
  const A_long total = output->height;
  // Worked out once here rather than per pixel; it points at `info`, which
  // stays unchanged until iterate returns.
  IterationPlan plan = MakeIterationPlan(info);
  void* refcon = &plan;

  // The output world is both source and destination; the per-pixel function
  // reads the input through the plan instead.
  switch (format) {
    case PF_PixelFormat_ARGB64:
      return suites.Iterate16Suite2()->iterate(in_data, 0, total, output, nullptr, refcon,
                                               PlannedFunctionFor<PF_Pixel16>(plan), output);
    case PF_PixelFormat_ARGB128:
      return suites.IterateFloatSuite1()->iterate(in_data, 0, total, output, nullptr, refcon,
                                                  PlannedFunctionFor<PF_PixelFloat>(plan), output);
    default:
      return suites.Iterate8Suite2()->iterate(in_data, 0, total, output, nullptr, refcon,
                                              PlannedFunctionFor<PF_Pixel>(plan), output);
  }
}
