#include "images/metadata_blocks.h"

#include <OpenImageIO/platform.h>

// OpenImageIO's EXIF encoder, declared as its tiffutils.h does: that header
// also needs libtiff's headers, which nothing else here does.
OIIO_NAMESPACE_BEGIN
OIIO_API void encode_exif(const ImageSpec& spec, std::vector<char>& blob, OIIO::endian endianreq);
OIIO_NAMESPACE_END

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <optional>
#include <string_view>
#include <vector>

namespace prismdrifter {
namespace {

constexpr std::string_view kXmpSignature("http://ns.adobe.com/xap/1.0/\0", 29);
constexpr std::string_view kPhotoshopSignature("Photoshop 3.0\0", 14);
constexpr std::string_view kPngSignature("\x89PNG\r\n\x1a\n", 8);
constexpr std::string_view kPngXmpKeyword("XML:com.adobe.xmp\0", 18);
constexpr uint16_t kIptcResource = 0x0404;
constexpr uint16_t kTiffXmpTag = 700;
constexpr uint16_t kTiffIptcTag = 33723;
constexpr uint16_t kTiffGpsTag = 34853;
constexpr uint16_t kTiffXResolutionTag = 282;
constexpr uint16_t kTiffYResolutionTag = 283;
constexpr uint16_t kTiffResolutionUnitTag = 296;
// Headers larger than this are not searched: the blocks sit before the pixels.
constexpr size_t kMaxHeaderBytes = size_t{16} << 20;

// Reads `count` bytes, at most 4, most significant first: 01 2C gives 300. The caller must have
// checked that they lie inside `bytes`. The cast to unsigned char keeps a byte such as 0xFF from
// being sign-extended over the bits already gathered.
uint32_t Big(std::string_view bytes, size_t at, int count) {
  uint32_t value = 0;
  for (int i = 0; i < count; ++i)
    value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<size_t>(i)]);
  return value;
}

// The reverse of Big: 300 in 2 bytes appends 01 2C. Higher bits that do not fit in `count` bytes
// are dropped silently, so callers keep the value in range.
void PutBig(std::string& out, uint32_t value, int count) {
  for (int i = count - 1; i >= 0; --i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && text.substr(0, prefix.size()) == prefix;
}

// ---- JPEG: segments up to the start of scan.

struct JpegSegment {
  // Offsets count from the start of the file, so a writer can copy the segment whole, while
  // `payload` is a view into the same buffer and is valid only as long as that buffer is.
  size_t start = 0;  // of the marker
  size_t end = 0;    // past the payload
  unsigned char marker = 0;
  std::string_view payload;
};

// The marker segments before the scan; empty when the file is not a JPEG
// or a segment runs past its end. `ended`, when given, tells whether the
// walk reached the scan (or another end) within `bytes`.
std::vector<JpegSegment> JpegHeaderSegments(std::string_view bytes, bool* ended = nullptr) {
  std::vector<JpegSegment> segments;
  if (ended) *ended = false;
  if (bytes.size() < 4 || Big(bytes, 0, 2) != 0xFFD8) return segments;
  // Skips the two-byte start-of-image marker, which has no length field.
  size_t at = 2;
  while (at + 4 <= bytes.size() && static_cast<unsigned char>(bytes[at]) == 0xFF) {
    const auto marker = static_cast<unsigned char>(bytes[at + 1]);
    // Start of scan (DA) or end of image (D9): no further header segments with a length follow, so
    // the walk stops here.
    if (marker == 0xDA || marker == 0xD9 || marker == 0xFF) {
      if (ended) *ended = true;
      break;
    }
    // The length counts its own two bytes but not the marker. A length of 16 means 14 bytes of
    // payload at `at` + 4, and the next marker 18 bytes on.
    const size_t length = Big(bytes, at + 2, 2);
    // A length below 2 would make `length - 2` wrap round. A segment cut off by the end of `bytes`
    // drops the earlier ones too and leaves `ended` false, which makes ReadMetadataBlocks fetch
    // more of the file.
    if (length < 2 || at + 2 + length > bytes.size()) return {};
    segments.push_back(JpegSegment{at, at + 2 + length, marker, bytes.substr(at + 4, length - 2)});
    at += 2 + length;
  }
  return segments;
}

bool IsXmpSegment(const JpegSegment& s) {
  return s.marker == 0xE1 && StartsWith(s.payload, kXmpSignature);
}
bool IsPhotoshopSegment(const JpegSegment& s) {
  return s.marker == 0xED && StartsWith(s.payload, kPhotoshopSignature);
}

// The IPTC resource of a Photoshop image-resource block.
std::string IptcOfResources(std::string_view resources) {
  // Each resource is a 4-byte mark, a 2-byte id, a name padded to even length, a 4-byte size and
  // the data, so 12 bytes is the smallest one possible.
  size_t at = 0;
  while (at + 12 <= resources.size() && resources.substr(at, 4) == "8BIM") {
    const uint32_t id = Big(resources, at + 4, 2);
    // The name is a length byte followed by its characters, and the two together are padded to
    // even: an empty name takes 2 bytes, one of 3 characters takes 4, one of 4 takes 6.
    size_t nameBytes = 1 + static_cast<unsigned char>(resources[at + 6]);
    nameBytes += nameBytes % 2;
    const size_t sizeAt = at + 6 + nameBytes;
    if (sizeAt + 4 > resources.size()) break;
    const size_t size = Big(resources, sizeAt, 4);
    const size_t dataAt = sizeAt + 4;
    // Compared by subtraction so that a huge size cannot overflow a sum; the check above ensures
    // that `dataAt` is not past the end.
    if (size > resources.size() - dataAt) break;
    if (id == kIptcResource) return std::string(resources.substr(dataAt, size));
    // The stored size leaves out the padding byte: data of 5 bytes takes 6.
    at = dataAt + size + size % 2;
  }
  return {};
}

// The first non-empty block of each kind wins. A Photoshop segment without an IPTC resource leaves
// `iptc` empty, so a later one is still tried.
MetadataBlocks JpegBlocks(std::string_view bytes) {
  MetadataBlocks blocks;
  for (const JpegSegment& segment : JpegHeaderSegments(bytes)) {
    if (blocks.xmp.empty() && IsXmpSegment(segment))
      blocks.xmp = std::string(segment.payload.substr(kXmpSignature.size()));
    if (blocks.iptc.empty() && IsPhotoshopSegment(segment))
      blocks.iptc = IptcOfResources(segment.payload.substr(kPhotoshopSignature.size()));
  }
  return blocks;
}

// The two-byte length field covers itself and the payload, so the payload must not exceed
// kMaxJpegPayload; JpegWithBlocks checks that before calling.
std::string JpegSegmentBytes(unsigned char marker, std::string_view payload) {
  std::string out = {'\xFF', static_cast<char>(marker)};
  PutBig(out, static_cast<uint32_t>(payload.size() + 2), 2);
  out.append(payload);
  return out;
}

// 65535, the largest two-byte length, less the 2 bytes of the length field itself.
constexpr size_t kMaxJpegPayload = 65533;

std::string JpegWithBlocks(const std::string& bytes, const MetadataBlocks& blocks) {
  const std::vector<JpegSegment> segments = JpegHeaderSegments(bytes);
  if (segments.empty()) return bytes;
  std::string added;
  std::string xmpPayload = std::string(kXmpSignature) + blocks.xmp;
  // A block too large for one segment is not put in, and the flag then also keeps any segment of
  // that kind already in the file. XMP and IPTC are decided separately, so one can go in without
  // the other.
  const bool putXmp = !blocks.xmp.empty() && xmpPayload.size() <= kMaxJpegPayload;
  if (putXmp) added += JpegSegmentBytes(0xE1, xmpPayload);
  std::string resource = "8BIM";
  PutBig(resource, kIptcResource, 2);
  resource.append(2, '\0');  // empty name, padded to even
  // The size is that of the records alone; the padding byte added below for an odd size is not
  // counted.
  PutBig(resource, static_cast<uint32_t>(blocks.iptc.size()), 4);
  resource += blocks.iptc;
  if (blocks.iptc.size() % 2) resource.push_back('\0');
  const std::string iptcPayload = std::string(kPhotoshopSignature) + resource;
  const bool putIptc = !blocks.iptc.empty() && iptcPayload.size() <= kMaxJpegPayload;
  if (putIptc) added += JpegSegmentBytes(0xED, iptcPayload);

  // After the leading application segments (JFIF, EXIF, ICC), without the
  // writer's own blocks of the kinds put in.
  std::string out = bytes.substr(0, 2);
  // End of the last segment dealt with, from which the rest of the file, scan included, is copied
  // as it stands.
  size_t insertAt = 2;
  bool inserted = false;
  for (const JpegSegment& segment : segments) {
    const bool application = segment.marker >= 0xE0 && segment.marker <= 0xEF;
    // The first segment outside E0 to EF ends the leading application segments. With E0, E1, DB
    // the new blocks go between E1 and DB.
    if (!application && !inserted) {
      out += added;
      inserted = true;
    }
    if ((putXmp && IsXmpSegment(segment)) || (putIptc && IsPhotoshopSegment(segment))) {
      // A dropped segment must move this on as well: if it were the last one, the copy of the rest
      // would bring it back.
      insertAt = segment.end;
      continue;
    }
    out.append(bytes, segment.start, segment.end - segment.start);
    insertAt = segment.end;
  }
  // There were only application segments before the scan, so the blocks go after the last of them.
  if (!inserted) out += added;
  out.append(bytes, insertAt, std::string::npos);
  return out;
}

// ---- PNG: chunks up to the first IDAT.

uint32_t Crc32(std::string_view data) {
  // The CRC-32 that PNG uses, a byte at a time through a table made on the first call; C++ makes
  // that initialisation safe between threads. The text 123456789 gives CBF43926.
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  uint32_t crc = 0xFFFFFFFFu;
  for (char ch : data) crc = table[(crc ^ static_cast<unsigned char>(ch)) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

// `start` is the offset of the length field, so a chunk takes 12 + data.size() bytes of the file.
// The views point into the caller's buffer and must not outlive it.
struct PngChunk {
  size_t start = 0;
  std::string_view type;
  std::string_view data;
};

// Chunks before the first IDAT (that one last); empty when not a whole PNG header.
std::vector<PngChunk> PngHeaderChunks(std::string_view bytes) {
  std::vector<PngChunk> chunks;
  if (!StartsWith(bytes, kPngSignature)) return chunks;
  size_t at = kPngSignature.size();
  // 12 bytes surround the data of each chunk: length, type and CRC, 4 each. The CRC is stepped
  // over without being checked.
  while (at + 12 <= bytes.size()) {
    const size_t length = Big(bytes, at, 4);
    // The loop condition keeps the subtraction from wrapping. The test also applies to IDAT, so a
    // piece of a file counts as a whole header only once the first IDAT lies entirely within it.
    if (length > bytes.size() - at - 12) return {};
    chunks.push_back(PngChunk{at, bytes.substr(at + 4, 4), bytes.substr(at + 8, length)});
    if (chunks.back().type == "IDAT") return chunks;
    at += 12 + length;
  }
  // No IDAT was reached. Giving back nothing, not the chunks found so far, lets HoldsWholeHeader
  // take any non-empty result as a complete header.
  return {};
}

bool IsPngXmp(const PngChunk& chunk) {
  return chunk.type == "iTXt" && StartsWith(chunk.data, kPngXmpKeyword);
}

MetadataBlocks PngBlocks(std::string_view bytes) {
  MetadataBlocks blocks;
  for (const PngChunk& chunk : PngHeaderChunks(bytes)) {
    if (!IsPngXmp(chunk) || !blocks.xmp.empty()) continue;
    std::string_view rest = chunk.data.substr(kPngXmpKeyword.size());
    // The two bytes are the compression flag and the compression method.
    if (rest.size() < 2 || rest[0] != 0) continue;  // compressed: left to the library
    rest = rest.substr(2);
    // A language tag and a translated keyword, each ended by a zero and often empty, stand before
    // the packet. If `rest` is "en", two zeros and the packet, `language` is 2, `translated` is 3
    // and the packet starts at 4.
    const size_t language = rest.find('\0');
    if (language == std::string_view::npos) continue;
    const size_t translated = rest.find('\0', language + 1);
    if (translated == std::string_view::npos) continue;
    blocks.xmp = std::string(rest.substr(translated + 1));
  }
  return blocks;
}

// Puts in EXIF and XMP only; an IPTC block is left out of a PNG.
std::string PngWithBlocks(const std::string& bytes, const MetadataBlocks& blocks) {
  const std::vector<PngChunk> chunks = PngHeaderChunks(bytes);
  if (chunks.empty()) return bytes;
  // `body` is the 4-byte type followed by the data. The length field counts the data alone, while
  // the CRC covers both: 100 bytes of EXIF make a body of 104, a length field of 100 and a chunk
  // of 112.
  auto chunkOf = [](const std::string& body) {
    std::string chunk;
    PutBig(chunk, static_cast<uint32_t>(body.size() - 4), 4);
    chunk += body;
    PutBig(chunk, Crc32(body), 4);
    return chunk;
  };
  std::string chunk;
  if (!blocks.exif.empty()) chunk += chunkOf("eXIf" + blocks.exif);
  if (!blocks.xmp.empty()) {
    std::string body = "iTXt" + std::string(kPngXmpKeyword);
    body.append(4, '\0');  // not compressed, method 0, no language, no translated keyword
    chunk += chunkOf(body + blocks.xmp);
  }
  std::string out = bytes.substr(0, kPngSignature.size());
  size_t copiedTo = kPngSignature.size();
  for (const PngChunk& c : chunks) {
    const size_t end = c.start + 12 + c.data.size();
    // The new chunks go right before the first IDAT. `copiedTo` still marks the end of the chunk
    // before it, so the final append takes up the file at this IDAT.
    if (c.type == "IDAT") {
      out += chunk;
      break;
    }
    // A chunk is dropped only when a new one of its kind goes in, so XMP alone leaves an existing
    // eXIf chunk in place.
    const bool replaced =
        (IsPngXmp(c) && !blocks.xmp.empty()) || (c.type == "eXIf" && !blocks.exif.empty());
    if (!replaced) out.append(bytes, c.start, end - c.start);
    copiedTo = end;
  }
  out.append(bytes, copiedTo, std::string::npos);
  return out;
}

// ---- TIFF: the first directory.

struct TiffLayout {
  bool little = true;
  uint32_t directory = 0;
};

// Settles the byte order from the first 4 bytes. The number 42 after the two letters is itself
// stored in that order, hence the star before the zero in one case and after it in the other. The
// 8 bytes asked for include the directory offset that ReadTiffDirectory reads next.
bool ReadTiffLayout(std::string_view bytes, TiffLayout& layout) {
  if (bytes.size() < 8) return false;
  if (bytes.substr(0, 4) == std::string_view("II*\0", 4)) {
    layout.little = true;
  } else if (bytes.substr(0, 4) == std::string_view("MM\0*", 4)) {
    layout.little = false;
  } else {
    return false;  // BigTIFF and others
  }
  return true;
}

// As Big, but in the byte order of the file: 2C 01 is 300 when `little` is set. The caller checks
// the range here too.
uint32_t TiffNumber(std::string_view bytes, size_t at, int count, bool little) {
  if (!little) return Big(bytes, at, count);
  uint32_t value = 0;
  for (int i = count - 1; i >= 0; --i)
    value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<size_t>(i)]);
  return value;
}

void PutTiffNumber(std::string& out, uint32_t value, int count, bool little) {
  if (!little) return PutBig(out, value, count);
  for (int i = 0; i < count; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

struct TiffEntry {
  uint16_t tag = 0, type = 0;
  uint32_t count = 0;
  // Holds the value itself when it fits in 4 bytes, otherwise its offset in the file. Kept
  // undecoded, it can be written back unchanged in the same byte order.
  std::string valueField;  // the 4 bytes as stored
};

// Bytes per element of a TIFF field type, such as 2 for SHORT (3) and 8 for RATIONAL (5). The 0
// for an unknown type makes TiffEntryBytes return nothing.
size_t TiffTypeSize(uint16_t type) {
  switch (type) {
    case 1:
    case 2:
    case 6:
    case 7:
      return 1;
    case 3:
    case 8:
      return 2;
    case 4:
    case 9:
    case 11:
    case 13:
      return 4;
    case 5:
    case 10:
    case 12:
      return 8;
    default:
      return 0;
  }
}

// The entries of the first directory and what follows it; false when malformed.
bool ReadTiffDirectory(std::string_view bytes, bool little, uint32_t& at,
                       std::vector<TiffEntry>& entries, uint32_t& next) {
  // Bytes 4 to 7 of the header hold the offset of the first directory. AppendGpsDirectory relies
  // on this, changing those bytes to have another directory read.
  at = TiffNumber(bytes, 4, 4, little);
  if (at < 8 || static_cast<size_t>(at) + 2 > bytes.size()) return false;
  const uint32_t count = TiffNumber(bytes, at, 2, little);
  // A directory is a 2-byte count, 12 bytes an entry and the 4-byte offset of the next directory:
  // 126 bytes for 10 entries. The sum is made in size_t so that an offset near the 32-bit limit
  // does not wrap on a 64-bit machine.
  if (static_cast<size_t>(at) + 2 + size_t{12} * count + 4 > bytes.size()) return false;
  for (uint32_t i = 0; i < count; ++i) {
    const size_t e = at + 2 + size_t{12} * i;
    entries.push_back(TiffEntry{static_cast<uint16_t>(TiffNumber(bytes, e, 2, little)),
                                static_cast<uint16_t>(TiffNumber(bytes, e + 2, 2, little)),
                                TiffNumber(bytes, e + 4, 4, little),
                                std::string(bytes.substr(e + 8, 4))});
  }
  next = TiffNumber(bytes, at + 2 + size_t{12} * count, 4, little);
  return true;
}

// An entry's bytes; empty when they lie outside the file.
std::string TiffEntryBytes(std::string_view bytes, const TiffEntry& entry, bool little) {
  const size_t size = TiffTypeSize(entry.type) * entry.count;
  if (size == 0) return {};
  // Short values stand at the front of the field in either byte order. Two SHORTs (4 bytes) are
  // stored here; three (6 bytes) are stored elsewhere, with their offset here.
  if (size <= 4) return entry.valueField.substr(0, size);
  const uint32_t offset = TiffNumber(entry.valueField, 0, 4, little);
  if (offset > bytes.size() || size > bytes.size() - offset) return {};
  return std::string(bytes.substr(offset, size));
}

// A file whose first directory cannot be read gives empty blocks. If a tag occurs twice, the later
// entry counts.
MetadataBlocks TiffBlocks(std::string_view bytes) {
  MetadataBlocks blocks;
  TiffLayout layout;
  uint32_t at = 0, next = 0;
  std::vector<TiffEntry> entries;
  if (!ReadTiffLayout(bytes, layout) ||
      !ReadTiffDirectory(bytes, layout.little, at, entries, next)) {
    return blocks;
  }
  for (const TiffEntry& entry : entries) {
    if (entry.tag == kTiffXmpTag) blocks.xmp = TiffEntryBytes(bytes, entry, layout.little);
    if (entry.tag == kTiffIptcTag) blocks.iptc = TiffEntryBytes(bytes, entry, layout.little);
  }
  return blocks;
}

// Appends `data` at an even offset (as TIFF's offsets are); the value field
// of an entry that points there.
std::string AppendTiffValue(std::string& bytes, const std::string& data, bool little) {
  if (bytes.size() % 2) bytes.push_back('\0');
  std::string valueField;
  PutTiffNumber(valueField, static_cast<uint32_t>(bytes.size()), 4, little);
  bytes += data;
  return valueField;
}

// Appends a directory of `entries` (values in place or already in `bytes`)
// at an even offset, followed by `next`; where it starts.
uint32_t AppendTiffDirectory(std::string& bytes, const std::vector<TiffEntry>& entries,
                             uint32_t next, bool little) {
  if (bytes.size() % 2) bytes.push_back('\0');
  const auto directory = static_cast<uint32_t>(bytes.size());
  PutTiffNumber(bytes, static_cast<uint32_t>(entries.size()), 2, little);
  for (const TiffEntry& entry : entries) {
    PutTiffNumber(bytes, entry.tag, 2, little);
    PutTiffNumber(bytes, entry.type, 2, little);
    PutTiffNumber(bytes, entry.count, 4, little);
    bytes += entry.valueField;
  }
  PutTiffNumber(bytes, next, 4, little);
  return directory;
}

// `entry` in place of any other of its tag.
void ReplaceTiffEntry(std::vector<TiffEntry>& entries, const TiffEntry& entry) {
  entries.erase(std::remove_if(entries.begin(), entries.end(),
                               [&](const TiffEntry& e) { return e.tag == entry.tag; }),
                entries.end());
  entries.push_back(entry);
}

// Copies the GPS directory of `exif` (an EXIF block of the same byte order)
// to the end of `bytes`, its values with it; where it now starts, or nothing
// when the block has none.
std::optional<uint32_t> AppendGpsDirectory(const std::string& exif, bool little,
                                           std::string& bytes) {
  TiffLayout layout;
  uint32_t at = 0, next = 0;
  std::vector<TiffEntry> entries;
  if (exif.empty() || !ReadTiffLayout(exif, layout) || layout.little != little ||
      !ReadTiffDirectory(exif, little, at, entries, next)) {
    return std::nullopt;
  }
  std::optional<uint32_t> gpsAt;
  for (const TiffEntry& entry : entries)
    if (entry.tag == kTiffGpsTag) gpsAt = TiffNumber(entry.valueField, 0, 4, little);
  if (!gpsAt || *gpsAt < 8 || static_cast<size_t>(*gpsAt) + 2 > exif.size()) return std::nullopt;
  // The GPS directory read as if it were a first one.
  std::string shifted = exif;
  std::string pointer;
  PutTiffNumber(pointer, *gpsAt, 4, little);
  shifted.replace(4, 4, pointer);
  std::vector<TiffEntry> gpsEntries;
  if (!ReadTiffDirectory(shifted, little, at, gpsEntries, next)) return std::nullopt;
  for (TiffEntry& entry : gpsEntries) {
    const std::string data = TiffEntryBytes(exif, entry, little);
    if (data.size() > 4) entry.valueField = AppendTiffValue(bytes, data, little);
  }
  return AppendTiffDirectory(bytes, gpsEntries, 0, little);
}

// A new first directory at the end of the file with the blocks' tags, the
// old one left unreferenced: every other entry keeps its offsets.
std::string TiffWithBlocks(std::string bytes, const MetadataBlocks& blocks) {
  TiffLayout layout;
  uint32_t at = 0, next = 0;
  std::vector<TiffEntry> entries;
  if (!ReadTiffLayout(bytes, layout) ||
      !ReadTiffDirectory(bytes, layout.little, at, entries, next)) {
    return bytes;
  }
  const bool little = layout.little;
  auto addBlock = [&](uint16_t tag, const std::string& data) {
    if (data.empty()) return;
    TiffEntry entry{tag, 7, static_cast<uint32_t>(data.size()), {}};
    entry.valueField = data.size() <= 4 ? data + std::string(4 - data.size(), '\0')
                                        : AppendTiffValue(bytes, data, little);
    ReplaceTiffEntry(entries, entry);
  };
  if (bytes.size() + blocks.xmp.size() + blocks.iptc.size() + 16 * (entries.size() + 4) >
      UINT32_MAX) {
    return bytes;
  }
  addBlock(kTiffXmpTag, blocks.xmp);
  addBlock(kTiffIptcTag, blocks.iptc);
  const std::optional<uint32_t> gps = AppendGpsDirectory(blocks.exif, little, bytes);
  if (gps) {
    TiffEntry entry{kTiffGpsTag, 4, 1, {}};
    PutTiffNumber(entry.valueField, *gps, 4, little);
    ReplaceTiffEntry(entries, entry);
  }
  std::sort(entries.begin(), entries.end(),
            [](const TiffEntry& a, const TiffEntry& b) { return a.tag < b.tag; });
  const uint32_t directory = AppendTiffDirectory(bytes, entries, next, little);
  std::string header;
  PutTiffNumber(header, directory, 4, little);
  bytes.replace(4, 4, header);
  return bytes;
}

// The resolution in the first directory of the EXIF block of a JPEG's
// header, when it gives both numbers.
std::optional<ExifResolution> JpegExifResolution(std::string_view bytes) {
  constexpr std::string_view kExifSignature("Exif\0\0", 6);
  for (const JpegSegment& segment : JpegHeaderSegments(bytes)) {
    if (segment.marker != 0xE1 || !StartsWith(segment.payload, kExifSignature)) continue;
    const std::string_view tiff = segment.payload.substr(kExifSignature.size());
    TiffLayout layout;
    uint32_t at = 0, next = 0;
    std::vector<TiffEntry> entries;
    if (!ReadTiffLayout(tiff, layout) ||
        !ReadTiffDirectory(tiff, layout.little, at, entries, next)) {
      return std::nullopt;
    }
    ExifResolution resolution;
    std::optional<double> x, y;
    for (const TiffEntry& entry : entries) {
      if (entry.tag == kTiffResolutionUnitTag && entry.type == 3 && entry.count == 1)
        resolution.unit = static_cast<int>(TiffNumber(entry.valueField, 0, 2, layout.little));
      if ((entry.tag != kTiffXResolutionTag && entry.tag != kTiffYResolutionTag) ||
          entry.type != 5 || entry.count != 1) {
        continue;
      }
      const std::string rational = TiffEntryBytes(tiff, entry, layout.little);
      if (rational.size() != 8) continue;
      const uint32_t denominator = TiffNumber(rational, 4, 4, layout.little);
      if (denominator == 0) continue;
      const double value = TiffNumber(rational, 0, 4, layout.little) / double(denominator);
      (entry.tag == kTiffXResolutionTag ? x : y) = value;
    }
    if (!x || !y) return std::nullopt;
    resolution.x = *x;
    resolution.y = *y;
    return resolution;
  }
  return std::nullopt;
}

}  // namespace

MetadataBlocks FindMetadataBlocks(const std::string& bytes, const std::string& formatName) {
  if (formatName == "jpeg") {
    MetadataBlocks blocks = JpegBlocks(bytes);
    blocks.exifResolution = JpegExifResolution(bytes);
    return blocks;
  }
  if (formatName == "png") return PngBlocks(bytes);
  if (formatName == "tiff") return TiffBlocks(bytes);
  return {};
}

namespace {

// Whether `bytes` hold the whole header the blocks of a JPEG or PNG are
// looked for in: reading more of the file would find no other blocks.
bool HoldsWholeHeader(std::string_view bytes, const std::string& formatName) {
  // The walk gives chunks only when it has met a complete first IDAT, so a non-empty result is
  // enough.
  if (formatName == "png") return !PngHeaderChunks(bytes).empty();
  if (formatName == "jpeg") {
    bool ended = false;
    JpegHeaderSegments(bytes, &ended);
    return ended;
  }
  // For any other format the caller reads on up to its limit.
  return false;
}

}  // namespace

MetadataBlocks ReadMetadataBlocks(const std::string& path, const std::string& formatName) {
  if (!HoldsMetadataBlocks(formatName)) return {};
  std::ifstream file(path, std::ios::binary);
  if (!file) return {};
  // JPEG and PNG keep them in the header, so the file is read in growing
  // pieces until the header is whole; a TIFF's may lie anywhere, so the
  // whole file. Never more than kMaxHeaderBytes.
  file.seekg(0, std::ios::end);
  // tellg gives -1 on failure, which the test for `size <= 0` below catches along with an empty
  // file.
  const std::streamoff size = file.tellg();
  file.seekg(0);
  if (size <= 0) return {};
  const size_t limit = std::min(static_cast<size_t>(size), kMaxHeaderBytes);
  const bool wholeFile = formatName == "tiff";
  std::string bytes;
  // JPEG and PNG start with 64 KiB, doubled each round (128, 256 and so on) up to the limit; a
  // smaller file is asked for whole at once.
  size_t wanted = wholeFile ? limit : std::min(limit, size_t{64} << 10);
  while (true) {
    // The bytes already read stay, and the stream goes on from where they end, so each round
    // fetches only the new part.
    const size_t had = bytes.size();
    bytes.resize(wanted);
    file.read(bytes.data() + had, static_cast<std::streamsize>(wanted - had));
    // Cuts off the zeros that resize added beyond what was really read. A short read also sets the
    // stream's fail state, which ends the loop below.
    bytes.resize(had + static_cast<size_t>(file.gcount()));
    if (!file || bytes.size() >= limit || HoldsWholeHeader(bytes, formatName)) break;
    wanted = std::min(limit, wanted * 2);
  }
  // Whatever was read is searched, even if the limit or a failed read ended the loop before the
  // header was whole.
  return FindMetadataBlocks(bytes, formatName);
}

std::string WithMetadataBlocks(std::string bytes, const std::string& formatName,
                               const MetadataBlocks& blocks) {
  if (blocks.empty()) return bytes;
  if (formatName == "jpeg") return JpegWithBlocks(bytes, blocks);
  if (formatName == "png") return PngWithBlocks(bytes, blocks);
  // The TIFF writer appends to the buffer it is given, so it takes over this one; the other two
  // build a new string.
  if (formatName == "tiff") return TiffWithBlocks(std::move(bytes), blocks);
  return bytes;
}

std::string ExifBlockFor(const std::string& formatName, const OIIO::ImageSpec& spec) {
  if (formatName != "png" && formatName != "tiff") return {};
  // One attribute named with the GPS: prefix is enough to have the block made. Without any, the
  // encoding is skipped and the writer's output needs no addition.
  bool gps = false;
  for (const OIIO::ParamValue& attribute : spec.extra_attribs)
    gps = gps || StartsWith(attribute.name().string(), "GPS:");
  if (!gps) return {};
  std::vector<char> blob;
  // OpenImageIO's TIFF writer writes the byte order of this machine.
  OIIO::encode_exif(spec, blob, OIIO::endian::native);
  return std::string(blob.begin(), blob.end());
}

// Must name the same formats as the branches in FindMetadataBlocks and WithMetadataBlocks:
// ReadMetadataBlocks does not even open a file of a format missing here.
bool HoldsMetadataBlocks(const std::string& formatName) {
  return formatName == "jpeg" || formatName == "png" || formatName == "tiff";
}

}  // namespace prismdrifter
