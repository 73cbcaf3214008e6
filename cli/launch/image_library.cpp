#include "launch/image_library.h"

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "common/errors.h"
#include "launch/image_command_entry.h"

namespace prismdrifter {
namespace {

// Where `cmake --install` puts it, seen from the executable in bin/.
const char kInstalledFolder[] = "../lib/prismdrifter/";

std::string ExecutableFolder() {
  std::vector<char> buffer(4096);
  const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
  if (length <= 0 || static_cast<size_t>(length) >= buffer.size()) return "";
  const std::string executable(buffer.data(), static_cast<size_t>(length));
  const size_t slash = executable.rfind('/');
  return slash == std::string::npos ? "" : executable.substr(0, slash + 1);
}

std::string OneLine(std::string text) {
  std::replace(text.begin(), text.end(), '\n', ' ');
  return text;
}

}  // namespace

std::string ImageLibraryPath() {
  const std::string folder = ExecutableFolder();
  if (folder.empty()) return kImageLibraryFileName;
  const std::string beside = folder + kImageLibraryFileName;
  if (access(beside.c_str(), F_OK) == 0) return beside;
  return folder + kInstalledFolder + kImageLibraryFileName;
}

int RunImageCommand(const std::string& libraryPath, int argc, char** argv) {
  // A path without a slash would make dlopen search the system's folders.
  const std::string path =
      libraryPath.find('/') == std::string::npos ? "./" + libraryPath : libraryPath;
  // Never closed: the library's threads and exit handlers live to the end.
  // Lazy: binding every call of the image library's 260 dependencies up
  // front costs CPU for functions a render never calls. The library itself
  // is linked with -z now, so a mismatched install still fails here.
  void* library = dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
  if (!library) {
    const char* error = dlerror();
    std::string reason = OneLine(error ? error : "unknown reason");
    // The loader's message starts with the path, named once here already.
    if (reason.rfind(path + ": ", 0) == 0) reason.erase(0, path.size() + 2);
    throw UsageError("cannot load the image commands' library " + path + ": " + reason);
  }
  auto run = reinterpret_cast<PrismdrifterImageCommand>(dlsym(library, kImageCommandSymbol));
  if (!run) {
    throw UsageError("the image commands' library " + path + " has no " + kImageCommandSymbol +
                     "; reinstall prismdrifter");
  }
  return run(argc, argv);
}

}  // namespace prismdrifter
