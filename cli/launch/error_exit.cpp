/*
 * Runs a command and maps what it throws to a message and an exit code; an exception that no
 * handler matches goes on to the caller.
 */
#include "launch/error_exit.h"

#include <iostream>
#include <new>

#include "common/errors.h"

namespace prismdrifter {

int ExitCodeOf(const std::function<int()>& command) {
  try {
    return command();
  } catch (const UsageError& e) {
    std::cerr << "prismdrifter: " << e.what() << "\n";
    return kExitUsage;
  } catch (const ModuleError& e) {
    std::cerr << "prismdrifter: " << e.what() << "\n";
    return kExitModuleError;
  } catch (const std::bad_alloc&) {
    // This handler must precede std::exception, its base, which would return kExitModuleError.
    std::cerr << "prismdrifter: not enough memory for this image\n";
    return kExitUsage;
  } catch (const std::exception& e) {
    std::cerr << "prismdrifter: " << e.what() << "\n";
    return kExitModuleError;
  }
}

}  // namespace prismdrifter
