/*
 * Turns the page's settings into a rendered picture, then into bytes for the canvas or a PNG file.
 * RenderPreview fetches the layer from the source, resolves the parameter values at the frame's
 * time and only then renders, so a refused value costs no render. Its result goes either to
 * DisplayBytes, which converts the pixels in memory, or to PngBytes, which writes a file and reads
 * it back.
 */
#include "preview/preview_render.h"

#include <chrono>
#include <fstream>
#include <iterator>

#include "common/errors.h"
#include "files/standard_streams.h"
#include "images/depth_conversion.h"
#include "module/param_keys.h"
#include "module/param_values.h"

namespace prismdrifter {
namespace {

using host_runtime::World;

// The keys stay empty for a still, whose assignments are applied directly to the values.
struct ResolvedValues {
  host_runtime::ParamValues values;
  host_runtime::ParamKeys keys;
};

// As `render` does: a still applies the assignments to the defaults, a frame
// of a range resolves constants and keys at its time.
ResolvedValues Resolve(host_runtime::Host& host, const PreviewSource& source,
                       const std::vector<ParamAssignment>& assignments,
                       const host_runtime::Frame& frame, const RenderOptions& options) {
  if (!source.sequence()) {
    ResolvedValues resolved{host.DefaultValues(frame), {}};
    ApplyAssignments(host.AddedParams(), assignments, frame, resolved.values);
    return resolved;
  }
  std::vector<ParamSetting> settings;
  for (const ParamAssignment& assignment : assignments) settings.push_back(SettingOf(assignment));
  FrameParams params = ResolveParams(host, settings, frame, options.sequence.rate);
  return ResolvedValues{std::move(params.values), std::move(params.keys)};
}

// The same, with the parameter a refused value belongs to named for the page.
ResolvedValues ResolveNamed(host_runtime::Host& host, const PreviewSource& source,
                            const std::vector<ParamAssignment>& assignments,
                            const host_runtime::Frame& frame, const RenderOptions& options) {
  try {
    return Resolve(host, source, assignments, frame, options);
  } catch (const UsageError& whole) {
    // The refusal does not say which parameter caused it, so each assignment is tried alone and
    // the first that fails gives both message and name. With three assignments of which only the
    // second is bad, the first passes and the second is named. If each passes alone, the first
    // message is kept and no parameter is named.
    for (const ParamAssignment& assignment : assignments) {
      try {
        Resolve(host, source, {assignment}, frame, options);
      } catch (const UsageError& alone) {
        throw BadSetting(alone.what(), assignment.name);
      }
    }
    throw BadSetting(whole.what(), "");
  }
}

}  // namespace

// Changes the host's thread setting and uses the shared source, so calls must not overlap; the
// routes hold renderMutex around it.
PreviewImage RenderPreview(host_runtime::Host& host, PreviewSource& source,
                           const PreviewSettings& settings) {
  RenderOptions options = source.BaseOptions(settings.frame, settings.depth, settings.proxyDen);
  options.assignments = settings.assignments;
  LayerToRender& layer = source.Layer(settings.frame, settings.depth, settings.proxyDen);
  // A copy, so that setting the time below leaves the source's own frame untouched.
  host_runtime::Frame frame = layer.frame;
  if (source.sequence()) {
    // Time counts in units of 1/timeScale second: at 30000/1001 fps, frame 30 is at 30030, or
    // 1.001 s.
    frame.currentTime = settings.frame * options.sequence.rate.timeStep;
    frame.timeStep = options.sequence.rate.timeStep;
    frame.timeScale = options.sequence.rate.timeScale;
  }
  const ResolvedValues resolved = ResolveNamed(host, source, settings.assignments, frame, options);

  PreviewImage rendered;
  host.settings.threads = options.threads;
  // The clock starts after the layer is fetched and the values are resolved, so the reported time
  // covers the RenderLayer call alone.
  const auto start = std::chrono::steady_clock::now();
  rendered.image = RenderLayer(host, frame, resolved.values, *layer.layer, options, resolved.keys);
  rendered.renderMilliseconds =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  rendered.fromFile = options.input.has_value();
  if (rendered.fromFile) {
    rendered.description =
        OutputDescription(options, source.Full(settings.frame, settings.depth).description);
  }
  return rendered;
}

std::string DisplayBytes(const World& image) {
  const A_long width = image.width(), height = image.height();
  // Widened before multiplying: 30000 by 30000 pixels need 3.6 billion bytes, more than a 32-bit
  // signed product can hold.
  std::string bytes(static_cast<size_t>(width) * height * 4, '\0');
  auto* out = reinterpret_cast<unsigned char*>(bytes.data());
  for (A_long y = 0; y < height; ++y) {
    // `out` advances in the loop header so that the `continue` of the 8-bit case moves it on too.
    for (A_long x = 0; x < width; ++x, out += 4) {
      double a, r, g, b;
      if (image.depth() == host_runtime::Depth::k8) {
        const PF_Pixel& p = image.At<PF_Pixel>(x, y);
        out[0] = p.red, out[1] = p.green, out[2] = p.blue, out[3] = p.alpha;
        continue;
      } else if (image.depth() == host_runtime::Depth::k16) {
        const PF_Pixel16& p = image.At<PF_Pixel16>(x, y);
        // 32768 is full scale, so 16384 becomes 0.5; this puts 16-bit values on the same scale as
        // float, and both share the rounding below.
        a = p.alpha / 32768.0, r = p.red / 32768.0, g = p.green / 32768.0, b = p.blue / 32768.0;
      } else {
        const PF_PixelFloat& p = image.At<PF_PixelFloat>(x, y);
        a = p.alpha, r = p.red, g = p.green, b = p.blue;
      }
      out[0] = static_cast<unsigned char>(Quantise(r, 255.0));
      out[1] = static_cast<unsigned char>(Quantise(g, 255.0));
      out[2] = static_cast<unsigned char>(Quantise(b, 255.0));
      out[3] = static_cast<unsigned char>(Quantise(a, 255.0));
    }
  }
  return bytes;
}

std::string PngBytes(const PreviewImage& rendered) {
  // Through a private temporary file, as `-o -` does: removed at the end and
  // on Ctrl-C.
  SpooledFile file("preview", "png");
  WriteImage(*rendered.image, file.path(), "prismdrifter-preview.png",
             rendered.fromFile ? &rendered.description : nullptr);
  std::ifstream in(file.path(), std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A file that could not be opened leaves the stream failed but not at its end, so it is reported
  // here instead of being returned as an empty picture.
  if (!in.good() && !in.eof()) throw UsageError("cannot read back the rendered file");
  return bytes;
}

}  // namespace prismdrifter
