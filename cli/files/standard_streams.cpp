/*
 * Carries bytes between the process's standard streams and named temporary files. Input is read
 * until its format can be told, then copied to a SpooledFile whose extension carries that format;
 * the caller owns the file through the returned pointer. Output runs the other way, from a
 * finished file to the standard output descriptor. Both directions write through WriteAll, which
 * leaves the reason for a failure in errno, so errno must be saved before any further system call.
 */
#include "files/standard_streams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "common/errors.h"

namespace prismdrifter {
namespace {

constexpr size_t kBlock = 1 << 16;

std::string TemporaryDirectory() {
  const char* dir = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset; otherwise the directory template would start at the root.
  if (dir && *dir) return dir;
  return "/tmp";
}

// A text shorter than the prefix compares unequal, so callers need no length check.
bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// Writes all of `size` bytes, retrying short writes and interruptions.
bool WriteAll(int descriptor, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t written = write(descriptor, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (written == 0) {  // a file that takes nothing has no room
      errno = ENOSPC;
      return false;
    }
    data += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

}  // namespace

SpooledFile::SpooledFile(const std::string& role, const std::string& extension) {
  const int descriptor = CreateRemovedOnInterruption(
      TemporaryDirectory() + "/prismdrifter-" + role + "-XXXXXX", role + "." + extension, file_);
  if (descriptor < 0) {
    throw UsageError("cannot make a temporary file in " + TemporaryDirectory() +
                     " (TMPDIR): " + std::strerror(errno));
  }
  // Only the name is needed here; whoever fills the file opens it again by its path.
  close(descriptor);
}

SpooledFile::~SpooledFile() { RemoveTemporaryFile(file_); }

std::string FormatOfSignature(std::string_view head) {
  struct Signature {
    std::string_view bytes;
    const char* format;
  };
  using namespace std::string_view_literals;
  // The sv suffix keeps the zero bytes inside the TIFF signatures, where a plain C string would
  // end early.
  static const Signature kSignatures[] = {
      {"\x89PNG\r\n\x1a\n"sv, "png"},
      {"\xff\xd8\xff"sv, "jpg"},
      {"II*\0"sv, "tif"},
      {"MM\0*"sv, "tif"},
      {"II+\0"sv, "tif"},
      {"MM\0+"sv, "tif"},
      {"\x76\x2f\x31\x01"sv, "exr"},
      {"GIF87a"sv, "gif"},
      {"GIF89a"sv, "gif"},
      {"BM"sv, "bmp"},
      {"#?RADIANCE"sv, "hdr"},
      {"#?RGBE"sv, "hdr"},
      {"SDPX"sv, "dpx"},
      {"XPDS"sv, "dpx"},
  };
  for (const Signature& signature : kSignatures) {
    if (StartsWith(head, signature.bytes)) return signature.format;
  }
  // Bytes 4 to 7 hold the RIFF length and are skipped. The size test comes first because substr(8,
  // 4) throws on a head shorter than 8.
  if (head.size() >= 12 && StartsWith(head, "RIFF") && head.substr(8, 4) == "WEBP") return "webp";
  // Netpbm: "P1" to "P6" followed by white space.
  if (head.size() >= 3 && head[0] == 'P' && head[1] >= '1' && head[1] <= '6' &&
      std::strchr(" \t\r\n", head[2]) != nullptr && head[2] != '\0') {
    // The condition tests for a zero byte separately because strchr also finds the terminator of
    // its set.
    return "pnm";
  }
  return "";
}

std::unique_ptr<SpooledFile> SpoolStandardInput(const std::optional<std::string>& format,
                                                uint64_t maxBytes) {
  // The first block tells the format, so it is read before the file is named.
  std::vector<char> block(kBlock);
  std::string head;
  // A pipe may deliver a few bytes at a time, so reads repeat until the longest signature fits; a
  // shorter input is still tried as it is.
  while (head.size() < 16) {
    const ssize_t got = read(STDIN_FILENO, block.data(), block.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      throw UsageError(std::string("cannot read ") + kStandardInputName + ": " +
                       std::strerror(errno));
    }
    if (got == 0) break;
    head.append(block.data(), static_cast<size_t>(got));
  }
  if (head.empty())
    throw UsageError(std::string(kStandardInputName) + " is empty: no image to read");
  std::string extension = format ? *format : FormatOfSignature(head);
  if (extension.empty()) {
    throw UsageError(
        std::string("cannot tell the image format of ") + kStandardInputName +
        " from its first bytes; name it with --input-format (png, tif, exr, jpg, ...)");
  }
  // From here on, any throw destroys `spool`, which removes the partial copy.
  auto spool = std::make_unique<SpooledFile>("stdin", extension);
  const int out = open(spool->path().c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  bool written = out >= 0 && WriteAll(out, head.data(), head.size());
  uint64_t spooled = head.size();
  // Stops at the first block that passes the limit: with maxBytes 100000 and full blocks, the
  // total goes 65536, 131072 and the loop ends. A total equal to the limit reads once more, to
  // learn whether the input ends there.
  while (written && spooled <= maxBytes) {
    const ssize_t got = read(STDIN_FILENO, block.data(), block.size());
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      if (got < 0) written = false;
      break;
    }
    written = WriteAll(out, block.data(), static_cast<size_t>(got));
    spooled += static_cast<uint64_t>(got);
  }
  // Saved before close can overwrite it; a close failure counts only if the copy had succeeded, so
  // the first reason is the one reported.
  int error = errno;
  if (out >= 0 && close(out) != 0 && written) {
    written = false;
    error = errno;
  }
  if (!written) {
    throw UsageError(std::string("cannot copy ") + kStandardInputName + " to " + spool->path() +
                     ": " + std::strerror(error));
  }
  if (spooled > maxBytes) {
    throw UsageError(std::string(kStandardInputName) + " holds more than " +
                     std::to_string(maxBytes) +
                     " bytes, more than an image within --max-pixels takes; raise --max-pixels "
                     "or read the image from a file");
  }
  return spool;
}

void CopyToStandardOutput(const std::string& path) {
  // Standard output redirected to a file: a failed copy takes back what it
  // added, so the file does not end in a cut-short image.
  struct stat status {};
  const bool toFile = fstat(STDOUT_FILENO, &status) == 0 && S_ISREG(status.st_mode);
  // Opened to append (>>), the copy starts at the end whatever the offset says.
  const int flags = fcntl(STDOUT_FILENO, F_GETFL);
  // -1 means nothing can be taken back, as for a pipe or terminal. A 100-byte file opened with >>
  // gives 100.
  const off_t start = !toFile                            ? -1
                      : flags >= 0 && (flags & O_APPEND) ? status.st_size
                                                         : lseek(STDOUT_FILENO, 0, SEEK_CUR);
  // Always throws. Takes the error by value, since the calls here may change errno, and moves the
  // offset back because ftruncate leaves it where it was.
  auto fail = [&](int error) {
    if (start >= 0 && ftruncate(STDOUT_FILENO, start) == 0) lseek(STDOUT_FILENO, start, SEEK_SET);
    throw UsageError(std::string("cannot write ") + kStandardOutputName + ": " +
                     std::strerror(error));
  };
  const int in = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) fail(errno);
  std::vector<char> block(kBlock);
  for (;;) {
    const ssize_t got = read(in, block.data(), block.size());
    if (got < 0 && errno == EINTR) continue;
    if (got == 0) break;
    // A failed read is tested first, so a negative count never reaches the size_t cast.
    if (got < 0 || !WriteAll(STDOUT_FILENO, block.data(), static_cast<size_t>(got))) {
      const int error = errno;
      close(in);
      fail(error);
    }
  }
  close(in);
  // Some file systems report a full disk only when the data reaches it.
  if (toFile && fsync(STDOUT_FILENO) != 0 && errno != EINVAL) fail(errno);
}

// Goes past stdio's buffer, so text printed through stdout earlier must be flushed to keep its
// place. Empty text succeeds without a write.
void WriteToStandardOutput(std::string_view text) {
  if (!WriteAll(STDOUT_FILENO, text.data(), text.size())) {
    throw UsageError(std::string("cannot write ") + kStandardOutputName + ": " +
                     std::strerror(errno));
  }
}

}  // namespace prismdrifter
