// What an image file carries besides its pixels, kept from the input so the
// output can hold it too: sample type, alpha, data and display windows, and
// the attributes (ICC profile, EXIF, XMP, IPTC, resolution, OpenEXR headers).
#pragma once

#include <OpenImageIO/imageio.h>

#include <string>

#include "images/metadata_blocks.h"

namespace prismdrifter {

struct FileDescription {
  std::string formatName;     // OpenImageIO's name of the input format
  OIIO::TypeDesc sampleType;  // UNKNOWN: write at the render's depth
  bool hasAlpha = false;
  // The data window's origin (its size is the picture's) and the display window.
  int x = 0, y = 0;
  int fullX = 0, fullY = 0, fullWidth = 0, fullHeight = 0;
  OIIO::ParamValueList attributes;  // only those that still hold for a rendered picture
  std::string jpegSubsampling;      // of a JPEG source, e.g. "4:2:0"; empty for others
  std::string colourSpace;          // the file's own tag (oiio:ColorSpace); empty if none
  MetadataBlocks blocks;            // XMP and IPTC as the input stored them
};

// The description of a subimage read with `spec`, whose pixels are stored at
// `orientation` (1 upright, as EXIF and TIFF number them). A picture read
// turned upright is described upright: its windows become its own size at
// 0,0, since a turned window has no meaning in the file's coordinates.
FileDescription DescribeSource(const OIIO::ImageSpec& spec, const std::string& formatName,
                               int orientation);

// The description of a rendered part of the source: `left`, `top` is where
// the output lies in the data window, in render pixels. A render at reduced
// resolution has no place in the source's windows: its output is described
// at 0,0 with its own size. With `depthChosen` the output follows the
// render's depth instead of the input's sample type.
FileDescription DescribeOutput(FileDescription source, int left, int top, bool downsampled,
                               bool depthChosen);

// Sets the windows (for a `width` x `height` picture) and attributes on the
// spec of an output file.
void ApplyDescription(const FileDescription& description, int width, int height,
                      OIIO::ImageSpec& spec);

// OpenImageIO reads a JPEG's resolution from its EXIF block but the unit only
// from JFIF, so a JPEG whose unit only EXIF states reads as a mere aspect
// ratio. Where the numbers read are those of the EXIF block (description.
// blocks), and no other unit was read, the block's unit goes with them.
void KeepExifResolutionUnit(FileDescription& description);

// OpenImageIO's JPEG writer takes the unit's name (ResolutionUnit "in",
// "cm", "none") for JFIF, but puts only a number into its EXIF block (as
// encode_exif does), and an EXIF block without a unit means inches. Adds
// EXIF's number under the same name behind the name, which the JFIF part
// finds first; nothing when `spec` names no unit.
void AddExifResolutionUnit(OIIO::ImageSpec& spec);

}  // namespace prismdrifter
