/*
 * Registers the frame range options of `render` and converts their texts into SequenceOptions;
 * `preview` uses the frame and rate converters too. The parser writes into SequenceOptionTexts,
 * which must therefore outlive the parse. ReadSequenceOptions runs afterwards and also checks the
 * range against the rate, which neither converter can do alone.
 */
#include "command_line/sequence_options.h"

#include <CLI/CLI.hpp>
#include <climits>

#include "common/errors.h"
#include "common/number_text.h"

namespace prismdrifter {
namespace {

const char kFramesForm[] =
    "--frames takes N, A-B or A-B:STEP with whole numbers 0 <= A <= B and STEP >= 1";
const char kRateForm[] = "--fps takes N or N/D (30000/1001) with whole numbers above 0";

}  // namespace

// Cuts the step off at the first colon, then splits the rest at the first dash. 1-10:3 gives step
// 3, first 1 and last 10, hence frames 1, 4, 7 and 10. A lone N becomes a range from N to N with
// step 1.
FrameRange ParseFrames(const std::string& text) {
  auto refuse = [&text]() { return UsageError(std::string(kFramesForm) + ", not '" + text + "'"); };
  std::string_view rest = text;
  FrameRange range;
  const size_t colon = rest.find(':');
  if (colon != std::string_view::npos) {
    std::optional<A_long> step = ReadFrameNumber(rest.substr(colon + 1));
    if (!step || *step < 1) throw refuse();
    range.step = *step;
    rest = rest.substr(0, colon);
  }
  const size_t dash = rest.find('-');
  std::optional<A_long> first = ReadFrameNumber(rest.substr(0, dash));
  std::optional<A_long> last =
      dash == std::string_view::npos ? first : ReadFrameNumber(rest.substr(dash + 1));
  if (!first || !last || *last < *first) throw refuse();
  range.first = *first;
  range.last = *last;
  return range;
}

// 30000/1001 gives timeScale 30000 and timeStep 1001; a plain 24 gets step 1. A text with more
// than two parts leaves `scale` empty and so ends in the same error as a bad number.
FrameRate ParseFrameRate(const std::string& text) {
  std::vector<std::string_view> parts = SplitAt(text, '/');
  std::optional<int64_t> scale = parts.size() <= 2 ? ReadWholeNumber(parts[0]) : std::nullopt;
  std::optional<int64_t> step = parts.size() == 2 ? ReadWholeNumber(parts[1]) : 1;
  if (!scale || !step || *scale < 1 || *step < 1 || *scale > INT32_MAX || *step > INT32_MAX) {
    throw UsageError(std::string(kRateForm) + ", not '" + text + "'");
  }
  return FrameRate{static_cast<A_u_long>(*scale), static_cast<A_long>(*step)};
}

void AddSequenceOptions(CLI::App& render, SequenceOptionTexts& texts) {
  render.add_option("--frames", texts.frames,
                    "Render frames N, A-B or A-B:STEP; %d or %04d in INPUT and OUTPUT "
                    "stand for the frame number");
  render.add_option("--fps", texts.fps, "Frames per second, N or N/D (default 24)");
  render.add_option(
      "--params", texts.paramsFile,
      "JSON file of parameter values and keys ({\"Distance\": {\"1\": 0, \"24\": 40}})");
  render.add_flag("--skip-existing", texts.skipExisting,
                  "Leave out frames whose output file exists (resume a run)");
}

SequenceOptions ReadSequenceOptions(const CLI::App& render, const SequenceOptionTexts& texts) {
  SequenceOptions options;
  if (render.get_option("--frames")->count() > 0) options.frames = ParseFrames(texts.frames);
  if (render.get_option("--fps")->count() > 0) options.rate = ParseFrameRate(texts.fps);
  if (render.get_option("--params")->count() > 0) options.paramsFile = texts.paramsFile;
  options.skipExisting = texts.skipExisting;
  if (options.frames) {
    // Every frame's time, frame * step, is a host time value.
    const int64_t lastTime = static_cast<int64_t>(options.frames->last) * options.rate.timeStep;
    if (lastTime > INT32_MAX) {
      throw UsageError("--frames " + texts.frames + " at --fps " +
                       std::to_string(options.rate.timeScale) + "/" +
                       std::to_string(options.rate.timeStep) +
                       ": the last frame's time does not fit the host's 32-bit time; the last "
                       "frame may be at most " +
                       std::to_string(INT32_MAX / options.rate.timeStep));
    }
  }
  return options;
}

}  // namespace prismdrifter
