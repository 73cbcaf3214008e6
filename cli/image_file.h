// Image files in and out through OpenImageIO, converted to and from the host's
// pixel values at 8 bits, 16 bits (full at 32768) and 32-bit float, with
// straight (un-premultiplied) alpha throughout.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "image_limits.h"
#include "write_settings.h"
#include "standin/world.h"

namespace prismdrifter {

// Reads the first image of `path` at `depth` into a full-resolution world of
// host values. Without a depth, the file's own: 8-bit files 8, 16-bit 16,
// anything else (half, float, 32-bit integers) 32. RGB without alpha gets full
// alpha; one or two channels are grey (and alpha). Throws UsageError when the
// file cannot be read.
//   8: the file's 8-bit values as they are
//   16: file value v becomes floor(v * 32768 / 65535 + 0.5)
//   32: float values unchanged
// Files whose alpha is associated (OpenEXR, TIFF marked so) are un-premultiplied.
// A header claiming more than `maxPixels` pixels is refused before any
// allocation (see image_limits.h).
std::unique_ptr<standin::World> ReadImage(const std::string& path,
                                          std::optional<standin::Depth> depth,
                                          int64_t maxPixels = kDefaultMaxPixels);

// Checks that the extension of `target` names a format that can be written.
void CheckWritableFormat(const std::string& target);

// Writes `image` to `file` in the format that `target`'s extension names, at
// the image's depth or, when the format cannot hold it, the nearest it holds.
//   16: host value h is written as floor(min(h, 32768) * 65535 / 32768 + 0.5)
// OpenEXR is written premultiplied. `settings` (checked by CheckWriteSettings)
// say how it is compressed. Returns notes for the user about what the
// format could not hold. Throws UsageError when the file cannot be written.
std::vector<std::string> WriteImage(const standin::World& image, const std::string& file,
                                    const std::string& target,
                                    const WriteSettings& settings = {});

}  // namespace prismdrifter
