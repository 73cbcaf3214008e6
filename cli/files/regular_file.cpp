/*
 * Opens a file once and answers every later question from that descriptor, so the kind and size
 * that are checked belong to the very file that is read, even if the path is renamed meanwhile. A
 * failed open, check or read ends in a UsageError that starts with the caller's `refusal`.
 */
#include "files/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/errors.h"

namespace prismdrifter {

const char* NonFileKind(mode_t mode) {
  if (S_ISREG(mode)) return nullptr;
  return S_ISDIR(mode)    ? "a directory"
         : S_ISFIFO(mode) ? "a FIFO (named pipe)"
         : S_ISSOCK(mode) ? "a socket"
                          : "a device";
}

std::string ReadRegularFile(const std::string& path, const std::string& refusal, size_t maxBytes) {
  // Non-blocking, so that opening a FIFO does not wait for a writer; the
  // kind is then told from the open file itself.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    throw UsageError(refusal + ": " +
                     (error == ENOENT ? std::string("no such file") : std::strerror(error)));
  }
  // Closes the descriptor on every way out, including the throws below.
  struct Closer {
    int fd;
    ~Closer() { close(fd); }
  } closer{fd};
  struct stat status {};
  if (fstat(fd, &status) != 0) throw UsageError(refusal + ": " + std::strerror(errno));
  if (const char* kind = NonFileKind(status.st_mode)) {
    throw UsageError(refusal + ": it is " + kind + ", not a file");
  }
  // Refuses a file already known to be too large before reading any of it.
  if (static_cast<unsigned long long>(status.st_size) > maxBytes) {
    throw UsageError(refusal + ": it holds " + std::to_string(status.st_size) +
                     " bytes, more than the " + std::to_string(maxBytes) + " read");
  }
  std::string bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw UsageError(refusal + ": " + std::strerror(errno));
    if (got == 0) break;
    // Counted again because the file can grow after fstat. With maxBytes 10 and 8 bytes held, a
    // read of 2 is kept and a read of 3 throws.
    if (bytes.size() + static_cast<size_t>(got) > maxBytes) {
      throw UsageError(refusal + ": it holds more than the " + std::to_string(maxBytes) +
                       " bytes read");
    }
    bytes.append(buffer, static_cast<size_t>(got));
  }
  return bytes;
}

}  // namespace prismdrifter
