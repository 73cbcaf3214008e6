#include "controls.h"

#include <frei0r.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace prismdrifter_frei0r {
namespace {

const char* const kBlendItems[] = {"Add", "Negative Add"};
const char* const kTilingItems[] = {"Off", "Repeat", "Mirror", "Slide"};
// The module's default items (1-based), so that an untouched filter renders
// as the effect does with its defaults.
constexpr int kBlendAddItem = 1;
constexpr int kTilingMirrorItem = 3;

constexpr double kFixedOne = 65536.0;

Control Slider(const char* name, const char* explanation, const char* param, double offset,
               double span, double dephault) {
  return {name, F0R_PARAM_DOUBLE, explanation, param, ControlKind::kSlider, offset,
          span, dephault,         nullptr,     0};
}

Control Number(const char* name, const char* explanation, const char* param, ControlKind kind,
               double dephault) {
  return {name, F0R_PARAM_DOUBLE, explanation, param, kind, 0.0, 0.0, dephault, nullptr, 0};
}

template <int N>
Control Popup(const char* name, const char* explanation, const char* param,
              const char* const (&items)[N], int dephault) {
  return {name,
          F0R_PARAM_STRING,
          explanation,
          param,
          ControlKind::kPopup,
          0.0,
          0.0,
          static_cast<double>(dephault),
          items,
          N};
}

// 16.16 fixed point of a product already scaled by 65536: rounded to the
// nearest, the ends of the field's range where it does not fit.
PF_Fixed FixedFromScaled(double scaled, PF_Fixed low, PF_Fixed high) {
  const double clamped = std::clamp(scaled, static_cast<double>(low), static_cast<double>(high));
  return static_cast<PF_Fixed>(std::llround(clamped));
}

bool SameTextIgnoringCase(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b) {
    char x = *a >= 'A' && *a <= 'Z' ? static_cast<char>(*a - 'A' + 'a') : *a;
    char y = *b >= 'A' && *b <= 'Z' ? static_cast<char>(*b - 'A' + 'a') : *b;
    if (x != y) return false;
  }
  return *a == *b;
}

// "1" to "N" in plain decimal digits, or 0.
int ItemNumber(const char* text, int itemCount) {
  if (!*text || std::strlen(text) > 3) return 0;
  int number = 0;
  for (const char* c = text; *c; ++c) {
    if (*c < '0' || *c > '9') return 0;
    number = number * 10 + (*c - '0');
  }
  return number >= 1 && number <= itemCount ? number : 0;
}

PF_ParamType TypeOf(ControlKind kind) {
  switch (kind) {
    case ControlKind::kSlider:
      return PF_Param_FLOAT_SLIDER;
    case ControlKind::kAngle:
      return PF_Param_ANGLE;
    case ControlKind::kAnchorX:
    case ControlKind::kAnchorY:
      return PF_Param_POINT;
    case ControlKind::kPopup:
    case ControlKind::kHost:
      break;
  }
  return PF_Param_POPUP;
}

}  // namespace

const std::array<Control, kControlCount>& Controls() {
  // clang-format off
  static const std::array<Control, kControlCount> controls = {
      Number("Anchor X", "Anchor across the frame: 0 left edge, 1 right edge", "Anchor",
             ControlKind::kAnchorX, 0.5),
      Number("Anchor Y", "Anchor down the frame: 0 top edge, 1 bottom edge", "Anchor",
             ControlKind::kAnchorY, 0.5),
      Slider("Distance", "How far the channels move apart: 0..1 is 0..500 pixels",
             "Distance", 0.0, 500.0, 0.2),
      Number("Direction", "Direction of the move: 0..1 is one turn, 0..360 degrees",
             "Direction", ControlKind::kAngle, 0.25),
      Slider("Scale", "Scale of the channels: 0..1 is 0..200 %", "Scale", 0.0, 200.0, 0.5),
      Number("Rotation", "Turn of the channels: 0..1 is one turn, 0..360 degrees", "Rotation",
             ControlKind::kAngle, 0.0),
      Slider("Weight Red", "Share of the transform for red: 0..1 is -200..200 %",
             "Weight Red", -200.0, 400.0, 0.75),
      Slider("Weight Green", "Share of the transform for green: 0..1 is -200..200 %",
             "Weight Green", -200.0, 400.0, 0.5),
      Slider("Weight Blue", "Share of the transform for blue: 0..1 is -200..200 %",
             "Weight Blue", -200.0, 400.0, 0.25),
      Number("Hue Shift", "Turn of the colour axes: 0..1 is one turn, 0..360 degrees",
             "Hue Shift", ControlKind::kAngle, 0.0),
      Popup("Blend Method", "Add or Negative Add", "Blend Method", kBlendItems, kBlendAddItem),
      Popup("Tiling", "Off, Repeat, Mirror or Slide", "Tiling", kTilingItems, kTilingMirrorItem),
      Number("Reference Width", "Width in pixels that Distance is meant for (the project's); "
             "a narrower frame is a preview and renders scaled down. 0: the frame's own",
             nullptr, ControlKind::kHost, 0.0),
      Number("threads", "Set by MLT when it slices frames (the filter's threads property): "
             "this effect cannot render slices; leave it unset", nullptr, ControlKind::kHost,
             -1.0),
  };
  // clang-format on
  return controls;
}

ControlValues DefaultControlValues() {
  ControlValues controls{};
  for (int i = 0; i < kControlCount; ++i) controls.values[i] = Controls()[i].dephault;
  return controls;
}

double ReferenceWidth(const ControlValues& controls) {
  const double width = controls.values[kReferenceWidthControl];
  // Below one pixel (and so every value GStreamer can set) means none.
  return width >= 1.0 ? std::min(width, 65536.0) : 0.0;
}

bool HostSlices(const ControlValues& controls) {
  return controls.values[kSliceThreadsControl] >= 0.0;
}

void SetNumber(ControlValues& controls, int index, double number) {
  const Control& control = Controls()[index];
  controls.values[index] = std::isnan(number) ? control.dephault : number;
}

void SetChoice(ControlValues& controls, int index, const char* text) {
  const Control& control = Controls()[index];
  int chosen = 0;
  if (text) {
    for (int item = 0; item < control.itemCount && chosen == 0; ++item) {
      if (SameTextIgnoringCase(text, control.items[item])) chosen = item + 1;
    }
    if (chosen == 0) chosen = ItemNumber(text, control.itemCount);
  }
  controls.values[index] = chosen != 0 ? chosen : control.dephault;
}

const char* ChoiceText(const ControlValues& controls, int index) {
  const Control& control = Controls()[index];
  return control.items[static_cast<int>(controls.values[index]) - 1];
}

bool FindControlTargets(const std::vector<host_runtime::AddedParam>& declared, ControlTargets& targets,
                        std::string& missing) {
  for (int i = 0; i < kControlCount; ++i) {
    const Control& control = Controls()[i];
    targets[i] = 0;
    if (control.kind == ControlKind::kHost) continue;
    for (size_t p = 0; p < declared.size() && targets[i] == 0; ++p) {
      const PF_ParamDef& def = declared[p].def;
      const bool named = std::strncmp(def.name, control.effectParam, sizeof(def.name)) == 0;
      if (named && def.param_type == TypeOf(control.kind)) {
        targets[i] = static_cast<int>(p) + 1;  // index 0 is the layer
      }
    }
    if (targets[i] == 0) {
      missing = control.effectParam;
      return false;
    }
  }
  return true;
}

void ApplyControls(const ControlValues& controls, const ControlTargets& targets, A_long width,
                   A_long height, host_runtime::ParamValues& params) {
  constexpr PF_Fixed kLowest = std::numeric_limits<PF_Fixed>::min();
  constexpr PF_Fixed kHighest = std::numeric_limits<PF_Fixed>::max();
  for (int i = 0; i < kControlCount; ++i) {
    const Control& control = Controls()[i];
    const double x = controls.values[i];
    if (targets[i] <= 0 || static_cast<size_t>(targets[i]) >= params.size()) continue;
    PF_ParamDef& param = params[targets[i]];
    switch (control.kind) {
      case ControlKind::kSlider: {
        PF_FloatSliderDef& slider = param.u.fs_d;
        slider.value =
            std::clamp(control.offset + x * control.span, static_cast<double>(slider.valid_min),
                       static_cast<double>(slider.valid_max));
        break;
      }
      case ControlKind::kAngle: {
        PF_AngleDef& angle = param.u.ad;
        const bool ranged = angle.valid_min < angle.valid_max;
        const double degrees = x * 360.0;
        angle.value = FixedFromScaled(degrees * kFixedOne, ranged ? angle.valid_min : kLowest,
                                      ranged ? angle.valid_max : kHighest);
        break;
      }
      case ControlKind::kAnchorX:
        param.u.td.x_value = FixedFromScaled(x * width * kFixedOne, kLowest, kHighest);
        break;
      case ControlKind::kAnchorY:
        param.u.td.y_value = FixedFromScaled(x * height * kFixedOne, kLowest, kHighest);
        break;
      case ControlKind::kPopup:
        param.u.pd.value = static_cast<A_long>(x);
        break;
      case ControlKind::kHost:
        break;
    }
  }
}

}  // namespace prismdrifter_frei0r
