#include "files/input_identity.h"

#include <sys/stat.h>

#include "common/errors.h"

namespace prismdrifter {

void RefuseOverwritingInput(const std::optional<std::string>& input, const std::string& output,
                            bool force) {
  if (!input || force) return;
  struct stat in {
  }, out{};
  // Either missing: nothing to overwrite (an unreadable input is reported later).
  if (stat(input->c_str(), &in) != 0 || stat(output.c_str(), &out) != 0) return;
  if (in.st_dev == out.st_dev && in.st_ino == out.st_ino) {
    throw UsageError("output " + output + " is the input file " + *input +
                     "; choose another output, or add --force to replace the input");
  }
}

}  // namespace prismdrifter
