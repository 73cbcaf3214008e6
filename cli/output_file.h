// The output image is written to a temporary file beside the target and
// renamed into place only when complete, so a failure never leaves a
// half-written file under the target's name.
#pragma once

#include <string>

namespace prismdrifter {

class OutputFile {
 public:
  // Creates the temporary file in the target's directory. Throws UsageError
  // when the target is a directory or its directory cannot be written.
  explicit OutputFile(const std::string& target);
  ~OutputFile();  // removes the temporary file unless committed
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  const std::string& temporaryPath() const { return temporary_; }
  const std::string& target() const { return target_; }

  // Renames the temporary file to the target. Throws UsageError on failure.
  void Commit();

 private:
  std::string target_;
  std::string temporary_;
  bool committed_ = false;
};

}  // namespace prismdrifter
