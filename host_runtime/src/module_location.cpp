#include "host_runtime/module_location.h"

#include <dlfcn.h>
#include <unistd.h>

#include <vector>

namespace host_runtime {
namespace {

const char kModuleFileName[] = "QZ_Prismdrifter.so";

}  // namespace

std::string FindEffectModule(const std::string& ownFile,
                             std::initializer_list<const char*> folders) {
  const size_t slash = ownFile.rfind('/');
  const std::string own = slash == std::string::npos ? "./" : ownFile.substr(0, slash + 1);
  std::string first;
  for (const char* folder : folders) {
    const std::string candidate = own + folder + kModuleFileName;
    if (access(candidate.c_str(), R_OK) == 0) return candidate;
    if (first.empty()) first = candidate;
  }
  return first.empty() ? own + kModuleFileName : first;
}

std::string RunningExecutable() {
  std::vector<char> buffer(4096);
  const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
  if (length <= 0 || static_cast<size_t>(length) >= buffer.size()) return "";
  return std::string(buffer.data(), static_cast<size_t>(length));
}

std::string FileHolding(const void* address) {
  Dl_info info{};
  if (dladdr(address, &info) == 0 || !info.dli_fname) return "";
  return info.dli_fname;
}

}  // namespace host_runtime
