#include "images/image_metadata.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>
#include <string_view>

namespace prismdrifter {
namespace {

// Attributes that describe how the input was encoded or how big it was
// stored, not the picture: a writer would take them as orders or repeat
// stale values. The writer picks its own encoding.
bool DescribesOldEncoding(std::string_view name) {
  static constexpr std::array<std::string_view, 9> kNames = {
      "compression",        "CompressionQuality",   "Orientation",
      "planarconfig",       "Exif:PixelXDimension", "Exif:PixelYDimension",
      "openexr:chunkCount", "openexr:lineOrder",    "openexr:dwaCompressionLevel",
  };
  // ICCProfile:* are the reader's readings of the profile, which travels whole.
  static constexpr std::array<std::string_view, 5> kPrefixes = {
      "oiio:", "tiff:", "jpeg:", "png:", "ICCProfile:"};
  // OpenImageIO's own bookkeeping, except the animation's loop that GIF writers take.
  static constexpr std::array<std::string_view, 2> kKeptBookkeeping = {"oiio:LoopCount",
                                                                       "oiio:Movie"};
  auto equalsIgnoringCase = [](std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char p, char q) {
             return std::tolower(static_cast<unsigned char>(p)) ==
                    std::tolower(static_cast<unsigned char>(q));
           });
  };
  // This has to run before the prefix test: the kept names start with "oiio:" themselves and would
  // be dropped there.
  for (std::string_view kept : kKeptBookkeeping)
    if (equalsIgnoringCase(name, kept)) return false;
  for (std::string_view blocked : kNames)
    if (equalsIgnoringCase(name, blocked)) return true;
  // The length test keeps a name shorter than the prefix from matching; case is ignored here too,
  // so "TIFF:" blocks like "tiff:".
  for (std::string_view prefix : kPrefixes)
    if (name.size() >= prefix.size() && equalsIgnoringCase(name.substr(0, prefix.size()), prefix))
      return true;
  return false;
}

}  // namespace

FileDescription DescribeSource(const OIIO::ImageSpec& spec, const std::string& formatName,
                               int orientation) {
  FileDescription description;
  description.formatName = formatName;
  description.sampleType = spec.format;
  description.hasAlpha = spec.alpha_channel >= 0 && spec.alpha_channel < spec.nchannels;
  description.colourSpace = spec.get_string_attribute("oiio:ColorSpace");
  if (formatName == "jpeg")
    description.jpegSubsampling = spec.get_string_attribute("jpeg:subsampling");
  if (orientation == 1) {
    description.x = spec.x;
    description.y = spec.y;
    description.fullX = spec.full_x;
    description.fullY = spec.full_y;
    description.fullWidth = spec.full_width;
    description.fullHeight = spec.full_height;
  } else {
    // Orientations 5 to 8 swap the sides: 400x300 stored at orientation 6 is described as 300x400.
    // The origins keep their default of 0.
    const bool turned = orientation >= 5;
    description.fullWidth = turned ? spec.height : spec.width;
    description.fullHeight = turned ? spec.width : spec.height;
  }
  for (const OIIO::ParamValue& attribute : spec.extra_attribs) {
    if (!DescribesOldEncoding(attribute.name().string()))
      description.attributes.push_back(attribute);
  }
  return description;
}

FileDescription DescribeOutput(FileDescription source, int left, int top, bool downsampled,
                               bool depthChosen) {
  if (depthChosen) source.sampleType = OIIO::TypeDesc::UNKNOWN;
  if (downsampled) {
    // The origins must be cleared along with the size, since they count full-resolution pixels.
    source.x = source.y = source.fullX = source.fullY = 0;
    source.fullWidth = source.fullHeight = 0;  // the output's own size
  } else {
    // Only the data window moves; the display window stays as the source had it. A source at x 100
    // rendered from left 20 lands at x 120.
    source.x += left;
    source.y += top;
  }
  return source;
}

void ApplyDescription(const FileDescription& description, int width, int height,
                      OIIO::ImageSpec& spec) {
  for (const OIIO::ParamValue& attribute : description.attributes) {
    spec.attribute(attribute.name().string(), attribute.type(), attribute.data());
  }
  // The PNG reader names the unit "inch", which the JPEG writer does not
  // know (it writes no unit, and the density becomes a mere aspect ratio);
  // every writer knows "in" and "cm".
  const std::string unit = spec.get_string_attribute("ResolutionUnit");
  if (unit == "inch") spec.attribute("ResolutionUnit", "in");
  if (unit == "centimeter") spec.attribute("ResolutionUnit", "cm");
  spec.x = description.x;
  spec.y = description.y;
  const bool ownSize = description.fullWidth <= 0 || description.fullHeight <= 0;
  spec.full_x = ownSize ? description.x : description.fullX;
  spec.full_y = ownSize ? description.y : description.fullY;
  spec.full_width = ownSize ? width : description.fullWidth;
  spec.full_height = ownSize ? height : description.fullHeight;
}

void KeepExifResolutionUnit(FileDescription& description) {
  const std::optional<ExifResolution>& exif = description.blocks.exifResolution;
  OIIO::ParamValueList& attributes = description.attributes;
  if (!exif || attributes.get_string("ResolutionUnit", "none") != "none") return;
  // The reader's numbers are floats made from the block's rationals.
  if (attributes.get_float("XResolution") != static_cast<float>(exif->x) ||
      attributes.get_float("YResolution") != static_cast<float>(exif->y)) {
    return;
  }
  if (exif->unit == 2) attributes.attribute("ResolutionUnit", "in");
  if (exif->unit == 3) attributes.attribute("ResolutionUnit", "cm");
}

void AddExifResolutionUnit(OIIO::ImageSpec& spec) {
  const std::string unit = spec.get_string_attribute("ResolutionUnit");
  const int number = unit == "none" ? 1 : unit == "in" ? 2 : unit == "cm" ? 3 : 0;
  if (number == 0) return;
  spec.extra_attribs.push_back(OIIO::ParamValue("ResolutionUnit", OIIO::TypeInt, 1, &number));
}

}  // namespace prismdrifter
