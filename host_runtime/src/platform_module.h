// A module's code on this platform: opened by path, its exports looked up by
// name, closed; and the files the finder of modules asks about. The one
// place that knows dlopen from LoadLibrary.
#pragma once

#include <string>

namespace host_runtime {

// An export as the platform hands it over, cast to its real type by the caller.
using ModuleFunction = void (*)();

// The opened module, or null with `why` set to the platform's reason.
void* OpenModule(const std::string& path, std::string& why);
// The export called `name`, or null.
ModuleFunction ModuleExport(void* module, const char* name);
void CloseModule(void* module);

// The effect module's file name here (QZ_Prismdrifter.so, or .dll).
extern const char kEffectModuleFileName[];
// Where the folder part of a path ends: the last of these characters.
extern const char kPathSeparators[];
bool IsReadableFile(const std::string& path);
// The running executable's file, or "".
std::string ExecutableFile();
// The executable or module holding the code at `address`, or "".
std::string FileOfAddress(const void* address);

}  // namespace host_runtime
