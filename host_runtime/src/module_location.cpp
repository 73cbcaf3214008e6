#include "host_runtime/module_location.h"

#include "host_runtime/host.h"
#include "platform_module.h"

namespace host_runtime {

std::vector<std::string> EffectModuleCandidates(const std::string& ownFile,
                                                std::initializer_list<const char*> folders) {
  const size_t slash = ownFile.find_last_of(kPathSeparators);
  const std::string own = slash == std::string::npos ? "./" : ownFile.substr(0, slash + 1);
  std::vector<std::string> candidates;
  for (const char* folder : folders) candidates.push_back(own + folder + kEffectModuleFileName);
  if (candidates.empty()) candidates.push_back(own + kEffectModuleFileName);
  return candidates;
}

std::string FirstReadableModule(const std::vector<std::string>& candidates) {
  for (const std::string& candidate : candidates) {
    if (IsReadableFile(candidate)) return candidate;
  }
  return candidates.empty() ? std::string() : candidates.front();
}

std::string FindEffectModule(const std::string& ownFile,
                             std::initializer_list<const char*> folders) {
  return FirstReadableModule(EffectModuleCandidates(ownFile, folders));
}

std::string RequireEffectModule(const std::string& ownFile,
                                std::initializer_list<const char*> folders) {
  const std::vector<std::string> candidates = EffectModuleCandidates(ownFile, folders);
  const std::string missing = MissingEffectModuleText(candidates);
  if (!missing.empty()) throw LoadError(missing);
  return FirstReadableModule(candidates);
}

std::string MissingEffectModuleText(const std::vector<std::string>& candidates) {
  std::string text = "found no effect module: looked for ";
  for (size_t i = 0; i < candidates.size(); ++i) {
    if (IsReadableFile(candidates[i])) return "";
    text += (i == 0 ? "" : i + 1 == candidates.size() ? " and " : ", ") + candidates[i];
  }
  return text;
}

std::string RunningExecutable() { return ExecutableFile(); }

std::string FileHolding(const void* address) { return FileOfAddress(address); }

}  // namespace host_runtime
