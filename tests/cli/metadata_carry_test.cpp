// XMP, IPTC and GPS of a photograph reach every output format that can hold
// them, once, read back from the written file; and a JPEG keeps its chroma
// subsampling or takes the one asked for.
#include <OpenImageIO/imagebuf.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "cli_harness.h"

namespace cli_test {
namespace {

using MetadataCarryTest = CliTest;

// An XMP packet with fields OpenImageIO writes nowhere by itself.
const std::string kXmpPacket =
    "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>"
    "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
    "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description rdf:about=\"\" "
    "xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" xmlns:lr=\"http://ns.adobe.com/lightroom/1.0/\" "
    "xmp:Rating=\"4\"><lr:hierarchicalSubject><rdf:Bag><rdf:li>Places|Harbour</rdf:li>"
    "</rdf:Bag></lr:hierarchicalSubject></rdf:Description></rdf:RDF></x:xmpmeta>"
    "<?xpacket end=\"w\"?>";

// A photograph as a camera and a cataloguing program leave it: EXIF with GPS,
// IPTC (by-line, keywords, city) from the writer, and an XMP packet spliced
// in after the start of image, as OpenImageIO writes no XMP into a JPEG.
void WritePhotograph(const std::string& path, const char* subsampling) {
  // A small picture whose red rises with x, green with y and blue in diagonal steps of seven, so
  // its colours vary across and down.
  OIIO::ImageBuf picture(OIIO::ImageSpec(48, 32, 3, OIIO::TypeDesc::UINT8));
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 48; ++x) {
      const float value[3] = {static_cast<float>(x) / 47.0f, static_cast<float>(y) / 31.0f,
                              static_cast<float>((x + y) % 7) / 6.0f};
      picture.setpixel(x, y, value, 3);
    }
  }
  OIIO::ImageSpec& spec = picture.specmod();
  spec.attribute("IPTC:Creator", "Jane Doe");
  spec.attribute("Keywords", "harbour; dusk");
  spec.attribute("IPTC:City", "Leith");
  const float latitude[3] = {55.0f, 58.0f, 30.0f};
  spec.attribute("GPS:Latitude", OIIO::TypeDesc(OIIO::TypeDesc::FLOAT, 3), latitude);
  spec.attribute("GPS:LatitudeRef", "N");
  spec.attribute("jpeg:subsampling", subsampling);
  ASSERT_TRUE(picture.write(path + ".plain.jpg")) << picture.geterror();
  std::string bytes = FileBytes(path + ".plain.jpg");
  // The identifier is 28 characters; the length 29 takes in its closing NUL, which separates it
  // from the packet.
  const std::string payload = std::string("http://ns.adobe.com/xap/1.0/", 29) + kXmpPacket;
  std::string segment = "\xFF\xE1";
  // A JPEG segment's length is two bytes, high byte first, and counts itself but not the FF E1
  // marker, hence the + 2.
  segment.push_back(static_cast<char>((payload.size() + 2) >> 8));
  segment.push_back(static_cast<char>((payload.size() + 2) & 0xFF));
  // Offset 2 is just past the two-byte start of image marker, which has to stay first in the file.
  bytes.insert(2, segment + payload);
  FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_TRUE(file);
  ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
  ASSERT_EQ(std::fclose(file), 0);
}

// An absent attribute comes back as "(none)", so a comparison fails with a readable value instead
// of following a null pointer.
std::string Attribute(const OIIO::ImageSpec& spec, const char* name) {
  const OIIO::ParamValue* value = spec.find_attribute(name);
  return value ? value->get_string() : "(none)";
}

// The GPS latitude of a little-endian TIFF as its GPS directory holds it,
// "D/1,M/1,S/1"; OpenImageIO 2.4's TIFF reader does not read that directory.
std::string TiffGpsLatitude(const std::string& bytes) {
  // Reads size bytes at an offset, lowest byte first, by starting from the last one: 2A 00 gives
  // 42. A read past the end gives 0, so a truncated file leads to a wrong answer in the text, not
  // to an access out of bounds.
  auto number = [&](size_t at, int size) -> uint32_t {
    if (at + static_cast<size_t>(size) > bytes.size()) return 0;
    uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i)
      value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<size_t>(i)]);
    return value;
  };
  if (bytes.compare(0, 4, std::string("II*\0", 4)) != 0) return "(not little-endian TIFF)";
  // Looks a tag up in a directory: a two-byte count, then entries of 12 bytes, so the second entry
  // is at directory + 14. Returns the entry's offset, or 0 for none, which no entry can have since
  // the file begins with its header.
  auto find = [&](uint32_t directory, uint32_t tag) -> size_t {
    const uint32_t count = number(directory, 2);
    for (uint32_t i = 0; i < count; ++i) {
      const size_t entry = directory + 2 + 12 * size_t{i};
      if (number(entry, 2) == tag) return entry;
    }
    return 0;
  };
  // Bytes 4 to 7 of the header give the offset of the first directory; its entry 34853 in turn
  // holds the offset of the GPS directory, where tag 2 is the latitude.
  const size_t gps = find(number(4, 4), 34853);
  if (gps == 0) return "(no GPS directory)";
  const size_t latitude = find(number(gps + 8, 4), 2);
  // An entry is tag (2 bytes), type (2), count (4), value (4). Type 5 is a rational, and degrees,
  // minutes and seconds make three.
  if (latitude == 0 || number(latitude + 2, 2) != 5 || number(latitude + 4, 4) != 3)
    return "(no latitude of three rationals)";
  std::string text;
  // Three rationals take 24 bytes and cannot fit in the entry's four, so the value field holds
  // their offset. Each is a four-byte numerator and then a four-byte denominator, so the minutes
  // start at at + 8.
  const uint32_t at = number(latitude + 8, 4);
  for (uint32_t i = 0; i < 3; ++i) {
    text += (i ? "," : "") + std::to_string(number(at + 8 * i, 4)) + "/" +
            std::to_string(number(at + 8 * i + 4, 4));
  }
  return text;
}

// Renders one photograph into each format and reads the result back through OpenImageIO, except
// for the TIFF latitude and the XMP packet, which are looked for in the file's bytes.
TEST_F(MetadataCarryTest, XmpIptcAndGpsReachEveryFormatThatHoldsThem) {
  WritePhotograph(Path("photo.jpg"), "4:4:4");
  const struct {
    const char* output;
    bool wholeXmp;        // the packet byte for byte in the file
    const char* creator;  // IPTC by-line as read back
    const char* keywords;
    const char* latitude;  // as read back; none: a TIFF, read from its GPS directory
  } rows[] = {
      {"out.jpg", true, "Jane Doe", "harbour; dusk", "55, 58, 30"},
      {"out.tif", true, "Jane Doe", "harbour; dusk", nullptr},
      {"out.png", true, "Jane Doe", "harbour; dusk", "55, 58, 30"},
      {"out.exr", false, "Jane Doe", "harbour; dusk", "55, 58, 30"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.output);
    RunResult run = Run({"render", Path("photo.jpg"), "-o", Path(row.output)});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    auto input = OIIO::ImageInput::open(Path(row.output));
    ASSERT_TRUE(input) << OIIO::geterror();
    const OIIO::ImageSpec& spec = input->spec();
    EXPECT_EQ(Attribute(spec, "IPTC:Creator"), row.creator);
    EXPECT_EQ(Attribute(spec, "Keywords"), row.keywords);
    EXPECT_EQ(Attribute(spec, "IPTC:City"), "Leith");
    // A null latitude marks the TIFF row, where the rationals are compared as stored: 55/1, not
    // the 55 that the other formats read back as.
    if (row.latitude) {
      EXPECT_EQ(Attribute(spec, "GPS:Latitude"), row.latitude);
      EXPECT_EQ(Attribute(spec, "GPS:LatitudeRef"), "N");
    } else {
      EXPECT_EQ(TiffGpsLatitude(FileBytes(Path(row.output))), "55/1,58/1,30/1");
    }
    if (row.wholeXmp) {
      EXPECT_NE(FileBytes(Path(row.output)).find(kXmpPacket), std::string::npos);
    }
  }
  // From fields (OpenEXR carries no IPTC block) back into a JPEG: one by-line.
  RunResult run = Run({"render", Path("out.exr"), "-o", Path("again.jpg")});
  // The input here is the out.exr that the last row of the table wrote, so that row has to stay.
  ASSERT_EQ(run.exitCode, 0) << run.err;
  auto again = OIIO::ImageInput::open(Path("again.jpg"));
  ASSERT_TRUE(again) << OIIO::geterror();
  // The comparison is with the whole string, so a name carried over twice and joined would fail.
  EXPECT_EQ(Attribute(again->spec(), "IPTC:Creator"), "Jane Doe");
}

// Returns void because the ASSERT macros leave a function with a plain return.
void WriteBytes(const std::string& path, const std::string& bytes) {
  FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_TRUE(file);
  ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
  ASSERT_EQ(std::fclose(file), 0);
}

// Gives the lowest bytes of the value, highest first: 60002 in two bytes is EA 62. Higher bits are
// dropped, so the caller must choose enough bytes.
std::string BigEndian(uint32_t value, int bytes) {
  std::string out;
  for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
  return out;
}

// Builds a chunk as PNG lays it out: length, type, data, CRC. The length counts the data alone,
// while the CRC covers type and data; it is worked out bit by bit, starting from all ones and
// inverted at the end.
std::string PngChunk(const std::string& type, const std::string& data) {
  const std::string body = type + data;
  uint32_t crc = 0xFFFFFFFFu;
  for (const char ch : body) {
    crc ^= static_cast<unsigned char>(ch);
    for (int k = 0; k < 8; ++k) crc = (crc & 1) ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
  }
  return BigEndian(static_cast<uint32_t>(data.size()), 4) + body + BigEndian(~crc, 4);
}

// The blocks are found however far into the header they lie: here behind
// a few hundred KiB of private chunks or application segments.
TEST_F(MetadataCarryTest, XmpFoundFarIntoALargeHeader) {
  OIIO::ImageBuf picture(OIIO::ImageSpec(40, 24, 3, OIIO::TypeDesc::UINT8));
  ASSERT_TRUE(picture.write(Path("plain.png"))) << picture.geterror();
  ASSERT_TRUE(picture.write(Path("plain.jpg"))) << picture.geterror();

  std::string png = FileBytes(Path("plain.png"));
  // IHDR is 4 bytes of length, 4 of type, 13 of data and 4 of CRC. The new chunks go in at offset
  // 33 because IHDR must remain the first chunk.
  const size_t afterHeader = 8 + 25;  // signature, IHDR
  std::string chunks;
  // Each chunk adds 12 bytes to its 100000 of data, so the XMP chunk starts 300036 bytes after
  // IHDR.
  for (int i = 0; i < 3; ++i) chunks += PngChunk("prVt", std::string(100000, char('a' + i)));
  // The keyword is 17 characters; the five zero bytes are its terminator, the compression flag and
  // method (uncompressed), and the ends of an empty language tag and translated keyword.
  chunks += PngChunk("iTXt", std::string("XML:com.adobe.xmp\0\0\0\0\0", 22) + kXmpPacket);
  png.insert(afterHeader, chunks);
  WriteBytes(Path("far.png"), png);

  std::string jpeg = FileBytes(Path("plain.jpg"));
  std::string segments;
  // A segment's two-byte length cannot exceed 65535, so the distance is made of four segments;
  // with their markers and lengths they put 240016 bytes before the XMP.
  for (int i = 0; i < 4; ++i) {
    segments += "\xFF\xE9" + BigEndian(60002, 2) + std::string(60000, char('a' + i));
  }
  const std::string payload = std::string("http://ns.adobe.com/xap/1.0/", 29) + kXmpPacket;
  segments += "\xFF\xE1" + BigEndian(static_cast<uint32_t>(payload.size() + 2), 2) + payload;
  jpeg.insert(2, segments);
  WriteBytes(Path("far.jpg"), jpeg);

  for (const char* name : {"far.png", "far.jpg"}) {
    SCOPED_TRACE(name);
    const std::string output = Path(std::string("out-") + name);
    RunResult run = Run({"render", Path(name), "-o", output});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(FileBytes(output).find(kXmpPacket), std::string::npos);
  }
}

// With no option the output takes the source's subsampling, or 4:4:4 from a PNG, which has none;
// --subsampling overrides both.
TEST_F(MetadataCarryTest, JpegSubsamplingKeptOrChosen) {
  WritePhotograph(Path("420.jpg"), "4:2:0");
  WritePhotograph(Path("422.jpg"), "4:2:2");
  OIIO::ImageBuf plain(OIIO::ImageSpec(40, 24, 3, OIIO::TypeDesc::UINT8));
  ASSERT_TRUE(plain.write(Path("plain.png")));
  const struct {
    const char* input;
    std::vector<std::string> extra;
    const char* subsampling;  // as the output says
  } rows[] = {
      {"420.jpg", {}, "4:2:0"},
      {"422.jpg", {}, "4:2:2"},
      {"plain.png", {}, "4:4:4"},
      {"420.jpg", {"--subsampling", "4:4:4"}, "4:4:4"},
      {"plain.png", {"--subsampling", "4:2:0"}, "4:2:0"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.input) + " " + (row.extra.empty() ? "" : row.extra[1]));
    // Each row overwrites the same out.jpg, so the exit code is asserted before reading: a failed
    // run must not be judged by the previous row's file.
    std::vector<std::string> args{"render", Path(row.input), "-o", Path("out.jpg")};
    args.insert(args.end(), row.extra.begin(), row.extra.end());
    RunResult run = Run(args);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    auto input = OIIO::ImageInput::open(Path("out.jpg"));
    ASSERT_TRUE(input) << OIIO::geterror();
    EXPECT_EQ(input->spec().get_string_attribute("jpeg:subsampling"), row.subsampling);
  }
  // These must be refused with exit code 2: a value outside the three accepted ones, and a valid
  // value for an output that is not JPEG.
  const struct {
    std::vector<std::string> args;
    const char* message;
  } refused[] = {
      {{"-o", Path("x.jpg"), "--subsampling", "4:1:1"},
       "--subsampling takes 4:4:4, 4:2:2 or 4:2:0, not '4:1:1'"},
      {{"-o", Path("x.png"), "--subsampling", "4:2:0"},
       "--subsampling applies to JPEG output, not PNG"},
  };
  for (const auto& row : refused) {
    std::vector<std::string> args{"render"};
    args.insert(args.end(), row.args.begin(), row.args.end());
    RunResult run = Run(args);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find(row.message), std::string::npos) << run.err;
  }
}

}  // namespace
}  // namespace cli_test
