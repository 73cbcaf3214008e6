/*
 * Writes an output through one descriptor and remembers the first error, so that a failure the
 * image library ignores still surfaces. Sequential write() and CopyFrom() both go through
 * pwrite(), which records errors and the furthest byte under the mutex. Finish() must come last:
 * it closes the descriptor and turns the remembered error into a UsageError. MemoryFile supplies a
 * descriptor whose bytes CopyFrom() can append.
 */
#include "files/checked_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "common/errors.h"

namespace prismdrifter {

CheckedFile::CheckedFile(const std::string& path, const std::string& name)
    : IOProxy(path, Write), name_(name) {
  // Without O_CREAT the file must already exist, and it is opened for reading too because pread()
  // serves from the same descriptor.
  descriptor_ = ::open(path.c_str(), O_RDWR | O_TRUNC | O_CLOEXEC);
  if (descriptor_ < 0) throw UsageError("cannot write " + name + ": " + std::strerror(errno));
}

CheckedFile::~CheckedFile() {
  if (descriptor_ >= 0) ::close(descriptor_);
}

void CheckedFile::Fail(int error) {
  // The caller must hold mutex_, as nothing is locked here. Later errors are dropped because the
  // first one names the cause.
  if (failure_ == 0) failure_ = error;
}

size_t CheckedFile::pwrite(const void* buffer, size_t size, int64_t offset) {
  std::lock_guard<std::mutex> lock(mutex_);
  // After the first failure nothing more reaches the disk: the file is lost
  // anyway, and a library that does not look at the count carries on
  // harmlessly.
  if (failure_ != 0) return 0;
  const char* bytes = static_cast<const char*>(buffer);
  size_t done = 0;
  while (done < size) {
    // The kernel may take fewer bytes than asked, so each round goes on from what is done: 4096 of
    // 10000 written leaves 5904 at offset + 4096.
    const ssize_t written = ::pwrite(descriptor_, bytes + done, size - done,
                                     static_cast<off_t>(offset) + static_cast<off_t>(done));
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      // A regular file writes nothing only when it has no room.
      Fail(written < 0 ? errno : ENOSPC);
      break;
    }
    done += static_cast<size_t>(written);
  }
  // A writer may go back to patch a header, so the end only ever grows; rewriting bytes 0 to 8 of
  // a 500-byte file leaves it at 500.
  end_ = std::max(end_, offset + static_cast<int64_t>(done));
  return done;
}

size_t CheckedFile::write(const void* buffer, size_t size) {
  const size_t written = pwrite(buffer, size, m_pos);
  m_pos += static_cast<int64_t>(written);
  return written;
}

size_t CheckedFile::pread(void* buffer, size_t size, int64_t offset) {
  // libtiff reads back what it wrote when it links a further page.
  char* bytes = static_cast<char*>(buffer);
  size_t done = 0;
  while (done < size) {
    const ssize_t got = ::pread(descriptor_, bytes + done, size - done,
                                static_cast<off_t>(offset) + static_cast<off_t>(done));
    if (got < 0 && errno == EINTR) continue;
    // End of file and a read error both end the loop, and the caller sees a short count.
    if (got <= 0) break;
    done += static_cast<size_t>(got);
  }
  return done;
}

size_t CheckedFile::read(void* buffer, size_t size) {
  const size_t got = pread(buffer, size, m_pos);
  m_pos += static_cast<int64_t>(got);
  return got;
}

size_t CheckedFile::size() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return static_cast<size_t>(end_);
}

int CheckedFile::Failure() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return failure_;
}

void CheckedFile::CopyFrom(int descriptor) {
  std::vector<char> block(size_t{1} << 16);
  // Taken once, before the loop, because every pwrite() below moves size(). With 100 bytes
  // present, a second block after a full first one lands at 100 + 65536.
  const int64_t start = static_cast<int64_t>(size());
  int64_t offset = 0;
  for (;;) {
    const ssize_t got = ::pread(descriptor, block.data(), block.size(), offset);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      // Locked only around Fail(): pwrite() takes the same non-recursive mutex and would deadlock
      // if it were held across the loop.
      std::lock_guard<std::mutex> lock(mutex_);
      Fail(errno);
      return;
    }
    if (got == 0) return;
    const size_t wanted = static_cast<size_t>(got);
    // pwrite() has already recorded the cause, so Finish() will report it.
    if (pwrite(block.data(), wanted, start + offset) != wanted) return;
    offset += got;
  }
}

void CheckedFile::Finish() {
  // An earlier failure skips the flush but never the close. EINVAL from fsync means the file
  // cannot be synced at all, which is no lost data.
  int error = Failure();
  // Some file systems (NFS, quotas) report a full disk only when the data
  // reaches it: on the flush or the close.
  if (error == 0 && fsync(descriptor_) != 0 && errno != EINVAL) error = errno;
  if (::close(descriptor_) != 0 && error == 0 && errno != EINTR) error = errno;
  // Cleared before the throw, so the destructor does not close a number that another file may hold
  // by then.
  descriptor_ = -1;
  if (error != 0) throw UsageError("cannot write " + name_ + ": " + std::strerror(error));
}

MemoryFile::MemoryFile() {
  descriptor_ = memfd_create("prismdrifter-output", MFD_CLOEXEC);
  if (descriptor_ < 0) {
    throw UsageError(std::string("cannot make a file in memory for the image library: ") +
                     std::strerror(errno));
  }
  path_ = "/proc/self/fd/" + std::to_string(descriptor_);
}

MemoryFile::~MemoryFile() { ::close(descriptor_); }

std::string MemoryFile::Contents() const {
  std::string bytes;
  std::vector<char> block(size_t{1} << 16);
  for (;;) {
    // The bytes gathered so far double as the read offset, and pread leaves the descriptor's own
    // position alone.
    const ssize_t got =
        ::pread(descriptor_, block.data(), block.size(), static_cast<off_t>(bytes.size()));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      throw UsageError(std::string("cannot read back the file in memory: ") + std::strerror(errno));
    }
    if (got == 0) return bytes;
    bytes.append(block.data(), static_cast<size_t>(got));
  }
}

}  // namespace prismdrifter
