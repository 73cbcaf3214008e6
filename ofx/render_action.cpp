#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <new>
#include <string>

#include "actions.h"
#include "image_transfer.h"
#include "ofx_names.h"
#include "render_geometry.h"

namespace prismdrifter_ofx {
namespace {

using host_runtime::Depth;

// An image fetched from a clip, given back when it goes.
class FetchedImage {
 public:
  FetchedImage(const HostSuites& s, OfxImageClipHandle clip, double time) : s_(s) {
    if (clip) s_.effects->clipGetImage(clip, time, nullptr, &image_);
  }
  ~FetchedImage() {
    if (image_) s_.effects->clipReleaseImage(image_);
  }
  FetchedImage(const FetchedImage&) = delete;
  FetchedImage& operator=(const FetchedImage&) = delete;
  OfxPropertySetHandle handle() const { return image_; }

 private:
  const HostSuites& s_;
  OfxPropertySetHandle image_ = nullptr;
};

// The image's pixels as its properties describe them; an empty string, or
// why the plug-in cannot use them.
std::string ViewOf(const HostSuites& s, OfxPropertySetHandle image, ImageView& view) {
  const std::string depth = GetString(s, image, ofx_name::kPixelDepth);
  if (depth == ofx_name::kBitDepthByte) {
    view.depth = Depth::k8;
  } else if (depth == ofx_name::kBitDepthShort) {
    view.depth = Depth::k16;
  } else if (depth == ofx_name::kBitDepthFloat) {
    view.depth = Depth::k32;
  } else {
    return "images of depth " + depth + " cannot be rendered: use 8-bit, 16-bit or float";
  }
  const std::string components = GetString(s, image, ofx_name::kComponents);
  if (components != ofx_name::kComponentRgba) {
    return "images of components " + components + " cannot be rendered: use RGBA";
  }
  view.data = GetPointer(s, image, ofx_name::kImageData);
  view.rowBytes = GetInt(s, image, ofx_name::kImageRowBytes);
  int bounds[4] = {0, 0, 0, 0};
  if (!view.data || !GetInts(s, image, ofx_name::kImageBounds, 4, bounds)) {
    return "the host's image has no pixels or no bounds";
  }
  view.bounds = OfxRectI{bounds[0], bounds[1], bounds[2], bounds[3]};
  const long pixelBytes = host_runtime::PixelBytes(view.depth);
  const long width = static_cast<long>(view.bounds.x2) - view.bounds.x1;
  if (width > 0 && std::labs(view.rowBytes) < width * pixelBytes) {
    return "the host's image rows are shorter than its bounds";
  }
  view.alpha = GetString(s, image, ofx_name::kPreMultiplication) == ofx_name::kImagePreMultiplied
                   ? Alpha::kPremultiplied
                   : Alpha::kStraight;
  return {};
}

// The controls' values at `time` into the module's stored values.
std::string ReadControls(const HostSuites& s, const Instance& instance, double time,
                         const PointFrame& points, host_runtime::ParamValues& values) {
  const std::vector<Control>& controls = instance.effect->controls;
  for (size_t i = 0; i < controls.size(); ++i) {
    const Control& control = controls[i];
    OfxParamHandle param = instance.params[i];
    if (control.kind == ControlKind::kGroup || !param || control.index >= values.size()) continue;
    ControlValue value;
    OfxStatus status = ofx_status::kOk;
    if (control.kind == ControlKind::kPoint) {
      status = s.params->paramGetValueAtTime(param, time, &value.x, &value.y);
    } else if (control.kind == ControlKind::kChoice) {
      status = s.params->paramGetValueAtTime(param, time, &value.option);
    } else {
      status = s.params->paramGetValueAtTime(param, time, &value.x);
    }
    if (status != ofx_status::kOk) return "the host gave no value for " + control.label;
    std::string refusal = StoreControl(control, value, points, values[control.index]);
    if (!refusal.empty()) return refusal;
  }
  return {};
}

// Worlds of this size and depth from the instance's idle ones, or new ones.
RenderWorlds TakeWorlds(Instance& instance, A_long width, A_long height, Depth depth) {
  RenderWorlds worlds;
  {
    std::lock_guard<std::mutex> lock(instance.worldsMutex);
    if (!instance.idleWorlds.empty()) {
      worlds = std::move(instance.idleWorlds.back());
      instance.idleWorlds.pop_back();
    }
  }
  const host_runtime::World* layer = worlds.layer.get();
  if (!layer || layer->width() != width || layer->height() != height || layer->depth() != depth) {
    worlds.layer = std::make_unique<host_runtime::World>(width, height, depth);
    worlds.output = std::make_unique<host_runtime::World>(width, height, depth);
  }
  return worlds;
}

void GiveBackWorlds(Instance& instance, RenderWorlds worlds) {
  std::lock_guard<std::mutex> lock(instance.worldsMutex);
  instance.idleWorlds.push_back(std::move(worlds));
}

// The host's abort check, asked on the render's own thread (a host may
// answer it there alone) at most once a millisecond (its answer may cost a
// lock), and kept once the host has said yes.
class AbortCheck {
 public:
  AbortCheck(const HostSuites& s, OfxImageEffectHandle effect) : s_(s), effect_(effect) {}
  bool operator()() {
    if (aborted_ || !s_.effects->abort) return aborted_;
    const auto now = std::chrono::steady_clock::now();
    if (now < next_) return false;
    next_ = now + std::chrono::milliseconds(1);
    aborted_ = s_.effects->abort(effect_) != 0;
    return aborted_;
  }

 private:
  const HostSuites& s_;
  OfxImageEffectHandle effect_;
  std::chrono::steady_clock::time_point next_{};
  bool aborted_ = false;
};

// The plain render's bands written into the host's image as the module
// finishes them, by the thread that rendered each while the rows are in its
// caches; counts the rows written so that a render not handed over band by
// band can be written whole after it.
struct BandWriteBack {
  const host_runtime::World& result;  // the module's output: the whole layer
  const LayerPlacement& placement;
  const OfxRectI& window;
  const ImageView& output;
  std::atomic<long> rows{0};

  void operator()(const PF_EffectWorld& destination, const PF_Rect& done) {
    if (&destination != result.def() || done.left != 0 || done.right != result.width()) return;
    const int top = placement.bottom + placement.height;
    const OfxRectI band{window.x1, std::max(window.y1, top - done.bottom), window.x2,
                        std::min(window.y2, top - done.top)};
    WriteWindow(&result, PF_LRect{0, 0, result.width(), result.height()}, placement, band, output);
    rows += done.bottom - done.top;
  }
};

// The part of `view` in rows y1 to y2.
ImageView RowsOf(const ImageView& view, int y1, int y2) {
  ImageView part = view;
  const int from = std::max(y1, view.bounds.y1);
  part.data = static_cast<unsigned char*>(view.data) +
              static_cast<long>(from - view.bounds.y1) * view.rowBytes;
  part.bounds.y1 = from;
  part.bounds.y2 = std::max(from, std::min(y2, view.bounds.y2));
  return part;
}

bool Covers(const OfxRectI& outer, const OfxRectI& inner) {
  return outer.x1 <= inner.x1 && outer.y1 <= inner.y1 && outer.x2 >= inner.x2 &&
         outer.y2 >= inner.y2;
}

// Renders the window the host asks for into its output image: an empty
// string, or one line saying why not. `aborted` when the host asked the
// render to stop and it did (what the image holds is then not the frame).
std::string RenderWindow(const HostSuites& s, OfxImageEffectHandle handle, Instance& instance,
                         OfxPropertySetHandle in, bool& aborted) {
  const double time = GetDouble(s, in, ofx_name::kPropTime);
  double scale[2] = {1.0, 1.0};
  GetDoubles(s, in, ofx_name::kRenderScale, 2, scale);
  int window[4] = {0, 0, 0, 0};
  if (!GetInts(s, in, ofx_name::kRenderWindow, 4, window)) return "the host gave no render window";
  const OfxRectI renderWindow{window[0], window[1], window[2], window[3]};

  FetchedImage output(s, instance.output, time);
  if (!output.handle()) return "the host gave no output image";
  ImageView outputView;
  std::string problem = ViewOf(s, output.handle(), outputView);
  if (!problem.empty()) return problem;

  FetchedImage source(s, instance.source, time);
  OfxRectD rod{};
  if (s.effects->clipGetRegionOfDefinition(instance.source, time, &rod) != ofx_status::kOk) {
    return "the host gave no region of definition for the source";
  }
  ImageView sourceView;
  double pixelAspect = 1.0;
  if (source.handle()) {
    problem = ViewOf(s, source.handle(), sourceView);
    if (!problem.empty()) return problem;
    if (sourceView.depth != outputView.depth) {
      return "the source and output images differ in depth";
    }
    pixelAspect = GetDouble(s, source.handle(), ofx_name::kPixelAspectRatio, 0, 1.0);
  }

  LayerPlacement placement;
  problem = PlaceLayer(rod, pixelAspect, scale[0], scale[1], placement);
  if (!problem.empty()) return problem;

  host_runtime::Host& host = *instance.effect->host;
  host_runtime::ParamValues values = host.DefaultValues(placement.frame);
  problem = ReadControls(s, instance, time, placement.points, values);
  if (!problem.empty()) return problem;

  AbortCheck abortCheck(s, handle);
  host_runtime::RenderHooks hooks;
  hooks.abortWanted = [&abortCheck] { return abortCheck(); };
  if (abortCheck()) {
    aborted = true;
    return {};
  }

  // The conversions around the render run on its threads, in the bands an
  // iteration of that area takes.
  auto inBands = [&host](const OfxRectI& area, const std::function<void(int, int)>& convert) {
    host.RunInBands(area.y2 - area.y1, area.x2 - area.x1,
                    [&](A_long first, A_long end) { convert(area.y1 + first, area.y1 + end); });
  };
  RenderWorlds worlds = TakeWorlds(instance, placement.width, placement.height, outputView.depth);
  host_runtime::World& layer = *worlds.layer;
  // What the source does not cover is transparent (all of it when the host
  // has no source image to give).
  const OfxRectI layerBounds = LayerBounds(placement);
  if (!source.handle() || !Covers(sourceView.bounds, layerBounds)) layer.Fill({0, 0, 0, 0});
  if (source.handle()) {
    inBands(layerBounds,
            [&](int y1, int y2) { ReadLayer(RowsOf(sourceView, y1, y2), placement, layer); });
  }
  auto write = [&](const host_runtime::World* result, const PF_LRect& resultRect, int y1, int y2) {
    inBands(OfxRectI{renderWindow.x1, y1, renderWindow.x2, y2}, [&](int from, int to) {
      WriteWindow(result, resultRect, placement,
                  OfxRectI{renderWindow.x1, from, renderWindow.x2, to}, outputView);
    });
  };

  // A window over the whole layer takes the plain render into the kept
  // output, written to the image band by band; a part of it, the smart
  // render of that part, written after it.
  PF_Err err = PF_Err_NONE;
  if (Covers(renderWindow, layerBounds)) {
    host_runtime::World& result = *worlds.output;
    const PF_LRect whole{0, 0, placement.width, placement.height};
    BandWriteBack writeBack{result, placement, renderWindow, outputView};
    hooks.rowsDone = std::ref(writeBack);
    err = host.RenderPlain(placement.frame, values, layer, result, {}, hooks);
    if (err == PF_Err_NONE && writeBack.rows.load() != placement.height) {
      write(&result, whole, renderWindow.y1, renderWindow.y2);
    } else if (err == PF_Err_NONE) {
      // The window's rows below and above the layer.
      write(&result, whole, renderWindow.y1, layerBounds.y1);
      write(&result, whole, layerBounds.y2, renderWindow.y2);
    }
  } else {
    const PF_LRect request = RequestOf(placement, renderWindow);
    host_runtime::SmartResult result =
        host.RenderSmart(placement.frame, values, layer, request, outputView.depth, {}, hooks);
    err = result.preRenderErr != PF_Err_NONE ? result.preRenderErr : result.renderErr;
    if (err == PF_Err_NONE) {
      write(result.rendered ? result.output.get() : nullptr, result.preRender.result_rect,
            renderWindow.y1, renderWindow.y2);
    }
  }
  GiveBackWorlds(instance, std::move(worlds));
  if (err == PF_Interrupt_CANCEL) {
    aborted = true;
    return {};
  }
  if (err != PF_Err_NONE) {
    return "the effect could not render this frame (module code " + std::to_string(err) + ")";
  }
  return {};
}

}  // namespace

OfxStatus PurgeCaches(const HostSuites& s, OfxImageEffectHandle handle) {
  Instance* instance = InstanceOf(s, handle);
  if (!instance) return ofx_status::kErrBadHandle;
  std::vector<RenderWorlds> idle;
  {
    std::lock_guard<std::mutex> lock(instance->worldsMutex);
    idle.swap(instance->idleWorlds);
  }
  return ofx_status::kOk;
}

OfxStatus Render(const HostSuites& s, OfxImageEffectHandle handle, OfxPropertySetHandle in) {
  Instance* instance = InstanceOf(s, handle);
  if (!instance) return ofx_status::kErrBadHandle;
  std::string problem;
  bool aborted = false;
  try {
    problem = RenderWindow(s, handle, *instance, in, aborted);
  } catch (const std::bad_alloc&) {
    ReportError(s, handle, "QZ Prismdrifter: not enough memory to render this frame");
    return ofx_status::kErrMemory;
  } catch (const std::exception& e) {
    problem = e.what();
  }
  // An abort the host asked for is no error to show its user.
  if (aborted) return ofx_status::kFailed;
  if (problem.empty()) return ofx_status::kOk;
  ReportError(s, handle, "QZ Prismdrifter: " + problem);
  return ofx_status::kFailed;
}

}  // namespace prismdrifter_ofx
