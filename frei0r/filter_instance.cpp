#include "filter_instance.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace prismdrifter_frei0r {
namespace {

using standin::Depth;
using standin::World;

// Frames up to this many pixels a side; the module's rectangles are 32-bit.
constexpr unsigned kLargestSide = 1u << 16;

void Warn(FilterInstance& instance, bool FilterInstance::*flag, const char* message) {
  std::lock_guard<std::mutex> lock(instance.warnMutex);
  if (instance.*flag) return;
  instance.*flag = true;
  std::fprintf(stderr, "prismdrifter (frei0r): %s\n", message);
}

void PassThrough(const FilterInstance& instance, const std::uint32_t* input,
                 std::uint32_t* output) {
  if (input != output) {
    std::memmove(output, input,
                 static_cast<size_t>(instance.width) * static_cast<size_t>(instance.height) * 4);
  }
}

// frei0r RGBA8888: bytes red, green, blue, alpha in memory.
void ReadFrame(const std::uint32_t* input, World& layer) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(input);
  for (A_long y = 0; y < layer.height(); ++y) {
    auto* row = static_cast<PF_Pixel*>(layer.Row(y));
    for (A_long x = 0; x < layer.width(); ++x, bytes += 4) {
      row[x] = PF_Pixel{bytes[3], bytes[0], bytes[1], bytes[2]};
    }
  }
}

void WriteFrame(const World& image, std::uint32_t* output) {
  auto* bytes = reinterpret_cast<unsigned char*>(output);
  for (A_long y = 0; y < image.height(); ++y) {
    const auto* row = static_cast<const PF_Pixel*>(image.Row(y));
    for (A_long x = 0; x < image.width(); ++x, bytes += 4) {
      bytes[0] = row[x].red;
      bytes[1] = row[x].green;
      bytes[2] = row[x].blue;
      bytes[3] = row[x].alpha;
    }
  }
}

standin::Frame FrameAt(const FilterInstance& instance, double time) {
  standin::Frame frame;
  frame.fullWidth = instance.width;
  frame.fullHeight = instance.height;
  frame.currentTime = HostTime(time);
  frame.timeStep = 1;  // a frei0r filter is not told how long a frame lasts
  frame.timeScale = kTimeScale;
  return frame;
}

// The frame through the smart path, or null when the module did not render
// all of it.
std::unique_ptr<World> Render(FilterInstance& instance, double time, const std::uint32_t* input) {
  World layer(instance.width, instance.height, Depth::k8);
  ReadFrame(input, layer);
  standin::ParamValues values = instance.defaults;
  ApplyControls(instance.controls, instance.width, instance.height, values);
  const PF_LRect wholeFrame{0, 0, instance.width, instance.height};
  standin::SmartResult result =
      instance.host->RenderSmart(FrameAt(instance, time), values, layer, wholeFrame, Depth::k8);
  if (result.preRenderErr != PF_Err_NONE || !result.rendered ||
      result.renderErr != PF_Err_NONE || !result.output ||
      result.output->width() != instance.width || result.output->height() != instance.height) {
    return nullptr;
  }
  return std::move(result.output);
}

}  // namespace

A_long HostTime(double seconds) {
  if (std::isnan(seconds)) return 0;
  const double ticks = seconds * kTimeScale;
  constexpr double kLowest = std::numeric_limits<A_long>::min();
  constexpr double kHighest = std::numeric_limits<A_long>::max();
  if (ticks <= kLowest) return std::numeric_limits<A_long>::min();
  if (ticks >= kHighest) return std::numeric_limits<A_long>::max();
  return static_cast<A_long>(std::llround(ticks));
}

std::unique_ptr<FilterInstance> MakeInstance(unsigned width, unsigned height,
                                             const std::string& modulePath) {
  if (width == 0 || height == 0 || width > kLargestSide || height > kLargestSide) {
    std::fprintf(stderr,
                 "prismdrifter (frei0r): cannot render %ux%u frames: each side must be 1 to %u\n",
                 width, height, kLargestSide);
    return nullptr;
  }
  auto instance = std::make_unique<FilterInstance>();
  instance->width = static_cast<A_long>(width);
  instance->height = static_cast<A_long>(height);
  try {
    instance->host = std::make_unique<standin::Host>(modulePath);
  } catch (const standin::LoadError& e) {
    std::fprintf(stderr, "prismdrifter (frei0r): %s\n", e.what());
    return nullptr;
  }
  standin::Host& host = *instance->host;
  PF_OutData out{};
  const standin::Registration& registration = host.registration();
  PF_Err err = registration.called ? registration.result : PF_Err_INTERNAL_STRUCT_DAMAGED;
  if (err == PF_Err_NONE) err = host.GlobalSetup(out);
  out = PF_OutData{};
  if (err == PF_Err_NONE) err = host.ParamsSetup(out);
  if (err != PF_Err_NONE || host.AddedParams().size() + 1 < kParamCount) {
    std::fprintf(stderr, "prismdrifter (frei0r): the module %s did not set itself up (code %d)\n",
                 modulePath.c_str(), static_cast<int>(err));
    return nullptr;
  }
  instance->defaults = host.DefaultValues(FrameAt(*instance, 0.0));
  instance->controls = DefaultControlValues();
  return instance;
}

void UpdateFrame(FilterInstance& instance, double time, const std::uint32_t* input,
                 std::uint32_t* output) {
  if (!input || !output) return;
  const size_t frameBytes =
      static_cast<size_t>(instance.width) * static_cast<size_t>(instance.height) * 4;
  const bool mayRender = EnterUpdate(instance.sliceWatch, time, input, frameBytes);
  std::unique_ptr<World> rendered;
  if (mayRender) {
    try {
      rendered = Render(instance, time, input);
    } catch (...) {
      rendered = nullptr;
    }
  }
  const bool whole = StillWhole(instance.sliceWatch);
  LeaveUpdate(instance.sliceWatch);
  if (rendered && whole) {
    WriteFrame(*rendered, output);
    return;
  }
  PassThrough(instance, input, output);
  if (!whole) {
    Warn(instance, &FilterInstance::warnedSlices,
         "the host hands this instance slices of a frame (MLT: the filter's threads property); "
         "the effect moves pixels across the whole frame and cannot render slices, so frames "
         "pass through unchanged: leave threads unset");
  } else {
    Warn(instance, &FilterInstance::warnedRender,
         "the effect could not render a frame; it passes through unchanged");
  }
}

}  // namespace prismdrifter_frei0r
