/*
 * Declares the frame-range options on the render command and turns their texts into checked
 * values. AddSequenceOptions must run before the parse, which fills the SequenceOptionTexts, and
 * ReadSequenceOptions after it. The latter calls ParseFrames and ParseFrameRate, and then checks
 * the two results against each other, since the last frame's time depends on both. Malformed text
 * ends in a UsageError that quotes it.
 */
#include "command_line/sequence_options.h"

#include <CLI/CLI.hpp>
#include <climits>
#include <cmath>
#include <numeric>
#include <optional>
#include <string_view>
#include <utility>

#include "common/errors.h"
#include "common/number_text.h"

namespace prismdrifter {
namespace {

const char kFramesForm[] =
    "--frames takes N, A-B or A-B:STEP with whole numbers 0 <= A <= B and STEP >= 1";
const char kRateForm[] =
    "--fps takes N, N/D (30000/1001) or a decimal N.F (25.5) above 0, with whole numbers up to "
    "2147483647";

// A decimal "N.F" (up to nine places) as its exact fraction in lowest terms:
// 29.97 is 2997/100.
std::optional<std::pair<int64_t, int64_t>> ExactDecimal(std::string_view text) {
  const size_t dot = text.find('.');
  // Both sides of the dot need a digit, so ".5" and "5." are not decimals here. A whole number
  // such as "24" also gives none, and ParseFrameRate then reads it another way.
  if (dot == std::string_view::npos || dot == 0 || dot + 1 == text.size() ||
      text.size() - dot - 1 > 9 || dot > 10) {
    return std::nullopt;
  }
  int64_t numerator = 0, denominator = 1;
  for (size_t i = 0; i < text.size(); ++i) {
    if (i == dot) continue;
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    numerator = numerator * 10 + (text[i] - '0');  // at most 19 digits of which 10 whole
    if (i > dot) denominator *= 10;
  }
  // 25.50 is read as 2550/100 and reduced by 50 to 51/2. Zero becomes 0/1, which ParseFrameRate
  // refuses.
  const int64_t divisor = std::gcd(numerator, denominator);
  if (divisor == 0) return std::nullopt;
  return std::make_pair(numerator / divisor, denominator / divisor);
}

}  // namespace

std::optional<std::string> FrameRateNote(const std::string& text, const FrameRate& rate) {
  // Only a decimal can be mistaken for a video rate; a fraction such as 30000/1001 already states
  // it exactly.
  if (text.find('.') == std::string::npos) return std::nullopt;
  const int64_t scale = rate.timeScale, step = rate.timeStep;
  for (const int64_t k : {24, 30, 48, 60, 120}) {
    const double video = static_cast<double>(k) * 1000.0 / 1001.0;
    // 29.97 lies about 0.00003 from 30000/1001 and gets the note, while 24.0 lies 0.024 from
    // 24000/1001 and does not. The division relies on the step of at least 1 that ParseFrameRate
    // guarantees.
    if (std::fabs(static_cast<double>(scale) / static_cast<double>(step) - video) < 0.01) {
      return "--fps " + text + " is taken as exactly " + std::to_string(scale) + "/" +
             std::to_string(step) + " frames per second; video's " + text + " is " +
             std::to_string(k * 1000) + "/1001, which differs";
    }
  }
  return std::nullopt;
}

FrameRange ParseFrames(const std::string& text) {
  auto refuse = [&text]() { return UsageError(std::string(kFramesForm) + ", not '" + text + "'"); };
  std::string_view rest = text;
  FrameRange range;
  // The step is cut off first so that the rest is only N or A-B: "1-10:4" leaves "1-10" and step
  // 4. The last frame need not fall on a step; this range holds frames 1, 5 and 9.
  const size_t colon = rest.find(':');
  if (colon != std::string_view::npos) {
    std::optional<A_long> step = ReadFrameNumber(rest.substr(colon + 1));
    if (!step || *step < 1) throw refuse();
    range.step = *step;
    rest = rest.substr(0, colon);
  }
  const size_t dash = rest.find('-');
  // Without a dash, substr takes the whole text, and the single frame becomes both first and last.
  std::optional<A_long> first = ReadFrameNumber(rest.substr(0, dash));
  std::optional<A_long> last =
      dash == std::string_view::npos ? first : ReadFrameNumber(rest.substr(dash + 1));
  if (!first || !last || *last < *first) throw refuse();
  range.first = *first;
  range.last = *last;
  return range;
}

FrameRate ParseFrameRate(const std::string& text) {
  std::vector<std::string_view> parts = SplitAt(text, '/');
  int64_t scale = 0, step = 0;  // 0: not read
  if (const auto fraction = parts.size() == 1 ? ExactDecimal(text) : std::nullopt) {
    scale = fraction->first;
    step = fraction->second;
  } else if (parts.size() <= 2) {
    // Unreadable parts become 0, and three or more parts leave both values at 0, so the one range
    // check below refuses them all.
    scale = ReadWholeNumber(parts[0]).value_or(0);
    step = parts.size() == 2 ? ReadWholeNumber(parts[1]).value_or(0) : 1;
  }
  // The limits apply to the reduced fraction: 25.000000000 passes because it has become 25/1.
  if (scale < 1 || step < 1 || scale > INT32_MAX || step > INT32_MAX) {
    throw UsageError(std::string(kRateForm) + ", not '" + text + "'");
  }
  return FrameRate{static_cast<A_u_long>(scale), static_cast<A_long>(step)};
}

// CLI11 keeps references to the fields of `texts`, so the object must outlive the parse. The
// option names must match those ReadSequenceOptions looks up, because get_option throws for an
// unknown name.
void AddSequenceOptions(CLI::App& render, SequenceOptionTexts& texts) {
  render.add_option("--frames", texts.frames,
                    "Render frames N, A-B or A-B:STEP; %d or %04d in INPUT and OUTPUT "
                    "stand for the frame number");
  render.add_option("--fps", texts.fps,
                    "Frames per second, N, N/D or a decimal taken exactly (default 24)");
  render.add_option(
      "--params", texts.paramsFile,
      "JSON file of parameter values and keys ({\"Distance\": {\"1\": 0, \"24\": 40}})");
  render.add_flag("--skip-existing", texts.skipExisting,
                  "Leave out frames whose output file exists (resume a run)");
}

SequenceOptions ReadSequenceOptions(const CLI::App& render, const SequenceOptionTexts& texts) {
  SequenceOptions options;
  // count() tells an option that was given from one left out, which keeps the default of its
  // field.
  if (render.get_option("--frames")->count() > 0) options.frames = ParseFrames(texts.frames);
  if (render.get_option("--fps")->count() > 0) {
    options.rate = ParseFrameRate(texts.fps);
    options.rateNote = FrameRateNote(texts.fps, options.rate);
  }
  if (render.get_option("--params")->count() > 0) options.paramsFile = texts.paramsFile;
  options.skipExisting = texts.skipExisting;
  if (options.frames) {
    // Every frame's time, frame * step, is a host time value.
    const int64_t lastTime = static_cast<int64_t>(options.frames->last) * options.rate.timeStep;
    // The product is formed in 64 bits so that it can be compared before it would overflow. At
    // 30000/1001 the last frame may be 2145338, whose time is 2147483338; one more step of 1001
    // would pass 2147483647.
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
