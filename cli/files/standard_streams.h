// "-" as INPUT or OUTPUT: the image comes from standard input or goes to
// standard output through a temporary file in $TMPDIR (the image library
// reads and writes files, and tells formats by their extension). The file, in
// a private directory of its own, is removed when done, on failure and on
// interruption.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "files/interrupt_cleanup.h"

namespace prismdrifter {

class SpooledFile {
 public:
  // Creates an empty file "prismdrifter-<role>-XXXXXX/<role>.<extension>" in
  // $TMPDIR (or /tmp). Throws UsageError when it cannot.
  SpooledFile(const std::string& role, const std::string& extension);
  ~SpooledFile();  // removes the file and its directory
  SpooledFile(const SpooledFile&) = delete;
  SpooledFile& operator=(const SpooledFile&) = delete;

  const std::string& path() const { return file_.path; }

 private:
  TemporaryFile file_;
};

// The extension of the image format whose signature starts `head` ("png",
// "jpg", "tif", "exr", "gif", "bmp", "hdr", "pnm", "webp", "dpx"), or empty.
std::string FormatOfSignature(std::string_view head);

// Copies standard input into a spooled file named with `format`, or with the
// format told from its first bytes. Throws UsageError for an empty input, one
// whose format is unknown and not given, or one longer than `maxBytes` (the
// spooled part removed).
std::unique_ptr<SpooledFile> SpoolStandardInput(const std::optional<std::string>& format,
                                                uint64_t maxBytes);

// Copies the file to standard output. Throws UsageError when it cannot (a
// closed pipe, a full disk); standard output that is a file is then cut back
// to where it stood, so it holds no part of the image.
void CopyToStandardOutput(const std::string& path);

// Writes text (a description, a table, help) to standard output, unbuffered.
// Throws UsageError naming the reason when it cannot.
void WriteToStandardOutput(std::string_view text);

// How messages name the streams.
constexpr const char* kStandardInputName = "standard input";
constexpr const char* kStandardOutputName = "standard output";

}  // namespace prismdrifter
