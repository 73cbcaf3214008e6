#include "module_location.h"

#include <dlfcn.h>
#include <unistd.h>

namespace prismdrifter_frei0r {
namespace {

const char kModuleFileName[] = "QZ_Prismdrifter.so";

// The folder of the file this code was loaded from, with a trailing slash.
std::string OwnFolder() {
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void*>(&EffectModulePath), &info) || !info.dli_fname) return "./";
  std::string file = info.dli_fname;
  const size_t slash = file.rfind('/');
  return slash == std::string::npos ? "./" : file.substr(0, slash + 1);
}

}  // namespace

std::string EffectModulePath() {
  const std::string folder = OwnFolder();
  const std::string beside = folder + kModuleFileName;
  if (access(beside.c_str(), R_OK) == 0) return beside;
  const std::string above = folder + "../" + kModuleFileName;
  if (access(above.c_str(), R_OK) == 0) return above;
  // Installed: lib/frei0r-1/prismdrifter.so and lib/prismdrifter/QZ_Prismdrifter.so.
  const std::string installed = folder + "../prismdrifter/" + kModuleFileName;
  if (access(installed.c_str(), R_OK) == 0) return installed;
  return beside;
}

}  // namespace prismdrifter_frei0r
