// How a failed command ends: one line on standard error and its exit code.
// Shared by the executable and the image library, which each run commands.
#pragma once

#include <functional>

namespace prismdrifter {

// Runs `command` and returns its exit code, or, when it throws, prints
// "prismdrifter: <message>" and returns the code of that kind of failure.
int ExitCodeOf(const std::function<int()>& command);

}  // namespace prismdrifter
