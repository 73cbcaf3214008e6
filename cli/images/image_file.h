// Image files in and out through OpenImageIO, converted to and from the host's
// pixel values at 8 bits, 16 bits (full at 32768) and 32-bit float, with
// straight (un-premultiplied) alpha throughout.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host_runtime/world.h"
#include "images/colour_request.h"
#include "images/image_limits.h"
#include "images/image_metadata.h"
#include "images/write_settings.h"

namespace prismdrifter {

// One subimage (page, frame, part) of an input file: its pixels as host
// values, upright, and what else the file said about it.
struct SourceImage {
  std::unique_ptr<host_runtime::World> world;
  FileDescription description;
  // Of a file with associated alpha that stores colour where alpha is 0
  // (emitted light: glows, fire, light passes): that colour as an opaque
  // picture, black elsewhere, rendered beside `world` and added back when
  // the output is premultiplied. `world` holds 0 there. None otherwise.
  std::unique_ptr<host_runtime::World> light;
};

// Reads every subimage of `path` at `depth` into full-resolution worlds of
// host values. Without a depth, the file's own: 8-bit files 8, 16-bit 16,
// anything else (half, float, 32-bit integers) 32. RGB without alpha gets full
// alpha; one or two channels are grey (and alpha). Pictures stored with an
// orientation tag are turned upright. Throws UsageError when the file cannot
// be read, also when the image library reports any error or warning while
// decoding (a truncated file), so no partial picture is ever rendered.
//   8: the file's 8-bit values as they are
//   16: file value v becomes floor(v * 32768 / 65535 + 0.5)
//   32: float values unchanged
// Files whose alpha is associated (OpenEXR, TIFF marked so) are un-premultiplied;
// their colour where alpha is 0 goes to the light picture.
// A header claiming more than `maxPixels` pixels, or subimages claiming more
// together, is refused before any allocation (see image_limits.h).
std::vector<SourceImage> ReadImages(const std::string& path,
                                    std::optional<host_runtime::Depth> depth,
                                    int64_t maxPixels = kDefaultMaxPixels);

// The picture of a file that holds one; a file of several subimages is
// refused with their count.
std::unique_ptr<host_runtime::World> ReadImage(const std::string& path,
                                               std::optional<host_runtime::Depth> depth,
                                               int64_t maxPixels = kDefaultMaxPixels);

// Throws UsageError unless `format` (a file name extension without its dot)
// names a format the image library reads; `option` names where it came from.
void CheckReadableFormat(const std::string& option, const std::string& format);

// Checks that the extension of `target` names a format that can be written.
void CheckWritableFormat(const std::string& target);

// Refuses, before any work, an output that cannot hold `count` subimages of
// `input`: only formats that take several pictures in one file can.
void CheckHoldsSubimages(const std::string& target, size_t count, const std::string& input);

// One picture to write, with the description of its source (none: the test
// pattern, written with alpha at the render's depth).
struct OutputImage {
  const host_runtime::World* image = nullptr;
  const FileDescription* source = nullptr;
  const host_runtime::World* light = nullptr;  // the rendered light picture, if any
};

// Writes `images` (several as subimages) to `file` in the format that
// `target`'s extension names. Each is written in its source's sample type
// when it has one and the format holds it, else at its depth or, when the
// format cannot hold that, the nearest it holds.
//   16: host value h is written as floor(min(h, 32768) * 65535 / 32768 + 0.5)
// Alpha is written when the source had it, when the render left any pixel
// less than fully opaque, and for the test pattern. Windows and attributes of
// the source go into the file as far as its format holds them. OpenEXR is
// written premultiplied, with the light's colour (times its own coverage)
// added; a straight format cannot hold light where alpha is 0 and notes that. Returns notes for the
// user about what the format could not hold. `settings` (checked by CheckWriteSettings) say how it
// is compressed. With `colour`, each picture's colour is converted to the
// output space PlanColour gives (in float, straight, before premultiplying)
// and the file tagged with it; without, written as rendered. Throws
// UsageError when the file cannot be written.
std::vector<std::string> WriteImages(const std::vector<OutputImage>& images,
                                     const std::string& file, const std::string& target,
                                     const WriteSettings& settings = {},
                                     const ColourRequest* colour = nullptr);

inline std::vector<std::string> WriteImage(const host_runtime::World& image,
                                           const std::string& file, const std::string& target,
                                           const FileDescription* source = nullptr,
                                           const WriteSettings& settings = {}) {
  return WriteImages({OutputImage{&image, source}}, file, target, settings);
}

}  // namespace prismdrifter
