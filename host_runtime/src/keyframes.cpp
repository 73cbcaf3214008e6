// Values of animated parameters at a host time.
#include "host_runtime/keyframes.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>

namespace host_runtime {
namespace {

// Differences of cross products of 32-bit times and scales need 65 bits, and
// the fraction's terms 97; a 128-bit integer keeps them exact.
__extension__ typedef __int128 Wide;

Wide Magnitude(Wide v) { return v < 0 ? -v : v; }

Wide GreatestCommonDivisor(Wide a, Wide b) {
  a = Magnitude(a);
  b = Magnitude(b);
  while (b != 0) {
    const Wide rest = a % b;
    a = b;
    b = rest;
  }
  return a;
}

// (time - from) / (to - from), with from < to; exact until the one division
// whenever the reduced terms fit a double's 53 bits, as they do for any real
// frame rate and shot length.
double Fraction(HostTime time, HostTime from, HostTime to) {
  const Wide numerator = (Wide(time.value) * from.scale - Wide(from.value) * time.scale) * to.scale;
  const Wide denominator = (Wide(to.value) * from.scale - Wide(from.value) * to.scale) * time.scale;
  const Wide divisor = GreatestCommonDivisor(numerator, denominator);
  return static_cast<double>(numerator / divisor) / static_cast<double>(denominator / divisor);
}

double Between(double from, double to, double u) { return from + (to - from) * u; }

// Between two 16.16 values; the result lies between them, so it fits.
PF_Fixed BetweenFixed(PF_Fixed from, PF_Fixed to, double u) {
  return static_cast<PF_Fixed>(std::llround(Between(from, to, u)));
}

void CopyValue(PF_ParamDef& target, const PF_ParamDef& key) {
  switch (target.param_type) {
    case PF_Param_FLOAT_SLIDER:
      target.u.fs_d.value = key.u.fs_d.value;
      break;
    case PF_Param_ANGLE:
      target.u.ad.value = key.u.ad.value;
      break;
    case PF_Param_POPUP:
      target.u.pd.value = key.u.pd.value;
      break;
    case PF_Param_POINT:
      target.u.td.x_value = key.u.td.x_value;
      target.u.td.y_value = key.u.td.y_value;
      break;
    default:
      std::memcpy(&target.u, &key.u, sizeof target.u);
      break;
  }
}

void Interpolate(PF_ParamDef& target, const PF_ParamDef& from, const PF_ParamDef& to, double u) {
  switch (target.param_type) {
    case PF_Param_FLOAT_SLIDER:
      target.u.fs_d.value = Between(from.u.fs_d.value, to.u.fs_d.value, u);
      break;
    case PF_Param_ANGLE:
      target.u.ad.value = BetweenFixed(from.u.ad.value, to.u.ad.value, u);
      break;
    case PF_Param_POINT:
      target.u.td.x_value = BetweenFixed(from.u.td.x_value, to.u.td.x_value, u);
      target.u.td.y_value = BetweenFixed(from.u.td.y_value, to.u.td.y_value, u);
      break;
    default:
      CopyValue(target, from);
      break;
  }
}

}  // namespace

int CompareTimes(HostTime a, HostTime b) {
  // |value| <= 2^31 and scale < 2^32: each product fits 63 bits.
  const int64_t left = static_cast<int64_t>(a.value) * b.scale;
  const int64_t right = static_cast<int64_t>(b.value) * a.scale;
  return left < right ? -1 : (left > right ? 1 : 0);
}

void CheckKeys(const ParamKeys& keys) {
  for (const auto& [index, list] : keys) {
    for (size_t i = 0; i < list.size(); ++i) {
      if (list[i].time.scale == 0) {
        throw std::invalid_argument("parameter " + std::to_string(index) +
                                    ": a key has time scale 0");
      }
      if (i > 0 && CompareTimes(list[i - 1].time, list[i].time) >= 0) {
        throw std::invalid_argument("parameter " + std::to_string(index) +
                                    ": keys are not in strictly ascending time");
      }
    }
  }
}

PF_ParamDef ValueAt(const PF_ParamDef& stored, const std::vector<ParamKey>& keys, HostTime time) {
  if (time.scale == 0) throw std::invalid_argument("a time scale of 0");
  PF_ParamDef value;
  std::memcpy(&value, &stored, sizeof value);
  if (keys.empty()) return value;
  if (CompareTimes(time, keys.front().time) <= 0) {
    CopyValue(value, keys.front().def);
    return value;
  }
  for (size_t i = 1; i < keys.size(); ++i) {
    const int order = CompareTimes(time, keys[i].time);
    if (order == 0) {
      CopyValue(value, keys[i].def);
      return value;
    }
    if (order < 0) {
      Interpolate(value, keys[i - 1].def, keys[i].def,
                  Fraction(time, keys[i - 1].time, keys[i].time));
      return value;
    }
  }
  CopyValue(value, keys.back().def);
  return value;
}

std::vector<PF_ParamDef> ValuesAt(const std::vector<PF_ParamDef>& stored, const ParamKeys& keys,
                                  HostTime time) {
  if (time.scale == 0) throw std::invalid_argument("a time scale of 0");
  std::vector<PF_ParamDef> values(stored.size());
  for (size_t i = 0; i < stored.size(); ++i) {
    const auto it = keys.find(static_cast<A_long>(i));
    if (it == keys.end()) {
      std::memcpy(&values[i], &stored[i], sizeof values[i]);
    } else {
      values[i] = ValueAt(stored[i], it->second, time);
    }
  }
  return values;
}

}  // namespace host_runtime
