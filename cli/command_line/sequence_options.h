// The options of `render` that make it render a range of frames: which
// frames, at what rate, keyed parameters from a file, and resuming.
#pragma once

#include <optional>
#include <string>

#include "host/effect_api.h"

namespace CLI {
class App;
}

namespace prismdrifter {

// Frames first, first + step, ... up to last (inclusive).
struct FrameRange {
  A_long first = 0;
  A_long last = 0;
  A_long step = 1;
  A_long Count() const { return (last - first) / step + 1; }
};

// Frames per second as timeScale / timeStep: frame n is at n * timeStep / timeScale s.
struct FrameRate {
  A_u_long timeScale = 24;
  A_long timeStep = 1;
};

struct SequenceOptions {
  std::optional<FrameRange> frames;  // none: one still, as without these options
  FrameRate rate;
  std::optional<std::string> paramsFile;  // JSON: constants and keys per parameter
  bool skipExisting = false;
  std::optional<std::string> rateNote;  // a decimal --fps near video's N x 1000/1001
};

// The option texts as CLI11 collects them.
struct SequenceOptionTexts {
  std::string frames, fps, paramsFile;
  bool skipExisting = false;
};

void AddSequenceOptions(CLI::App& render, SequenceOptionTexts& texts);

// Throws UsageError with a one-line message for malformed values.
SequenceOptions ReadSequenceOptions(const CLI::App& render, const SequenceOptionTexts& texts);

// "N", "A-B" or "A-B:STEP": whole numbers 0 <= A <= B, STEP >= 1.
FrameRange ParseFrames(const std::string& text);
// "N" or "N/D": whole numbers above 0.
FrameRate ParseFrameRate(const std::string& text);
// For a decimal --fps `text` read as `rate` near video's N x 1000/1001 rates,
// which a decimal such as 29.97 only comes near: the note that says so.
std::optional<std::string> FrameRateNote(const std::string& text, const FrameRate& rate);

}  // namespace prismdrifter
