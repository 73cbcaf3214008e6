// The bytes of an output file, written with every write checked.
//
// OpenImageIO 2.4 does not report every failed write: its PNG and GIF
// writers close "successfully" over a file that a full disk cut short, its
// JPEG writer lets libjpeg end the process (exit 1, a partial file left), and
// others name no cause. So the image library never writes an output file by
// itself. It writes through this
// proxy, which puts the bytes into the file with pwrite() and keeps the first
// failure; a format that takes no proxy, and a file of several subimages,
// are written into a file in memory instead, copied here afterwards. Finish() then flushes the file
// to the disk and closes it, and a failure of either counts too (some file systems report a full
// disk only there).
#pragma once

#include <OpenImageIO/filesystem.h>

#include <mutex>
#include <string>

namespace prismdrifter {

class CheckedFile : public OIIO::Filesystem::IOProxy {
 public:
  // Opens the existing file `path` for writing, emptied. `name` is how
  // messages call it. Throws UsageError when it cannot be opened.
  CheckedFile(const std::string& path, const std::string& name);
  ~CheckedFile() override;  // closes the file if Finish() was not reached
  CheckedFile(const CheckedFile&) = delete;
  CheckedFile& operator=(const CheckedFile&) = delete;

  const char* proxytype() const override { return "checked"; }
  // The library's close() leaves the descriptor open: Finish() closes it.
  void close() override {}
  size_t read(void* buffer, size_t size) override;
  size_t write(const void* buffer, size_t size) override;
  size_t pread(void* buffer, size_t size, int64_t offset) override;
  size_t pwrite(const void* buffer, size_t size, int64_t offset) override;
  size_t size() const override;

  // Appends everything `descriptor` holds from its start (the file in memory
  // of a format that takes no proxy).
  void CopyFrom(int descriptor);

  // The errno of the first failed write, or 0.
  int Failure() const;

  // Flushes the file to the disk and closes it. Throws UsageError ("cannot
  // write NAME: REASON") for the first failure of a write, the flush or the
  // close.
  void Finish();

 private:
  void Fail(int error);

  std::string name_;
  int descriptor_ = -1;
  mutable std::mutex mutex_;  // the library may write from several threads
  int failure_ = 0;
  int64_t end_ = 0;  // the furthest byte written
};

// An anonymous file in memory that a format without proxy support writes to
// by name; removed when destroyed. Throws UsageError when it cannot be made.
class MemoryFile {
 public:
  MemoryFile();
  ~MemoryFile();
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;

  int descriptor() const { return descriptor_; }
  // A name that opens the same file ("/proc/self/fd/N").
  const std::string& path() const { return path_; }
  // Everything written to it; throws UsageError when it cannot be read back.
  std::string Contents() const;

 private:
  int descriptor_ = -1;
  std::string path_;
};

}  // namespace prismdrifter
