#include "host_runtime/module_location.h"

#include "platform_module.h"

namespace host_runtime {

std::string FindEffectModule(const std::string& ownFile,
                             std::initializer_list<const char*> folders) {
  const size_t slash = ownFile.find_last_of(kPathSeparators);
  const std::string own = slash == std::string::npos ? "./" : ownFile.substr(0, slash + 1);
  std::string first;
  for (const char* folder : folders) {
    const std::string candidate = own + folder + kEffectModuleFileName;
    if (IsReadableFile(candidate)) return candidate;
    if (first.empty()) first = candidate;
  }
  return first.empty() ? own + kEffectModuleFileName : first;
}

std::string RunningExecutable() { return ExecutableFile(); }

std::string FileHolding(const void* address) { return FileOfAddress(address); }

}  // namespace host_runtime
