/*
 * Works out the effect module's path from the file this extension was loaded from, as the dynamic
 * linker reports it.
 */
#include "module_location.h"

#include <dlfcn.h>
#include <unistd.h>

namespace prismdrifter_python {
namespace {

const char kModuleFileName[] = "QZ_Prismdrifter.so";
const char kInstalledModuleFolder[] = "../../prismdrifter/";

}  // namespace

std::string EffectModulePath() {
  Dl_info info{};
  // dladdr returns 0 when it cannot match the address to a loaded file; the bare file name is then
  // the answer.
  if (dladdr(reinterpret_cast<void*>(&EffectModulePath), &info) == 0 || !info.dli_fname) {
    return kModuleFileName;
  }
  const std::string self = info.dli_fname;
  const size_t slash = self.rfind('/');
  // Keeps the trailing slash, so that names can be appended directly: /a/b/x.so gives /a/b/.
  const std::string folder = slash == std::string::npos ? "./" : self.substr(0, slash + 1);
  const std::string beside = folder + kModuleFileName;
  // Tests that the file exists, not that it can be loaded.
  if (access(beside.c_str(), F_OK) == 0) return beside;
  const std::string installed = folder + kInstalledModuleFolder + kModuleFileName;
  if (access(installed.c_str(), F_OK) == 0) return installed;
  return beside;
}

}  // namespace prismdrifter_python
