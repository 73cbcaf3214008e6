// The one function prismdrifter_images.so exports: runs a command that reads
// or writes images (render) from the whole command line, as main would, and
// returns the process's exit code. It parses the arguments again itself, so
// nothing but C types crosses between the executable and the library.
#pragma once

extern "C" {

using PrismdrifterImageCommand = int (*)(int argc, char** argv);
int prismdrifter_run_image_command(int argc, char** argv);

}  // extern "C"

namespace prismdrifter {

constexpr const char kImageCommandSymbol[] = "prismdrifter_run_image_command";
constexpr const char kImageLibraryFileName[] = "prismdrifter_images.so";

}  // namespace prismdrifter
