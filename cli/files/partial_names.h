// The names of the hidden directories an output is written in before it is
// renamed into place: ".NAME.partial-HOST-PID-XXXXXX" beside the output. The
// writer's host and process id in the name let a later run tell a leftover
// of a killed writer from the directory of one still at work.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace prismdrifter {

// Who writes a temporary: the host name ('/' made '_') and the process id.
struct PartialWriter {
  std::string host;
  pid_t pid = 0;
};

PartialWriter ThisWriter();

// The mkdtemp template for output file `name` (no directory), written by
// `writer`.
std::string PartialDirectoryTemplate(const std::string& name, const PartialWriter& writer);

// A temporary directory's name taken apart.
struct PartialName {
  std::string output;  // the output file's name
  pid_t pid = 0;
};

// `entry` taken apart when it is exactly a temporary directory's name made
// on `host`; nothing for any other name, including those of other hosts.
std::optional<PartialName> ParsePartialName(const std::string& entry, const std::string& host);

}  // namespace prismdrifter
