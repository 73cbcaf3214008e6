// The two kinds of failure the command reports, and the exit codes they map to.
#pragma once

#include <stdexcept>
#include <string>

namespace prismdrifter {

constexpr int kExitSuccess = 0;
constexpr int kExitModuleError = 1;  // the module answered a non-zero code
constexpr int kExitUsage = 2;        // bad arguments, bad input, unwritable output

// Something the user can fix: a bad argument, an unreadable input, a module
// that cannot be loaded. The message is one line and names what is allowed.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The module returned a non-zero code for a command.
struct ModuleError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

}  // namespace prismdrifter
