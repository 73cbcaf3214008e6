// The per-pixel functions by direct calls on one thread, row by row: the
// reference FillFunc, the row server's per-pixel fallback computing each
// pixel by the plan, and the row server that IteratePixels hands the host
// (rows filled at their first pixel).
#include "per_pixel_bench.h"

#include <string>
#include <vector>

#include "engine/fast/iteration_plan.h"
#include "engine/fast/planned_pixel.h"
#include "engine/fast/rows/row_server.h"
#include "engine/reference/fill_func.h"
#include "split_settings.h"

namespace {

using host_runtime::Depth;

template <class Pixel>
using PixelFunc = PF_Err (*)(void*, A_long, A_long, Pixel*, Pixel*);

enum class Road { kPlain, kPlanned, kRows };

// The row server's fallback for a pixel called out of row order, as
// per-pixel functions whose refcon is the plan: one for any plan, one for
// plans of whole shifts only.
template <class Pixel>
PF_Err PlannedPixelCall(void* refcon, A_long x, A_long y, Pixel* /*in*/, Pixel* out) {
  const IterationPlan& plan = *static_cast<const IterationPlan*>(refcon);
  PlannedPixel(plan, int64_t{x} + plan.info->outputOrigin.x, int64_t{y} + plan.info->outputOrigin.y,
               *out);
  return PF_Err_NONE;
}

template <class Pixel>
PF_Err ShiftedPixelCall(void* refcon, A_long x, A_long y, Pixel* /*in*/, Pixel* out) {
  const IterationPlan& plan = *static_cast<const IterationPlan*>(refcon);
  ShiftedPixel(plan, int64_t{x} + plan.info->outputOrigin.x, int64_t{y} + plan.info->outputOrigin.y,
               *out);
  return PF_Err_NONE;
}

template <class Pixel>
PixelFunc<Pixel> PlannedFunctionFor(const IterationPlan& plan) {
  return plan.wholeShifts ? ShiftedPixelCall<Pixel> : PlannedPixelCall<Pixel>;
}

template <class Pixel>
void CallEveryPixel(benchmark::State& state, const host_runtime::World* source,
                    SplitSettings settings, Road road) {
  const A_long width = source->width(), height = source->height();
  SplitInfo info = PlanFor(settings, *source->def());
  IterationPlan plan = MakeIterationPlan(info);
  void* refcon = road == Road::kPlain ? static_cast<void*>(&info) : static_cast<void*>(&plan);
  PixelFunc<Pixel> fn = road == Road::kPlain ? FillFunc<Pixel> : PlannedFunctionFor<Pixel>(plan);
  std::vector<Pixel> output(size_t(width) * height);
  for (auto _ : state) {
    // A fresh one per frame, as per iterate.
    RowServer<Pixel> rows{
        &plan, width, height, kRowStretch<Pixel>, TileShapeOf(plan, sizeof(Pixel), width), {}, {}};
    if (road == Road::kRows) {
      refcon = &rows;
      fn = RowServedFillFunc<Pixel>;
    }
    Pixel* out = output.data();
    for (A_long y = 0; y < height; ++y) {
      for (A_long x = 0; x < width; ++x, ++out) fn(refcon, x, y, out, out);
    }
    benchmark::DoNotOptimize(output.data());
    benchmark::ClobberMemory();
  }
  state.counters["Mpx/s"] = benchmark::Counter(double(width) * height * state.iterations() / 1e6,
                                               benchmark::Counter::kIsRate);
}

struct NamedSettings {
  const char* name;
  SplitSettings settings;
};

template <class Pixel>
void RegisterDepth(FrameStore& frames, Depth depth) {
  SplitSettings general;
  general.scale = 110.0;
  general.rotation = 5 << 16;
  SplitSettings hueShifted = general;
  hueShifted.hueShift = 40 << 16;
  const NamedSettings all[] = {{"Default", DefaultSettings()},
                               {"General", general},
                               {"AllMapsEqual", AllMapsEqual()},
                               {"RotatedRepeat", RotatedRepeat()},
                               {"GeneralHueShift", hueShifted}};
  const host_runtime::World* source = &frames.Plate(kFrameSizes[0], depth);
  for (const NamedSettings& s : all) {
    for (const Road road : {Road::kPlain, Road::kPlanned, Road::kRows}) {
      const char* roadName = road == Road::kPlain     ? "Plain/"
                             : road == Road::kPlanned ? "Planned/"
                                                      : "Rows/";
      const std::string name =
          std::string("PerPixel/") + roadName + DepthName(depth) + "/" + s.name;
      benchmark::RegisterBenchmark(name.c_str(), CallEveryPixel<Pixel>, source, s.settings, road)
          ->Unit(benchmark::kMillisecond);
    }
  }
}

}  // namespace

void RegisterPerPixelCalls(FrameStore& frames) {
  RegisterDepth<PF_Pixel>(frames, Depth::k8);
  RegisterDepth<PF_Pixel16>(frames, Depth::k16);
  RegisterDepth<PF_PixelFloat>(frames, Depth::k32);
}
