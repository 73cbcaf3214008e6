// The output image is written to a temporary file beside the target and
// renamed into place only when complete, so a failure never leaves a
// half-written file under the target's name. The temporary file sits alone
// in a private hidden directory (".NAME.partial-HOST-PID-XXXXXX/NAME", see
// partial_names.h) that is removed when the command is interrupted too; what
// a killed command leaves, leftover_partials.h removes on the next run.
#pragma once

#include <string>

#include "files/interrupt_cleanup.h"

namespace prismdrifter {

enum class Existing { kReplace, kKeep };  // kKeep: -n/--no-clobber

class OutputFile {
 public:
  // Creates the temporary file in the target's directory. Throws UsageError
  // when the target is a directory or its directory cannot be written, and,
  // with Existing::kKeep, when the target exists.
  explicit OutputFile(const std::string& target, Existing existing = Existing::kReplace);
  ~OutputFile();  // removes the temporary file and its directory unless committed
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Has the target's name, so its extension names the format.
  const std::string& temporaryPath() const { return temporary_.path; }
  const std::string& target() const { return target_; }

  // Renames the temporary file to the target and removes its directory. With
  // Existing::kKeep it never replaces a file that appeared meanwhile. Throws
  // UsageError on failure.
  void Commit();

 private:
  std::string target_;
  Existing existing_;
  TemporaryFile temporary_;
  bool committed_ = false;
};

// The message for an output that -n/--no-clobber keeps.
std::string KeptOutputMessage(const std::string& target);

}  // namespace prismdrifter
