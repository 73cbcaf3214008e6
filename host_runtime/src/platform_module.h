// A module's code on this platform: opened by path, its exports looked up by
// name, closed. The one place that knows dlopen from LoadLibrary.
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

}  // namespace host_runtime
