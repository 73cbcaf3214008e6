// XMP packets and IPTC records carried whole from file to file. OpenImageIO
// parses both into attributes and writes back only some of the fields (its
// JPEG writer no XMP at all, its TIFF writer neither XMP nor IPTC), so the
// blocks are taken from the input's bytes and put into the output's.
#pragma once

#include <OpenImageIO/imageio.h>

#include <optional>
#include <string>

namespace prismdrifter {

// The resolution a JPEG's EXIF block states: its first directory's
// XResolution, YResolution and ResolutionUnit (1 none, 2 inch, 3 centimetre).
struct ExifResolution {
  double x = 0, y = 0;
  int unit = 2;  // what a block without the tag means
};

struct MetadataBlocks {
  std::string xmp;   // the XMP packet as stored, empty when none
  std::string iptc;  // IPTC-IIM records (the datasets themselves), empty when none
  // An EXIF block (a little TIFF) made for the output, for formats whose
  // writer leaves GPS out: PNG takes it whole, TIFF its GPS directory.
  std::string exif;
  // Read from a JPEG, not written: the reader takes the numbers from EXIF but
  // not its unit (see KeepExifResolutionUnit).
  std::optional<ExifResolution> exifResolution;

  // Whether there is nothing to put into the output.
  bool empty() const { return xmp.empty() && iptc.empty() && exif.empty(); }
};

// The blocks in the header of `bytes`, a file of OpenImageIO format
// `formatName`: JPEG (APP1 XMP, APP13 Photoshop IPTC), PNG (uncompressed iTXt
// XMP), TIFF (tags 700 and 33723 of the first directory). Nothing for other
// formats or for blocks that are malformed, compressed or split.
MetadataBlocks FindMetadataBlocks(const std::string& bytes, const std::string& formatName);

// Reads the first bytes of `path` that can hold the blocks (at most the
// whole file) and finds them there; nothing when it cannot be read.
MetadataBlocks ReadMetadataBlocks(const std::string& path, const std::string& formatName);

// `bytes`, a file OpenImageIO just wrote in format `formatName`, with the
// blocks put in: any XMP or IPTC block of the same kind the writer made is
// replaced. Formats without a place for them, and blocks too large for
// their place, leave the bytes as they are.
std::string WithMetadataBlocks(std::string bytes, const std::string& formatName,
                               const MetadataBlocks& blocks);

// Whether WithMetadataBlocks puts anything into a file of this format.
bool HoldsMetadataBlocks(const std::string& formatName);

// The EXIF block the writer of `formatName` needs beside its own output for
// GPS to reach the file (see MetadataBlocks::exif); empty when it needs none
// or `spec` holds no GPS.
std::string ExifBlockFor(const std::string& formatName, const OIIO::ImageSpec& spec);

}  // namespace prismdrifter
