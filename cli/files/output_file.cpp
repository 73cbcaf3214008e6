/*
 * Gives an output its final name only once it is complete. The constructor refuses unusable
 * targets and creates an empty temporary file in a private directory beside the target; Commit()
 * renames that file into place. If Commit() throws or is never reached, the destructor removes the
 * file with its directory, and an earlier output stays as it was.
 */
#include "files/output_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/errors.h"
#include "files/partial_names.h"

namespace prismdrifter {
namespace {

std::string Reason() { return std::strerror(errno); }

// Permissions of a newly created file under the process's umask.
mode_t NewFileMode() {
  // umask() can only be read by setting it, so the old value is put back at once. A mask of 022
  // gives 0644.
  mode_t mask = umask(0);
  umask(mask);
  return static_cast<mode_t>(0666 & ~mask);
}

bool Exists(const std::string& path) {
  struct stat status {};
  // lstat, so a symbolic link that leads nowhere still counts as an existing name.
  return lstat(path.c_str(), &status) == 0;
}

// rename() that fails with EEXIST instead of replacing the target.
int RenameWithoutReplacing(const std::string& from, const std::string& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return -1;
  // A file system without the flag: a hard link fails just as well on an
  // existing name.
  if (link(from.c_str(), to.c_str()) != 0) return -1;
  // Both names now mean the same file; dropping the old one completes the move.
  unlink(from.c_str());
  return 0;
}

}  // namespace

std::string KeptOutputMessage(const std::string& target) {
  return "output " + target + " exists and -n/--no-clobber keeps it; remove it or leave out -n";
}

OutputFile::OutputFile(const std::string& target, Existing existing)
    : target_(target), existing_(existing) {
  struct stat status {};
  if (stat(target.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
    throw UsageError("cannot write " + target + ": it is a directory");
  }
  // Refuses early, before any rendering into the file; Commit() checks again because the target
  // may appear meanwhile.
  if (existing == Existing::kKeep && Exists(target)) throw UsageError(KeptOutputMessage(target));
  size_t slash = target.rfind('/');
  // "out/a.png" splits into "out/" and "a.png". Staying in the target's folder keeps the rename
  // within one file system, where it can replace the target in one step.
  std::string directory = slash == std::string::npos ? "" : target.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  if (name.empty()) throw UsageError("cannot write " + target + ": it names no file");

  int descriptor = CreateRemovedOnInterruption(
      directory + PartialDirectoryTemplate(name, ThisWriter()), name, temporary_);
  if (descriptor < 0) throw UsageError("cannot write " + target + ": " + Reason());
  // The file was created with mode 0600, and the rename would carry that over to the output.
  fchmod(descriptor, NewFileMode());
  close(descriptor);
}

OutputFile::~OutputFile() {
  if (!committed_) RemoveTemporaryFile(temporary_);
}

void OutputFile::Commit() {
  const std::string& from = temporary_.path;
  const int renamed = existing_ == Existing::kKeep ? RenameWithoutReplacing(from, target_)
                                                   : std::rename(from.c_str(), target_.c_str());
  if (renamed != 0) {
    if (errno == EEXIST) throw UsageError(KeptOutputMessage(target_));
    throw UsageError("cannot write " + target_ + ": " + Reason());
  }
  // Set first, so the destructor does not repeat the removal.
  committed_ = true;
  RemoveTemporaryFile(temporary_);  // the directory, empty now
}

}  // namespace prismdrifter
