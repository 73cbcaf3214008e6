#include "platform_module.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace host_runtime {

#ifdef _WIN32

namespace {

// The system's text for error `code`, without its closing line break.
std::string SystemMessage(DWORD code) {
  char* text = nullptr;
  const DWORD length = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string message = length && text ? std::string(text, length) : std::string();
  if (text) LocalFree(text);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) {
    message.pop_back();
  }
  return message.empty() ? "error " + std::to_string(code) : message;
}

}  // namespace

void* OpenModule(const std::string& path, std::string& why) {
  // The path is UTF-8, as everywhere else in the host; Windows wants UTF-16.
  const int units = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(),
                                        static_cast<int>(path.size()), nullptr, 0);
  if (path.empty() || units <= 0) {
    why = path.empty() ? "empty path" : "the path is not UTF-8";
    return nullptr;
  }
  std::wstring widePath(static_cast<size_t>(units), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(), static_cast<int>(path.size()),
                      widePath.data(), units);
  // The module's own folder first for whatever it loads in turn, as dlopen's
  // RTLD_LOCAL keeps one module's names from another's.
  HMODULE module = LoadLibraryExW(widePath.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!module) why = SystemMessage(GetLastError());
  return reinterpret_cast<void*>(module);
}

ModuleFunction ModuleExport(void* module, const char* name) {
  return reinterpret_cast<ModuleFunction>(GetProcAddress(static_cast<HMODULE>(module), name));
}

void CloseModule(void* module) { FreeLibrary(static_cast<HMODULE>(module)); }

#else

void* OpenModule(const std::string& path, std::string& why) {
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) {
    const char* reason = dlerror();
    why = reason ? reason : "unknown reason";
  }
  return module;
}

ModuleFunction ModuleExport(void* module, const char* name) {
  dlerror();
  return reinterpret_cast<ModuleFunction>(dlsym(module, name));
}

void CloseModule(void* module) { dlclose(module); }

#endif

}  // namespace host_runtime
