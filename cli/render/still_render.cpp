#include "render/still_render.h"

#include <iostream>
#include <optional>

#include "common/errors.h"
#include "files/input_identity.h"
#include "files/leftover_partials.h"
#include "files/output_file.h"
#include "files/standard_streams.h"
#include "images/colour_spaces.h"
#include "images/image_file.h"
#include "images/image_limits.h"
#include "module/module_setup.h"
#include "module/param_keys.h"
#include "module/param_values.h"
#include "progress/phase_times.h"
#include "progress/progress_display.h"
#include "progress/render_stats.h"
#include "render/frame_making.h"
#include "render/frame_pattern.h"
#include "render/output_checks.h"

namespace prismdrifter {
namespace {

using host_runtime::World;

// Reads the input; a spooled standard input is named as such in messages.
std::vector<SourceImage> ReadNamed(const std::string& path, bool fromStdin,
                                   const RenderOptions& options) {
  if (!fromStdin) return ReadSources(path, options);
  try {
    return ReadSources(path, options);
  } catch (const UsageError& e) {
    std::string message = e.what();
    // A message may hold the path more than once, so the search goes on from the spot just
    // replaced; this relies on the name not containing the path.
    for (size_t at = message.find(path); at != std::string::npos; at = message.find(path, at)) {
      message.replace(at, path.size(), kStandardInputName);
    }
    throw UsageError(message);
  }
}

// The most of standard input spooled: an image file of --max-pixels pixels
// of four float samples, twice over for further channels and metadata, and
// a margin for a small limit's headers. A pipe that never ends stops there.
uint64_t StandardInputBytes(const RenderOptions& options) {
  constexpr uint64_t kBytesPerPixel = 2 * kBudgetedChannels * sizeof(float);
  constexpr uint64_t kMargin = uint64_t{16} << 20;
  return static_cast<uint64_t>(options.maxPixels) * kBytesPerPixel + kMargin;
}

// Builds a file name from the bare format, so that "png" is judged as an extension, and rewords
// the refusal to name the option the user typed.
void CheckStandardOutputFormat(const std::string& format) {
  try {
    CheckWritableFormat(std::string(kStandardOutputName) + "." + format);
  } catch (const UsageError&) {
    throw UsageError("--output-format " + format +
                     " names no image format this command writes (png, tif, exr, jpg, ...)");
  }
}

}  // namespace

int RunStill(const RenderOptions& options, const std::string& modulePath) {
  PhaseTimes times;
  ProgressDisplay progress(StderrIsTerminal() && !options.quiet);
  const bool fromStdin = options.input && *options.input == kStandardStream;
  const bool toStdout = options.output == kStandardStream;
  // A parameter file's constants; its keys need frames to be keyed over.
  std::vector<ParamSetting> fileSettings;
  if (options.sequence.paramsFile) {
    fileSettings = ReadParamsFile(*options.sequence.paramsFile);
    for (const ParamSetting& setting : fileSettings) {
      if (!setting.constant) {
        throw UsageError(setting.origin +
                         ": keys need --frames to say which frames to render (one still: "
                         "--frames N)");
      }
    }
  }
  // A still's names are taken as typed, but %04d in one can only mean frame
  // numbers, which the still would keep in its file name.
  const auto refusePattern = [](const std::string& named) {
    return UsageError(named +
                      " names a frame sequence; --frames says which frames to render (one "
                      "frame: --frames N)");
  };
  if (options.input && NamesFrameNumber(*options.input)) {
    throw refusePattern("input " + *options.input);
  }
  if (NamesFrameNumber(options.output)) throw refusePattern("-o " + options.output);
  // What the user can get wrong about the output is said before any work.
  std::optional<OutputFile> output;
  std::unique_ptr<SpooledFile> stdoutSpool;
  const std::string target =
      toStdout ? std::string(kStandardOutputName) + "." + *options.outputFormat : options.output;
  if (toStdout) {
    CheckStandardOutputFormat(*options.outputFormat);
    CheckOutputFormat(target, options.write);
    stdoutSpool = std::make_unique<SpooledFile>("stdout", *options.outputFormat);
  } else {
    const std::optional<std::string> input =
        fromStdin ? std::optional<std::string>("/dev/stdin") : options.input;
    RefuseOverwritingInput(input, options.output, options.force);
    RemoveLeftoverPartials({options.output});
    output.emplace(options.output, options.noClobber ? Existing::kKeep : Existing::kReplace);
    CheckOutputFormat(target, options.write);
  }
  const std::string writtenFile = toStdout ? stdoutSpool->path() : output->temporaryPath();

  std::optional<PhaseTimer> timer(times.load);
  ModuleSetup setup = SetUpModule(modulePath);
  host_runtime::Host& host = *setup.host;

  timer.emplace(times.read);
  progress.Phase("reading");
  std::unique_ptr<SpooledFile> stdinSpool;
  if (fromStdin && options.inputFormat) CheckReadableFormat("--input-format", *options.inputFormat);
  if (fromStdin) stdinSpool = SpoolStandardInput(options.inputFormat, StandardInputBytes(options));
  std::vector<SourceImage> sources;
  if (options.input) {
    const std::string inputPath = fromStdin ? stdinSpool->path() : *options.input;
    sources = ReadNamed(inputPath, fromStdin, options);
    CheckHoldsSubimages(target, sources.size(), fromStdin ? kStandardInputName : *options.input);
  } else {
    sources = ReadSources(std::nullopt, options);
  }
  stdinSpool.reset();

  // Every subimage goes through the same render with the same parameters.
  std::vector<std::unique_ptr<World>> images, lights;
  std::vector<FileDescription> descriptions;
  std::chrono::steady_clock::duration renderTime{};
  long long pixels = 0;
  for (SourceImage& source : sources) {
    LayerToRender prepared = PrepareLayer(std::move(source.world), options);
    const host_runtime::Frame& frame = prepared.frame;

    host_runtime::ParamValues values =
        fileSettings.empty()
            ? host.DefaultValues(frame)
            : ResolveParams(host, fileSettings, frame, options.sequence.rate).values;
    ApplyAssignments(host.AddedParams(), options.assignments, frame, values);

    timer.emplace(times.render);
    progress.Phase("rendering");
    host.settings.threads = options.threads;
    host.settings.progress = progress.Reporter();
    const auto renderStart = std::chrono::steady_clock::now();
    images.push_back(RenderLayer(host, frame, values, *prepared.layer, options));
    prepared.layer.reset();
    // The file's light at zero alpha goes through the same render on its own.
    if (source.light) {
      LayerToRender light = PrepareLayer(std::move(source.light), options);
      lights.push_back(RenderLayer(host, light.frame, values, *light.layer, options));
    } else {
      lights.push_back(nullptr);
    }
    renderTime += std::chrono::steady_clock::now() - renderStart;
    host.settings.progress = nullptr;
    pixels += static_cast<long long>(images.back()->width()) * images.back()->height();
    descriptions.push_back(OutputDescription(options, source.description));
  }

  timer.emplace(times.write);
  progress.Phase("writing");
  std::vector<OutputImage> outputs;
  for (size_t i = 0; i < images.size(); ++i) {
    outputs.push_back(
        OutputImage{images[i].get(), options.input ? &descriptions[i] : nullptr, lights[i].get()});
  }
  std::vector<std::string> notes;
  try {
    notes = WriteImages(outputs, writtenFile, target, options.write, &options.colour);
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
  if (options.stats || options.verbose) {
    // Every subimage has its own plan; the first one speaks for the file.
    const FileDescription* first = options.input ? &descriptions.front() : nullptr;
    const std::string report = ColourReportFor(options.colour, first, target);
    if (!report.empty()) std::cerr << "prismdrifter: " << report << "\n";
  }
  if (options.stats) {
    PrintRenderStats({renderTime, pixels, host.TakeIterationThreads(), ""}, std::cerr);
  }
  if (options.verbose) std::cerr << PhaseTimesText(times) << "\n";
  return kExitSuccess;
}

}  // namespace prismdrifter
