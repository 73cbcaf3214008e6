// One frei0r instance: a host runtime of its own that has loaded the effect
// module, the values the frei0r host set, the slice watch, and the frame as
// the module reads and writes it. Instances share nothing, so a host may run
// several at once on different threads.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "controls.h"
#include "host_runtime/host.h"
#include "host_runtime/world.h"
#include "row_layout.h"
#include "slice_watch.h"

namespace prismdrifter_frei0r {

// The host time the effect sees: ticks of 1/1000 s.
constexpr A_u_long kTimeScale = 1000;

// The frame an update writes the render's rows to as the render's bands
// finish them, and how many rows it has written.
struct WriteBack {
  std::uint32_t* frame = nullptr;
  std::size_t rowPixels = 0;
  std::atomic<A_long> rows{0};
};

struct FilterInstance {
  A_long width = 0;
  A_long height = 0;
  std::unique_ptr<host_runtime::Host> host;
  host_runtime::ParamValues defaults;  // the effect's parameters as declared, for this frame size
  ControlValues controls;
  ControlTargets targets{};  // where each control's parameter stands in `defaults`
  SliceWatch sliceWatch;
  // Kept from frame to frame, so that no frame allocates a frame's memory;
  // only an update the slice watch lets render touches them.
  std::unique_ptr<host_runtime::World> layer;
  std::unique_ptr<host_runtime::World> rendered;
  // The rendering update's, during its render (one update renders at a
  // time: the slice watch refuses a second one).
  WriteBack* writeBack = nullptr;

  std::mutex mutex;                    // guards everything below
  const void* layoutCaller = nullptr;  // the caller `layout` was found for
  RowLayout layout;
  bool warnedSlices = false;
  bool warnedRender = false;
  bool warnedLayout = false;
};

// Loads the module at `modulePath` and sets it up for frames of width x
// height, rendering on `threads` threads (0: as many as pay at this size).
// Null when the size is zero or too large for one frame in memory, or when
// the module cannot be loaded or set up (with one line on stderr).
std::unique_ptr<FilterInstance> MakeInstance(unsigned width, unsigned height,
                                             const std::string& modulePath, int threads = 0);

// Host time in ticks of kTimeScale from the frei0r host's time in seconds:
// rounded to the nearest tick, the ends of the range beyond it, 0 for NaN.
A_long HostTime(double seconds);

// The row layout of frames from the caller whose code holds `returnAddress`,
// found once per caller.
RowLayout LayoutForCaller(FilterInstance& instance, const void* returnAddress);

// Renders one RGBA frame (straight alpha, rows `layout.rowPixels` apart)
// through the module. When the instance is handed slices, the layout is
// unknown, or the render fails, the input passes through unchanged and one
// line on stderr says why, once per cause.
void UpdateFrame(FilterInstance& instance, double time, const std::uint32_t* input,
                 std::uint32_t* output, const RowLayout& layout);

}  // namespace prismdrifter_frei0r
