// Files read whole by name (a parameter file): only a regular file is read,
// so that a FIFO with no writer cannot hold the command for ever.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

namespace prismdrifter {

// "a directory", "a FIFO (named pipe)", "a socket" or "a device" for what
// `mode` describes; nullptr for a regular file.
const char* NonFileKind(mode_t mode);

// The bytes of the regular file `path`. Throws UsageError starting with
// `refusal` ("cannot read parameter file x.json") for a missing or
// unreadable file, one that is not a regular file, or one over `maxBytes`.
std::string ReadRegularFile(const std::string& path, const std::string& refusal, size_t maxBytes);

}  // namespace prismdrifter
