/*
 * Builds the version lines for the command and the module, unpacking the module's version word
 * into readable fields. ModuleVersionLine needs a setup that still holds its host.
 */
#include "module/version_text.h"

namespace prismdrifter {

std::string CommandVersionLine() { return std::string("prismdrifter ") + PRISMDRIFTER_VERSION; }

std::string VersionWordText(A_u_long word) {
  // The fields of the host's PF_VERSION packing.
  const A_u_long major = ((word >> 26) & 0xF) << 3 | ((word >> 19) & 0x7);
  const A_u_long minor = (word >> 15) & 0xF;
  const A_u_long bug = (word >> 11) & 0xF;
  // Worked example: 596996 is 1 << 19, 2 << 15, 3 << 11, 2 << 9 and 4 added together, and prints
  // as "1.2.3 beta 4".
  const A_u_long stage = (word >> 9) & 0x3;
  const A_u_long build = word & 0x1FF;
  static const char* const kStages[] = {"develop", "alpha", "beta", "release"};
  std::string text =
      std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(bug);
  // Stage 3 is a release, whose build number is dropped. The two-bit mask keeps other stages
  // inside the table.
  if (stage == 3) return text;
  return text + " " + kStages[stage] + " " + std::to_string(build);
}

std::string ModuleVersionLine(const ModuleSetup& setup, const std::string& modulePath) {
  return setup.host->registration().name + " " + VersionWordText(setup.myVersion) + " (module " +
         modulePath + ")";
}

}  // namespace prismdrifter
