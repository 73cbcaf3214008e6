// The filter's frei0r parameters: which effect parameter each one sets (by
// the name the module declares it under), and how a host's number or text
// becomes that parameter's value. They are made from the module's parameter
// table, so names, defaults, ranges and items are the module's own.
//
// frei0r hosts pass plain doubles without range checks, and editors build
// 0..1 sliders for them, so every number is a fraction mapped linearly onto
// the effect's units and the result clamped to what the effect accepts.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "host_runtime/host.h"

struct ParamDecl;

namespace prismdrifter_frei0r {

enum class ControlKind {
  kSlider,   // effect value = offset + x * span, clamped to the declared valid range
  kAngle,    // degrees = x * 360, stored as 16.16 fixed point, clamped to its range
  kAnchorX,  // render pixels = x * frame width, as 16.16 fixed point
  kAnchorY,  // render pixels = x * frame height
  kPopup,    // an item's text (any case) or its number
  kHost,     // tells the filter about its host; sets no effect parameter
};

struct Control {
  std::string name;         // as users know it from the effect
  std::string explanation;  // what the host shows beside it
  std::string effectParam;  // the parameter's name as the module declares it; "" for kHost
  ControlKind kind;
  // Sliders: x = 0 is `offset`, x = 1 is `offset + span` in the effect's
  // units; angles: one turn (0, 360); the anchor: the frame's side in
  // percent (0, 100).
  double offset;
  double span;
  double dephault;                 // the fraction that gives the effect's default; a popup's item
  std::vector<std::string> items;  // popups: the item texts, in order
  const ParamDecl* declared;       // the table's entry; null for kHost
};

// The fraction 0..1 onto a slider parameter: its slider's span, widened to
// take in zero, so that a parameter that starts at zero starts at 0.
double SliderOffset(const ParamDecl& decl);
double SliderSpan(const ParamDecl& decl);

constexpr int kControlCount = 14;
// The host controls, after the effect's, so that hosts that set parameters by
// position keep their meaning.
constexpr int kReferenceWidthControl = 12;
constexpr int kSliceThreadsControl = 13;
const std::array<Control, kControlCount>& Controls();

// Whether a control takes text (frei0r's string type) rather than a number.
inline bool TakesText(const Control& control) { return control.kind == ControlKind::kPopup; }

// What a host has set, in the host's units: fractions for numbers, the
// 1-based item number for popups. Starts at the effect's defaults.
struct ControlValues {
  std::array<double, kControlCount> values;
};
ControlValues DefaultControlValues();

// The width in pixels that the pixel quantities (Distance) are meant for, or
// 0 when they are in pixels of the frame the filter is given.
double ReferenceWidth(const ControlValues& controls);
// Whether the host said it hands this instance slices of a frame: MLT sets
// the filter's `threads` property, 0 or more, when it slices.
bool HostSlices(const ControlValues& controls);

// A number for control `index`. NaN names no value and gives the default,
// so a frame never depends on what an earlier frame set; infinities and huge
// numbers are kept and end at the clamp.
void SetNumber(ControlValues& controls, int index, double number);
// A popup's text: an item's text in any case, or its number ("2"). Anything
// else, and a null text, gives the default item.
void SetChoice(ControlValues& controls, int index, const char* text);
// The text of a popup's current item.
const char* ChoiceText(const ControlValues& controls, int index);

// Where each control's parameter stands in a frame's stored values, found in
// what the module declared, so that the filter never assumes the module's
// order.
using ControlTargets = std::array<int, kControlCount>;

// False, with the name of the first parameter not found (or not of the kind
// its control sets) in `missing`, when the module lacks one.
bool FindControlTargets(const std::vector<host_runtime::AddedParam>& declared,
                        ControlTargets& targets, std::string& missing);

// Writes the controls into the stored values of one frame (index 0 the
// layer, then the effect's parameters at their defaults as declared).
void ApplyControls(const ControlValues& controls, const ControlTargets& targets, A_long width,
                   A_long height, host_runtime::ParamValues& params);

}  // namespace prismdrifter_frei0r
