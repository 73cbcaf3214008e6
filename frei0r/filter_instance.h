// One frei0r instance: a stand-in host of its own that has loaded the effect
// module, the values the frei0r host set, and the slice watch. Instances
// share nothing, so a host may run several at once on different threads.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "controls.h"
#include "slice_watch.h"
#include "standin/host.h"

namespace prismdrifter_frei0r {

// The host time the effect sees: ticks of 1/1000 s.
constexpr A_u_long kTimeScale = 1000;

struct FilterInstance {
  A_long width = 0;
  A_long height = 0;
  std::unique_ptr<standin::Host> host;
  standin::ParamValues defaults;  // the effect's parameters as declared, for this frame size
  ControlValues controls;
  SliceWatch sliceWatch;
  std::mutex warnMutex;
  bool warnedSlices = false;
  bool warnedRender = false;
};

// Loads the module at `modulePath` and sets it up for frames of width x
// height. Null when the size is zero or too large for one frame in memory,
// or when the module cannot be loaded or set up (with one line on stderr).
std::unique_ptr<FilterInstance> MakeInstance(unsigned width, unsigned height,
                                             const std::string& modulePath);

// Host time in ticks of kTimeScale from the frei0r host's time in seconds:
// rounded to the nearest tick, the ends of the range beyond it, 0 for NaN.
A_long HostTime(double seconds);

// Renders one RGBA frame (straight alpha) through the module's smart render
// path. When the instance is handed slices, or the render fails, the input
// passes through unchanged and one line on stderr says why, once per cause.
void UpdateFrame(FilterInstance& instance, double time, const std::uint32_t* input,
                 std::uint32_t* output);

}  // namespace prismdrifter_frei0r
