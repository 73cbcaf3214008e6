// Animated parameters: keys at exact host times, and the value the host hands
// out at any time: linear between keys for sliders, angles and points, held
// for everything else, held before the first key and after the last.
#pragma once

#include <map>
#include <vector>

#include "host/effect_api.h"

namespace host_runtime {

// A time in the host's units: value / scale seconds (scale above 0).
struct HostTime {
  A_long value = 0;
  A_u_long scale = 1;
};

// At `time` the parameter holds the value field of `def` that its type reads:
// u.fs_d.value, u.ad.value, u.pd.value or u.td.x_value and y_value.
struct ParamKey {
  HostTime time;
  PF_ParamDef def;
};

// The keys of each animated parameter by index, in strictly ascending time.
using ParamKeys = std::map<A_long, std::vector<ParamKey>>;

// Throws std::invalid_argument for a time scale of 0 or keys out of order
// (two keys at one time included).
void CheckKeys(const ParamKeys& keys);

// Whether a is earlier than, equal to or later than b (-1, 0, 1), exactly.
int CompareTimes(HostTime a, HostTime b);

// `stored` as the host hands it out at `time` given its keys (none: `stored`).
// Between keys k0 and k1 the fraction u = (time - t0) / (t1 - t0) is taken
// exactly and rounded once to a double; then
//   float slider: v0 + (v1 - v0) * u
//   angle, point (each axis): llround(v0 + (v1 - v0) * u) in 16.16 units,
//     the plain numbers: 170° to -170° passes 0°, not 180°
//   any other type: k0's value, held
// At a key's time the value is that key's, exactly. Throws
// std::invalid_argument when time.scale is 0.
PF_ParamDef ValueAt(const PF_ParamDef& stored, const std::vector<ParamKey>& keys, HostTime time);

// Every stored value at `time`.
std::vector<PF_ParamDef> ValuesAt(const std::vector<PF_ParamDef>& stored, const ParamKeys& keys,
                                  HostTime time);

}  // namespace host_runtime
