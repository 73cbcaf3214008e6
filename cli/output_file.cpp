/*
 * Reserves an empty temporary file beside the target and gives out its path for the image to be
 * written to. Commit then renames it over the target; without a successful Commit, the destructor
 * deletes it.
 */
#include "output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "errors.h"

namespace prismdrifter {
namespace {

// Call this directly after the failing call, before another one can change errno.
std::string Reason() { return std::strerror(errno); }

// Permissions of a newly created file under the process's umask.
mode_t NewFileMode() {
  // The mask can only be read by setting it, so it is put back at once.
  mode_t mask = umask(0);
  umask(mask);
  return static_cast<mode_t>(0666 & ~mask);
}

}  // namespace

OutputFile::OutputFile(const std::string& target) : target_(target) {
  struct stat status {};
  if (stat(target.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
    throw UsageError("cannot write " + target + ": it is a directory");
  }
  size_t slash = target.rfind('/');
  std::string directory = slash == std::string::npos ? "" : target.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  if (name.empty()) throw UsageError("cannot write " + target + ": it names no file");

  // Staying in the target's directory keeps the rename within one file system.
  std::string pattern = directory + "." + name + ".partial-XXXXXX";
  std::vector<char> path(pattern.begin(), pattern.end());
  path.push_back('\0');
  int descriptor = mkstemp(path.data());
  if (descriptor < 0) throw UsageError("cannot write " + target + ": " + Reason());
  // mkstemp creates the file for its owner only; with a umask of 022 this widens it to 0644.
  fchmod(descriptor, NewFileMode());
  close(descriptor);
  temporary_ = path.data();
}

OutputFile::~OutputFile() {
  if (!committed_) std::remove(temporary_.c_str());
}

void OutputFile::Commit() {
  if (std::rename(temporary_.c_str(), target_.c_str()) != 0) {
    throw UsageError("cannot write " + target_ + ": " + Reason());
  }
  // Set only after the rename succeeds, so a failed Commit still leaves the cleanup to the
  // destructor.
  committed_ = true;
}

}  // namespace prismdrifter
