#include "platform_module.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#endif

#include <string>
#include <vector>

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

// `path` (UTF-8, as everywhere else in the host) as Windows wants it, in
// UTF-16; empty when it is empty or no UTF-8.
std::wstring WidePath(const std::string& path) {
  const int units = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(),
                                        static_cast<int>(path.size()), nullptr, 0);
  if (path.empty() || units <= 0) return std::wstring();
  std::wstring wide(static_cast<size_t>(units), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(), static_cast<int>(path.size()),
                      wide.data(), units);
  return wide;
}

// A path Windows handed over in UTF-16, as UTF-8; "" when there is none.
std::string NarrowPath(const wchar_t* path, DWORD units) {
  if (units == 0) return "";
  const int bytes =
      WideCharToMultiByte(CP_UTF8, 0, path, static_cast<int>(units), nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return "";
  std::string narrow(static_cast<size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, path, static_cast<int>(units), narrow.data(), bytes, nullptr,
                      nullptr);
  return narrow;
}

// The file of `module`, or "".
std::string ModuleFile(HMODULE module) {
  std::vector<wchar_t> buffer(32768);
  const DWORD units = GetModuleFileNameW(module, buffer.data(), static_cast<DWORD>(buffer.size()));
  if (units >= buffer.size()) return "";  // cut short
  return NarrowPath(buffer.data(), units);
}

}  // namespace

const char kEffectModuleFileName[] = "QZ_Prismdrifter.dll";
const char kPathSeparators[] = "/\\";

void* OpenModule(const std::string& path, std::string& why) {
  const std::wstring widePath = WidePath(path);
  if (widePath.empty()) {
    why = path.empty() ? "empty path" : "the path is not UTF-8";
    return nullptr;
  }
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

bool IsReadableFile(const std::string& path) {
  const std::wstring widePath = WidePath(path);
  if (widePath.empty()) return false;
  const DWORD attributes = GetFileAttributesW(widePath.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::string ExecutableFile() { return ModuleFile(nullptr); }

std::string FileOfAddress(const void* address) {
  HMODULE module = nullptr;
  if (!GetModuleHandleExW(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          static_cast<LPCWSTR>(address), &module)) {
    return "";
  }
  return ModuleFile(module);
}

#else

const char kEffectModuleFileName[] = "QZ_Prismdrifter.so";
const char kPathSeparators[] = "/";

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

bool IsReadableFile(const std::string& path) { return access(path.c_str(), R_OK) == 0; }

std::string ExecutableFile() {
  std::vector<char> buffer(4096);
  const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
  if (length <= 0 || static_cast<size_t>(length) >= buffer.size()) return "";
  return std::string(buffer.data(), static_cast<size_t>(length));
}

namespace {

// The file mapped over `address`, as the kernel names it: always a whole
// path, where the loader keeps the name it was given (the program started
// as "./tool", a library opened by a relative path), which a later change
// of folder would make point elsewhere.
std::string MappedFileAt(const void* address) {
  const auto at = reinterpret_cast<std::uintptr_t>(address);
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    unsigned long long begin = 0, end = 0;
    int pathAt = 0;
    if (std::sscanf(line.c_str(), "%llx-%llx %*s %*s %*s %*s %n", &begin, &end, &pathAt) < 2 ||
        pathAt <= 0 || at < begin || at >= end) {
      continue;
    }
    const std::string path = line.substr(static_cast<size_t>(pathAt));
    return !path.empty() && path.front() == '/' ? path : "";
  }
  return "";
}

}  // namespace

std::string FileOfAddress(const void* address) {
  Dl_info info{};
  if (dladdr(address, &info) == 0 || !info.dli_fname) return "";
  const std::string named = info.dli_fname;
  if (!named.empty() && named.front() == '/') return named;
  const std::string mapped = MappedFileAt(address);
  return mapped.empty() ? named : mapped;
}

#endif

}  // namespace host_runtime
