#include "render/still_render.h"

#include <algorithm>
#include <cstring>
#include <iostream>
#include <optional>

#include "common/errors.h"
#include "files/input_identity.h"
#include "files/output_file.h"
#include "files/standard_streams.h"
#include "images/image_file.h"
#include "images/test_pattern.h"
#include "images/write_attributes.h"
#include "module/module_setup.h"
#include "module/param_values.h"
#include "progress/phase_times.h"
#include "progress/progress_display.h"
#include "progress/render_stats.h"
#include "render/downsample.h"
#include "render/sequence_render.h"

namespace prismdrifter {
namespace {

using standin::Depth;
using standin::World;

std::string RectText(const PF_LRect& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) +
         "," + std::to_string(r.bottom);
}

[[noreturn]] void NothingToRender(const RenderOptions& options, const World& layer) {
  std::string size = std::to_string(layer.width()) + "x" + std::to_string(layer.height());
  throw UsageError("nothing to render: --region " + RectText(*options.region) +
                   " lies outside the " + size + " render-resolution layer (0,0," +
                   std::to_string(layer.width()) + "," + std::to_string(layer.height()) + ")");
}

std::unique_ptr<World> Crop(const World& image, const PF_LRect& r) {
  auto cropped = std::make_unique<World>(r.right - r.left, r.bottom - r.top, image.depth());
  const size_t pixelBytes = static_cast<size_t>(standin::PixelBytes(image.depth()));
  for (A_long y = r.top; y < r.bottom; ++y) {
    const auto* from = static_cast<const unsigned char*>(image.Row(y)) + r.left * pixelBytes;
    std::memcpy(cropped->Row(y - r.top), from, cropped->width() * pixelBytes);
  }
  return cropped;
}

std::unique_ptr<World> RenderPlain(standin::Host& host, const standin::Frame& frame,
                                   const standin::ParamValues& values, World& layer,
                                   const RenderOptions& options, const standin::ParamKeys& keys) {
  PF_LRect wanted{0, 0, layer.width(), layer.height()};
  if (options.region) {
    const PF_LRect& r = *options.region;
    wanted = PF_LRect{std::max(r.left, 0), std::max(r.top, 0), std::min(r.right, layer.width()),
                      std::min(r.bottom, layer.height())};
    if (wanted.right <= wanted.left || wanted.bottom <= wanted.top) NothingToRender(options, layer);
  }
  auto output = std::make_unique<World>(layer.width(), layer.height(), layer.depth());
  PF_Err err = host.RenderPlain(frame, values, layer, *output, keys);
  if (err != PF_Err_NONE) {
    throw ModuleError("the module returned error code " + DescribeCode(err) +
                      " for render (command 11)");
  }
  if (options.region) return Crop(*output, wanted);
  return output;
}

std::unique_ptr<World> RenderSmart(standin::Host& host, const standin::Frame& frame,
                                   const standin::ParamValues& values, World& layer,
                                   const RenderOptions& options, const standin::ParamKeys& keys) {
  PF_LRect request = options.region.value_or(PF_LRect{0, 0, layer.width(), layer.height()});
  standin::SmartResult result =
      host.RenderSmart(frame, values, layer, request, layer.depth(), keys);
  if (result.preRenderErr != PF_Err_NONE) {
    throw ModuleError("the module returned error code " + DescribeCode(result.preRenderErr) +
                      " for smart pre-render (command 23)");
  }
  if (!result.rendered) {
    if (options.region) NothingToRender(options, layer);
    throw UsageError("nothing to render: the module reported an empty result rectangle " +
                     RectText(result.preRender.result_rect));
  }
  if (result.renderErr != PF_Err_NONE) {
    throw ModuleError("the module returned error code " + DescribeCode(result.renderErr) +
                      " for smart render (command 24)");
  }
  return std::move(result.output);
}

// Reads the input; a spooled standard input is named as such in messages.
std::vector<SourceImage> ReadNamed(const std::string& path, bool fromStdin,
                                   std::optional<Depth> depth, int64_t maxPixels) {
  if (!fromStdin) return ReadImages(path, depth, maxPixels);
  try {
    return ReadImages(path, depth, maxPixels);
  } catch (const UsageError& e) {
    std::string message = e.what();
    for (size_t at = message.find(path); at != std::string::npos; at = message.find(path, at)) {
      message.replace(at, path.size(), kStandardInputName);
    }
    throw UsageError(message);
  }
}

void CheckOutputFormat(const std::string& format) {
  try {
    CheckWritableFormat(std::string(kStandardOutputName) + "." + format);
  } catch (const UsageError&) {
    throw UsageError("--output-format " + format +
                     " names no image format this command writes (png, tif, exr, jpg, ...)");
  }
}

}  // namespace

FileDescription OutputDescription(const RenderOptions& options, const FileDescription& source) {
  auto reduces = [](const PF_RationalScale& scale) {
    return static_cast<long long>(scale.num) != static_cast<long long>(scale.den);
  };
  const bool downsampled = reduces(options.downsampleX) || reduces(options.downsampleY);
  const PF_LRect region = options.region.value_or(PF_LRect{});
  return DescribeOutput(source, std::max(region.left, 0), std::max(region.top, 0), downsampled,
                        options.depth.has_value());
}

std::unique_ptr<World> RenderLayer(standin::Host& host, const standin::Frame& frame,
                                   const standin::ParamValues& values, World& layer,
                                   const RenderOptions& options, const standin::ParamKeys& keys) {
  if (options.path == RenderPath::kPlain)
    return RenderPlain(host, frame, values, layer, options, keys);
  return RenderSmart(host, frame, values, layer, options, keys);
}

int RunRender(const RenderOptions& options, const std::string& modulePath) {
  if (UsesSequence(options)) return RunSequence(options, modulePath);
  PhaseTimes times;
  ProgressDisplay progress(StderrIsTerminal() && !options.quiet);
  const bool fromStdin = options.input && *options.input == kStandardStream;
  const bool toStdout = options.output == kStandardStream;
  // What the user can get wrong about the output is said before any work.
  std::optional<OutputFile> output;
  std::unique_ptr<SpooledFile> stdoutSpool;
  if (toStdout) {
    CheckOutputFormat(*options.outputFormat);
    CheckWriteSettings(options.write, std::string(kStandardOutputName) + "." + *options.outputFormat);
    stdoutSpool = std::make_unique<SpooledFile>("stdout", *options.outputFormat);
  } else {
    const std::optional<std::string> input =
        fromStdin ? std::optional<std::string>("/dev/stdin") : options.input;
    RefuseOverwritingInput(input, options.output, options.force);
    output.emplace(options.output, options.noClobber ? Existing::kKeep : Existing::kReplace);
    CheckWritableFormat(options.output);
    CheckWriteSettings(options.write, options.output);
  }
  const std::string writtenFile = toStdout ? stdoutSpool->path() : output->temporaryPath();
  const std::string target =
      toStdout ? std::string(kStandardOutputName) + "." + *options.outputFormat : options.output;

  std::optional<PhaseTimer> timer(times.load);
  ModuleSetup setup = SetUpModule(modulePath);
  standin::Host& host = *setup.host;

  timer.emplace(times.read);
  progress.Phase("reading");
  std::optional<Depth> depth;
  if (options.depth) depth = static_cast<Depth>(*options.depth);
  std::unique_ptr<SpooledFile> stdinSpool;
  if (fromStdin) stdinSpool = SpoolStandardInput(options.inputFormat);
  std::vector<SourceImage> sources;
  if (options.input) {
    const std::string inputPath = fromStdin ? stdinSpool->path() : *options.input;
    sources = ReadNamed(inputPath, fromStdin, depth, options.maxPixels);
    CheckHoldsSubimages(target, sources.size(), fromStdin ? kStandardInputName : *options.input);
  } else {
    sources.push_back(SourceImage{MakeTestPattern(depth.value_or(Depth::k8)), {}});
  }
  stdinSpool.reset();

  // Every subimage goes through the same render with the same parameters.
  std::vector<std::unique_ptr<World>> images;
  std::vector<FileDescription> descriptions;
  std::chrono::steady_clock::duration renderTime{};
  long long pixels = 0;
  for (SourceImage& source : sources) {
    standin::Frame frame;
    frame.fullWidth = source.world->width();
    frame.fullHeight = source.world->height();
    frame.downsampleX = options.downsampleX;
    frame.downsampleY = options.downsampleY;
    std::unique_ptr<World> layer =
        ToRenderResolution(std::move(source.world), options.downsampleX, options.downsampleY);

    standin::ParamValues values = host.DefaultValues(frame);
    ApplyAssignments(host.AddedParams(), options.assignments, frame, values);

    timer.emplace(times.render);
    progress.Phase("rendering");
    host.settings.threads = options.threads;
    host.settings.progress = progress.Reporter();
    const auto renderStart = std::chrono::steady_clock::now();
    images.push_back(RenderLayer(host, frame, values, *layer, options));
    renderTime += std::chrono::steady_clock::now() - renderStart;
    host.settings.progress = nullptr;
    layer.reset();  // not needed for writing: the peak stays near input + output
    pixels += static_cast<long long>(images.back()->width()) * images.back()->height();
    descriptions.push_back(OutputDescription(options, source.description));
  }

  timer.emplace(times.write);
  progress.Phase("writing");
  std::vector<OutputImage> outputs;
  for (size_t i = 0; i < images.size(); ++i) {
    outputs.push_back(OutputImage{images[i].get(), options.input ? &descriptions[i] : nullptr});
  }
  std::vector<std::string> notes;
  try {
    notes = WriteImages(outputs, writtenFile, target, options.write);
  } catch (const UsageError& e) {
    if (!toStdout) throw;
    // The copy in $TMPDIR is what failed: a full disk there is not stdout's.
    std::string message = e.what();
    const size_t at = message.find(target);
    if (at != std::string::npos) {
      message.replace(at, target.size(),
                      std::string(kStandardOutputName) + " (its copy " + writtenFile + ")");
    }
    throw UsageError(message);
  }
  if (toStdout) {
    CopyToStandardOutput(writtenFile);
  } else {
    output->Commit();
  }
  timer.reset();
  progress.Finish();
  for (const std::string& note : notes) {
    if (!options.quiet) std::cerr << "prismdrifter: note: " << note << "\n";
  }
  if (options.stats) PrintRenderStats({renderTime, pixels, options.threads}, std::cerr);
  if (options.verbose) std::cerr << PhaseTimesText(times) << "\n";
  return kExitSuccess;
}

}  // namespace prismdrifter
