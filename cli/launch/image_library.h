// Opens prismdrifter_images.so, which holds every command that reads or
// writes images, only when such a command runs: the image library it links
// maps some 250 shared libraries, which describe, params and --version never
// need.
#pragma once

#include <string>

namespace prismdrifter {

// The library beside the executable (a build tree) or in
// ../lib/prismdrifter/ from it (an installed prefix, which may have moved).
std::string ImageLibraryPath();

// Opens the library and runs the command line through its entry point;
// returns the exit code. Throws UsageError naming the path and the reason
// when the library cannot be opened or lacks the entry point.
int RunImageCommand(const std::string& libraryPath, int argc, char** argv);

}  // namespace prismdrifter
