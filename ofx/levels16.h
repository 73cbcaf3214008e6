// The 16-bit conversions between a host's levels (full at 65535) and the
// module's (full at 32768) in integer arithmetic that the compiler can run
// on many pixels at once: exactly the command's rounding in double
// precision, floor(v * 32768 / 65535 + 0.5) and floor(min(h, 32768) * 65535
// / 32768 + 0.5), for every value (a test compares all of them).
#pragma once

#include <cstdint>

namespace prismdrifter_ofx {

inline std::uint16_t ModuleLevel(std::uint16_t hostValue) {
  // (2 v 32768 + 65535) / (2 65535): the half added before the division.
  return static_cast<std::uint16_t>((std::uint32_t{hostValue} * 65536u + 65535u) / 131070u);
}

inline std::uint16_t HostLevel(std::uint16_t moduleValue) {
  if (moduleValue >= 32768) return 65535;
  return static_cast<std::uint16_t>((std::uint32_t{moduleValue} * 131070u + 32768u) >> 16);
}

}  // namespace prismdrifter_ofx
