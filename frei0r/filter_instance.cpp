#include "filter_instance.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <numeric>

#include "frame_pixels.h"

namespace prismdrifter_frei0r {
namespace {

using host_runtime::Depth;
using host_runtime::World;

// Frames up to this many pixels a side; the module's rectangles are 32-bit.
constexpr unsigned kLargestSide = 1u << 16;

// Prints a message once per flag and instance; the flag is passed as a member pointer so one
// function serves all causes. It takes the instance's mutex, which is not recursive, so callers
// must not hold it.
void Warn(FilterInstance& instance, bool FilterInstance::*flag, const std::string& message) {
  std::lock_guard<std::mutex> lock(instance.mutex);
  if (instance.*flag) return;
  instance.*flag = true;
  std::fprintf(stderr, "prismdrifter (frei0r): %s\n", message.c_str());
}

void PassThrough(const FilterInstance& instance, const std::uint32_t* input, std::uint32_t* output,
                 std::size_t rowPixels) {
  // A host that filters in place already has the result.
  if (input == output) return;
  // Only the visible pixels are copied; padding at the end of the output's rows keeps what it
  // held.
  const std::size_t rowBytes = static_cast<std::size_t>(instance.width) * 4;
  for (A_long y = 0; y < instance.height; ++y) {
    const std::size_t offset = static_cast<std::size_t>(y) * rowPixels;
    std::memmove(output + offset, input + offset, rowBytes);
  }
}

// A frame narrower than the reference width is a preview of a frame that
// wide: the module renders it as a host's downsampled request, which scales
// the pixel quantities to the frame.
void ApplyReference(host_runtime::Frame& frame, double referenceWidth) {
  const A_long full = static_cast<A_long>(std::llround(referenceWidth));
  if (full <= frame.fullWidth) return;
  const A_long renderWidth = frame.fullWidth;
  const A_long renderHeight = frame.fullHeight;
  const A_long divisor = std::gcd(renderWidth, full);
  const PF_RationalScale scale{renderWidth / divisor, static_cast<A_u_long>(full / divisor)};
  frame.downsampleX = scale;
  frame.downsampleY = scale;
  frame.fullWidth = full;
  frame.fullHeight = static_cast<A_long>(
      std::llround(static_cast<double>(renderHeight) * scale.den / static_cast<double>(scale.num)));
}

host_runtime::Frame FrameAt(const FilterInstance& instance, double time,
                            double referenceWidth = 0) {
  host_runtime::Frame frame;
  frame.fullWidth = instance.width;
  frame.fullHeight = instance.height;
  ApplyReference(frame, referenceWidth);
  frame.currentTime = HostTime(time);
  frame.timeStep = 1;  // a frei0r filter is not told how long a frame lasts
  frame.timeScale = kTimeScale;
  return frame;
}

// A band the render has finished, written to the frame while its rows are
// in the caches of the thread that rendered them.
void WriteBackBand(FilterInstance& instance, const PF_EffectWorld& world, const PF_Rect& done) {
  WriteBack* writeBack = instance.writeBack;
  if (!writeBack || world.data != instance.rendered->def()->data || done.left != 0 ||
      done.right != instance.width) {
    return;
  }
  WriteRgba(*instance.rendered, writeBack->frame, writeBack->rowPixels, done.top, done.bottom);
  writeBack->rows += done.bottom - done.top;
}

// Clears the instance's write-back however the render ends.
struct WriteBackScope {
  FilterInstance& instance;
  WriteBackScope(FilterInstance& owner, WriteBack& writeBack) : instance(owner) {
    instance.writeBack = &writeBack;
  }
  ~WriteBackScope() { instance.writeBack = nullptr; }
};

// The frame through the module into instance.rendered, its bands written to
// `writeBack` as they are done; whether every pixel was rendered.
bool Render(FilterInstance& instance, double time, const std::uint32_t* input,
            std::size_t rowPixels, WriteBack& writeBack) {
  // On the threads and in the bands of the render's own iteration.
  instance.host->RunInBands(instance.height, instance.width, [&](A_long first, A_long end) {
    ReadRgba(input, rowPixels, *instance.layer, first, end);
  });
  host_runtime::ParamValues values = instance.defaults;
  ApplyControls(instance.controls, instance.targets, instance.width, instance.height, values);
  const double referenceWidth = ReferenceWidth(instance.controls);
  WriteBackScope scope(instance, writeBack);
  return instance.host->RenderPlain(FrameAt(instance, time, referenceWidth), values,
                                    *instance.layer, *instance.rendered) == PF_Err_NONE;
}

// Every row of `image` to the frame, in the bands of an iteration.
void WriteWhole(FilterInstance& instance, const World& image, std::uint32_t* output,
                const RowLayout& layout) {
  instance.host->RunInBands(instance.height, instance.width, [&](A_long first, A_long end) {
    WriteRgba(image, output, layout.rowPixels, first, end);
  });
}

// A refused slice shows as refused: its edges drawn in opaque red, the same
// for every slice and frame, rather than a picture with the effect on some
// slices and frames and not on others.
void MarkRefusedSlice(const FilterInstance& instance, std::uint32_t* output,
                      std::size_t rowPixels) {
  // A slice of four rows or fewer, or four columns or fewer, turns red entirely.
  constexpr A_long kEdge = 2;
  const unsigned char redBytes[4] = {255, 0, 0, 255};  // frei0r's byte order, R G B A
  std::uint32_t red;
  // Copying the bytes keeps red first in memory whichever byte order the machine uses.
  std::memcpy(&red, redBytes, sizeof red);
  for (A_long y = 0; y < instance.height; ++y) {
    std::uint32_t* row = output + static_cast<std::size_t>(y) * rowPixels;
    const bool edgeRow = y < kEdge || y >= instance.height - kEdge;
    for (A_long x = 0; x < instance.width; ++x) {
      if (edgeRow || x < kEdge || x >= instance.width - kEdge) row[x] = red;
    }
  }
}

// The version number holds the major part above bit 16 and the minor in the eight bits below it:
// 0x00010203 reads as 1.2.
std::string LayoutProblem(const RowLayout& layout, A_long width) {
  const std::uint32_t v = layout.avfilterVersion;
  return "ffmpeg's libavfilter " + std::to_string(v >> 16) + "." + std::to_string(v >> 8 & 0xff) +
         " does not say how long the rows of a " + std::to_string(width) +
         "-pixel-wide frame are, so frames pass through unchanged: use a width that is a "
         "multiple of 16 (for example -vf pad=ceil(iw/16)*16:ih before the filter)";
}

}  // namespace

A_long HostTime(double seconds) {
  // Must come first: a NaN fails both range tests below and would reach the rounding.
  if (std::isnan(seconds)) return 0;
  const double ticks = seconds * kTimeScale;
  constexpr double kLowest = std::numeric_limits<A_long>::min();
  constexpr double kHighest = std::numeric_limits<A_long>::max();
  // Comparing in doubles before the conversion ensures that what is rounded fits an A_long. A time
  // of 0.04 s becomes 40 ticks.
  if (ticks <= kLowest) return std::numeric_limits<A_long>::min();
  if (ticks >= kHighest) return std::numeric_limits<A_long>::max();
  return static_cast<A_long>(std::llround(ticks));
}

std::unique_ptr<FilterInstance> MakeInstance(unsigned width, unsigned height,
                                             const std::string& modulePath, int threads) {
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
    instance->layer = std::make_unique<World>(instance->width, instance->height, Depth::k8);
    instance->rendered = std::make_unique<World>(instance->width, instance->height, Depth::k8);
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "prismdrifter (frei0r): not enough memory for %ux%u frames\n", width,
                 height);
    return nullptr;
  }
  try {
    instance->host = std::make_unique<host_runtime::Host>(modulePath);
  } catch (const host_runtime::LoadError& e) {
    std::fprintf(stderr, "prismdrifter (frei0r): %s\n", e.what());
    return nullptr;
  }
  host_runtime::Host& host = *instance->host;
  host.settings.threads = threads;
  host.settings.keepCallLog = false;  // a video plays for hours
  FilterInstance* self = instance.get();
  host.settings.rowsDone = [self](const PF_EffectWorld& world, const PF_Rect& done) {
    WriteBackBand(*self, world, done);
  };
  PF_OutData out{};
  const host_runtime::Registration& registration = host.registration();
  PF_Err err = registration.called ? registration.result : PF_Err_INTERNAL_STRUCT_DAMAGED;
  if (err == PF_Err_NONE) err = host.GlobalSetup(out);
  out = PF_OutData{};
  if (err == PF_Err_NONE) err = host.ParamsSetup(out);
  if (err != PF_Err_NONE) {
    std::fprintf(stderr, "prismdrifter (frei0r): the module %s did not set itself up (code %d)\n",
                 modulePath.c_str(), static_cast<int>(err));
    return nullptr;
  }
  std::string missing;
  if (!FindControlTargets(host.AddedParams(), instance->targets, missing)) {
    std::fprintf(stderr, "prismdrifter (frei0r): the module %s has no parameter \"%s\"\n",
                 modulePath.c_str(), missing.c_str());
    return nullptr;
  }
  instance->defaults = host.DefaultValues(FrameAt(*instance, 0.0));
  instance->controls = DefaultControlValues();
  return instance;
}

RowLayout LayoutForCaller(FilterInstance& instance, const void* returnAddress) {
  std::lock_guard<std::mutex> lock(instance.mutex);
  // Only the latest caller is remembered. One call site is looked up once, while two taking turns
  // are looked up at each change. The null test forces a lookup the first time.
  if (!instance.layoutCaller || instance.layoutCaller != returnAddress) {
    instance.layout = RowLayoutOfCaller(returnAddress, static_cast<unsigned>(instance.width));
    instance.layoutCaller = returnAddress;
  }
  return instance.layout;
}

void UpdateFrame(FilterInstance& instance, double time, const std::uint32_t* input,
                 std::uint32_t* output, const RowLayout& layout) {
  if (!input || !output) return;
  if (!layout.known) {
    Warn(instance, &FilterInstance::warnedLayout, LayoutProblem(layout, instance.width));
    PassThrough(instance, input, output, static_cast<std::size_t>(instance.width));
    return;
  }
  const std::size_t frameBytes = layout.rowPixels * static_cast<std::size_t>(instance.height) * 4;
  const bool hostSlices = HostSlices(instance.controls);
  const bool mayRender = EnterUpdate(instance.sliceWatch, time, input, frameBytes) && !hostSlices;
  bool rendered = false;
  WriteBack writeBack;
  writeBack.frame = output;
  writeBack.rowPixels = layout.rowPixels;
  if (mayRender) {
    try {
      rendered = Render(instance, time, input, layout.rowPixels, writeBack);
    } catch (...) {
      rendered = false;
    }
  }
  const bool whole = StillWhole(instance.sliceWatch) && !hostSlices;
  LeaveUpdate(instance.sliceWatch);
  const A_long rowsWritten = writeBack.rows.load();
  if (rendered && whole) {
    // Written as the render went, unless it was not one iteration of the
    // whole world.
    if (rowsWritten != instance.height) WriteWhole(instance, *instance.rendered, output, layout);
    return;
  }
  if (input == output && rowsWritten > 0) {
    // Rendered rows over the input: the layer holds the input as it came.
    WriteWhole(instance, *instance.layer, output, layout);
  } else {
    PassThrough(instance, input, output, layout.rowPixels);
  }
  if (!whole) {
    MarkRefusedSlice(instance, output, layout.rowPixels);
    Warn(instance, &FilterInstance::warnedSlices,
         "the host hands this instance slices of a frame (MLT: the filter's threads property); "
         "the effect moves pixels across the whole frame and cannot render slices, so each "
         "slice passes through unchanged inside a red edge: leave threads unset");
  } else {
    Warn(instance, &FilterInstance::warnedRender,
         "the effect could not render a frame; it passes through unchanged");
  }
}

}  // namespace prismdrifter_frei0r
