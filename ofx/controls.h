// The effect's parameters as OpenFX parameters: one control per parameter the
// module declares (read from the host runtime after its parameter setup, so
// the module stays the one source of names, ranges and defaults), and the
// way a host's value becomes the module's stored value.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "host_runtime/host.h"

namespace prismdrifter_ofx {

enum class ControlKind {
  kGroup,   // opens a group; the controls after it, up to its end, belong to it
  kPoint,   // Double2D in canonical coordinates
  kNumber,  // Double in the module's own units (pixels, percent)
  kAngle,   // Double angle in degrees
  kChoice,  // Choice: the module's 1-based item is the option's index + 1
};

struct Control {
  ControlKind kind = ControlKind::kNumber;
  std::string name;         // the OpenFX name projects store values under
  std::string label;        // the module's name
  std::string hint;         // the unit and what the control does
  std::string parent;       // the enclosing group's name, or empty
  size_t index = 0;         // its place in host_runtime::ParamValues (1 = first added)
  double dephault = 0;      // number, degrees, or the point's x as a fraction of the frame
  double dephaultY = 0;     // the point's y as a fraction of the frame, from the bottom
  double min = 0, max = 0;  // numbers and angles: what the module accepts
  double displayMin = 0, displayMax = 0;
  int digits = 0;
  std::vector<std::string> options;  // choices
};

// The controls for the module's parameters, in the module's order; group
// ends close their group and yield no control.
std::vector<Control> ControlsOf(const std::vector<host_runtime::AddedParam>& params);

// The OpenFX name for a module parameter name: "Weight Red" -> "weightRed".
std::string ControlName(const std::string& label);

// Where the layer lies on the canonical plane and how a render scales it, to
// place a point.
struct PointFrame {
  double left = 0;  // the layer's left edge, canonical
  double top = 0;   // its top edge, canonical (the largest y)
  double pixelAspect = 1;
  PF_RationalScale scaleX{1, 1};
  PF_RationalScale scaleY{1, 1};
};

// A host's value of one control: x (and y for a point), or the option index.
struct ControlValue {
  double x = 0;
  double y = 0;
  int option = 0;
};

// Writes `value` into `target` the way the module reads it. Returns an empty
// string, or one line naming the control, the value and what is allowed.
std::string StoreControl(const Control& control, const ControlValue& value, const PointFrame& frame,
                         PF_ParamDef& target);

}  // namespace prismdrifter_ofx
