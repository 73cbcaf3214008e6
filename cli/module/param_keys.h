// Parameter settings of a frame range: constants or keys at frames, from
// `--set NAME=VALUE@FRAME,...` and from a JSON parameter file, turned into the
// host's stored values and keys for one frame.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "command_line/command_line.h"
#include "host_runtime/host.h"

namespace prismdrifter {

struct ParamSetting {
  std::string name;    // as typed; matched in any case
  std::string origin;  // where it came from, for messages ("--set Distance=0@1,40@24")
  std::optional<std::string> constant;
  std::vector<std::pair<A_long, std::string>> keys;  // frame and value text, frames ascending
};

// Whether an assignment's value holds keys (an '@').
bool HasKeys(const ParamAssignment& assignment);

// "VALUE" or "VALUE@FRAME,VALUE@FRAME,...". A point's value keeps its comma:
// "Anchor=10,20@1,30,40@24". Throws UsageError for a malformed list or two
// keys at one frame.
ParamSetting SettingOf(const ParamAssignment& assignment);

// A JSON object whose members name parameters; each value is a number, a text
// (a popup item), [X, Y] (a point), or an object of frame numbers to such
// values, the keys: {"Distance": {"1": 0, "24": 40}, "Tiling": "Repeat"}.
// Throws UsageError naming the file for anything else.
std::vector<ParamSetting> ReadParamsFile(const std::string& path);

struct FrameParams {
  host_runtime::ParamValues values;  // defaults with the constants stored
  host_runtime::ParamKeys keys;      // keys at frame * timeStep / timeScale
};

// Applies the settings in order (a later one replaces an earlier one for the
// same parameter) to the defaults of `frame`. Throws UsageError naming the
// setting for an unknown parameter or a value it does not take.
FrameParams ResolveParams(host_runtime::Host& host, const std::vector<ParamSetting>& settings,
                          const host_runtime::Frame& frame, const FrameRate& rate);

}  // namespace prismdrifter
