// The filter's frei0r parameters: which effect parameter each one sets, and
// how a host's number or text becomes that parameter's value.
//
// frei0r hosts pass plain doubles without range checks, and editors build
// 0..1 sliders for them, so every number is a fraction mapped linearly onto
// the effect's units and the result clamped to what the effect accepts.
#pragma once

#include <array>

#include "shell/param_table.h"
#include "standin/host.h"

namespace prismdrifter_frei0r {

enum class ControlKind {
  kSlider,   // effect value = offset + x * span, clamped to the declared valid range
  kAngle,    // degrees = x * 360, stored as 16.16 fixed point, clamped to its range
  kAnchorX,  // render pixels = x * frame width, as 16.16 fixed point
  kAnchorY,  // render pixels = x * frame height
  kPopup,    // an item's text (any case) or its number
};

struct Control {
  const char* name;         // as users know it from the effect
  int frei0rType;           // F0R_PARAM_DOUBLE or F0R_PARAM_STRING
  const char* explanation;  // what the host shows beside it
  ParamIndex effectParam;
  ControlKind kind;
  double offset;            // sliders only
  double span;              // sliders only
  double dephault;          // the fraction that gives the effect's default; a popup's item number
  const char* const* items;  // popups: the item texts, in order
  int itemCount;
};

constexpr int kControlCount = 12;
const std::array<Control, kControlCount>& Controls();

// What a host has set, in the host's units: fractions for numbers, the
// 1-based item number for popups. Starts at the effect's defaults.
struct ControlValues {
  std::array<double, kControlCount> values;
};
ControlValues DefaultControlValues();

// A number for control `index`. NaN names no value and gives the default,
// so a frame never depends on what an earlier frame set; infinities and huge
// numbers are kept and end at the clamp.
void SetNumber(ControlValues& controls, int index, double number);
// A popup's text: an item's text in any case, or its number ("2"). Anything
// else, and a null text, gives the default item.
void SetChoice(ControlValues& controls, int index, const char* text);
// The text of a popup's current item.
const char* ChoiceText(const ControlValues& controls, int index);

// Writes the controls into the stored values of one frame (index 0 the
// layer, then the effect's parameters at their defaults as declared).
void ApplyControls(const ControlValues& controls, A_long width, A_long height,
                   standin::ParamValues& params);

}  // namespace prismdrifter_frei0r
