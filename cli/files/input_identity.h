// Keeps a render from replacing its own input: the output is compared with
// the input by file identity (device and inode), so another path, a hard
// link or a symbolic link to the input is caught as well as the same name.
#pragma once

#include <optional>
#include <string>

namespace prismdrifter {

// Throws UsageError when `output` is the file `input` names, unless `force`.
void RefuseOverwritingInput(const std::optional<std::string>& input, const std::string& output,
                            bool force);

}  // namespace prismdrifter
