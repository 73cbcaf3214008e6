// What `prismdrifter render` keeps from a real-world file besides its pixels:
// orientation, windows, sample type, alpha, attributes, subimages, and how
// it refuses damaged files.
#include <OpenImageIO/imagebuf.h>
#include <OpenImageIO/imagebufalgo.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <utility>

#include "cli_harness.h"
#include "test_images.h"

namespace cli_test {
namespace {

using OIIO::TypeDesc;
using FileCarryTest = CliTest;

// Varied colour, so a turned, mirrored or shifted picture shows.
OIIO::ImageBuf Picture(int width, int height, int channels, TypeDesc type, float alpha = 1.0f) {
  // Each colour channel repeats with its own period, 17, 13 or 9, and is divided by one less, so
  // it spans 0 to 1. Pixel 1,0 gets 7/16, 5/12 and 1/8. Alpha is the same everywhere.
  OIIO::ImageBuf picture(OIIO::ImageSpec(width, height, channels, type));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const float value[4] = {static_cast<float>((x * 7 + y * 3) % 17) / 16.0f,
                              static_cast<float>((x * 5 + y * 11) % 13) / 12.0f,
                              static_cast<float>((x + y * 2) % 9) / 8.0f, alpha};
      // The channel count limits how many of the four values are used: one for grey, and three for
      // RGB, where alpha is ignored.
      picture.setpixel(x, y, value, channels);
    }
  }
  return picture;
}

// ASSERT_TRUE needs a function returning void and leaves this helper only. The test is marked as
// failed but carries on after the call.
void Save(OIIO::ImageBuf& picture, const std::string& path) {
  ASSERT_TRUE(picture.write(path)) << picture.geterror();
}

// The bytes are read before the file is opened again, because opening with trunc empties it. The
// temporary stream closes at the end of the statement, so the shorter file is complete on return.
void Truncate(const std::string& path) {
  std::string bytes = FileBytes(path);
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes.substr(0, bytes.size() / 2);
}

// The smallest ICC header libpng accepts: 132 bytes, RGB to XYZ, D50, no tags.
std::vector<unsigned char> IccProfile() {
  // Starting from zeros leaves every field not set below at 0, among them the tag count in the
  // four bytes after the 128-byte header.
  std::vector<unsigned char> profile(132, 0);
  // Copies exactly four characters and leaves out the literal's closing zero, which would
  // overwrite the next field.
  auto put = [&](size_t at, const char* four) {
    for (int i = 0; i < 4; ++i) profile[at + i] = static_cast<unsigned char>(four[i]);
  };
  // The size is stored big-endian in the first four bytes; 132 fits in the last of them.
  profile[3] = 132;
  profile[8] = 2, profile[9] = 0x10;  // version 2.1
  put(12, "mntr"), put(16, "RGB "), put(20, "XYZ "), put(36, "acsp");
  const unsigned char d50[12] = {0, 0, 0xF6, 0xD6, 0, 1, 0, 0, 0, 0, 0xD3, 0x2D};
  std::copy(std::begin(d50), std::end(d50), profile.begin() + 68);
  return profile;
}

// Writes the pictures as the subimages of one file, in order. The number of pictures is fixed at
// the first open.
void Subimages(const std::string& path, std::vector<OIIO::ImageBuf>& pictures) {
  std::vector<OIIO::ImageSpec> specs;
  // All the specs are gathered first, because the opening call takes the complete set.
  for (OIIO::ImageBuf& picture : pictures) specs.push_back(picture.spec());
  auto out = OIIO::ImageOutput::create(path);
  ASSERT_TRUE(out);
  ASSERT_TRUE(out->open(path, static_cast<int>(specs.size()), specs.data())) << out->geterror();
  for (size_t i = 0; i < pictures.size(); ++i) {
    // The first open already stands at subimage 0; each later one has to be appended before its
    // pixels are written.
    if (i > 0) {
      ASSERT_TRUE(out->open(path, specs[i], OIIO::ImageOutput::AppendSubimage));
    }
    ASSERT_TRUE(pictures[i].write(out.get())) << pictures[i].geterror();
  }
  // A writer may finish the file only on closing, so a failure here counts like a failed write.
  ASSERT_TRUE(out->close());
}

// The input files, each shaped like one met in the field.
enum class Fixture {
  kTurnedJpeg,   // 40x30 stored, EXIF orientation 6
  kIccTiff,      // RGB 8-bit, ICC profile, 300 dpi
  kPlateExr,     // half RGBA, data 64x48 at 10,20 in a 100x80 display, attributes
  kRgbPng,       // RGB 8-bit, nothing else
  kDensePng,     // RGB 8-bit, 100 pixels per centimetre
  kExifCmJpeg,   // 100 pixels per centimetre in EXIF only (JFIF: an aspect ratio)
  kClearPng,     // RGBA 8-bit, half transparent
  kPagesTiff,    // three 16-bit RGB pages
  kAnimatedGif,  // two frames
  kPartsExr,     // two parts
  kCutJpeg,      // the first half of a JPEG file
  kCutPng,       // the first half of a PNG file
};

std::string MakeFixture(Fixture fixture, const std::string& dir) {
  switch (fixture) {
    case Fixture::kTurnedJpeg: {
      OIIO::ImageBuf picture = Picture(40, 30, 3, TypeDesc::UINT8);
      picture.specmod().attribute("Orientation", 6);
      picture.specmod().attribute("Make", "Field Camera");
      Save(picture, dir + "/turned.jpg");
      return dir + "/turned.jpg";
    }
    case Fixture::kIccTiff: {
      OIIO::ImageBuf picture = Picture(24, 16, 3, TypeDesc::UINT8);
      std::vector<unsigned char> icc = IccProfile();
      picture.specmod().attribute("ICCProfile", TypeDesc(TypeDesc::UINT8, icc.size()), icc.data());
      picture.specmod().attribute("XResolution", 300.0f);
      picture.specmod().attribute("YResolution", 300.0f);
      picture.specmod().attribute("ResolutionUnit", "in");
      Save(picture, dir + "/icc.tif");
      return dir + "/icc.tif";
    }
    case Fixture::kPlateExr: {
      OIIO::ImageBuf picture = Picture(64, 48, 4, TypeDesc::HALF);
      OIIO::ImageSpec& spec = picture.specmod();
      picture.set_origin(10, 20);
      spec.full_x = 0, spec.full_y = 0, spec.full_width = 100, spec.full_height = 80;
      spec.attribute("Copyright", "Plate Unit");
      const int fps[2] = {24, 1};
      spec.attribute("FramesPerSecond", TypeDesc::TypeRational, fps);
      const float chromaticities[8] = {0.64f, 0.33f, 0.3f, 0.6f, 0.15f, 0.06f, 0.3127f, 0.329f};
      spec.attribute("chromaticities", TypeDesc(TypeDesc::FLOAT, 8), chromaticities);
      Save(picture, dir + "/plate.exr");
      return dir + "/plate.exr";
    }
    case Fixture::kRgbPng: {
      OIIO::ImageBuf picture = Picture(24, 16, 3, TypeDesc::UINT8);
      Save(picture, dir + "/rgb.png");
      return dir + "/rgb.png";
    }
    case Fixture::kDensePng: {
      OIIO::ImageBuf picture = Picture(24, 16, 3, TypeDesc::UINT8);
      picture.specmod().attribute("XResolution", 100.0f);
      picture.specmod().attribute("YResolution", 100.0f);
      picture.specmod().attribute("ResolutionUnit", "cm");
      Save(picture, dir + "/dense.png");
      return dir + "/dense.png";
    }
    case Fixture::kExifCmJpeg: {
      OIIO::ImageBuf picture = Picture(24, 16, 3, TypeDesc::UINT8);
      picture.specmod().attribute("XResolution", 100.0f);
      picture.specmod().attribute("YResolution", 100.0f);
      picture.specmod().attribute("ResolutionUnit", 3);  // as EXIF numbers it
      Save(picture, dir + "/exif-cm.jpg");
      return dir + "/exif-cm.jpg";
    }
    case Fixture::kClearPng: {
      OIIO::ImageBuf picture = Picture(24, 16, 4, TypeDesc::UINT8, 0.5f);
      Save(picture, dir + "/clear.png");
      return dir + "/clear.png";
    }
    case Fixture::kPagesTiff: {
      std::vector<OIIO::ImageBuf> pages;
      for (int page = 0; page < 3; ++page)
        pages.push_back(Picture(20 + page, 12, 3, TypeDesc::UINT16));
      Subimages(dir + "/pages.tif", pages);
      return dir + "/pages.tif";
    }
    case Fixture::kAnimatedGif: {
      std::vector<OIIO::ImageBuf> frames{Picture(20, 12, 3, TypeDesc::UINT8),
                                         Picture(20, 12, 3, TypeDesc::UINT8)};
      Subimages(dir + "/anim.gif", frames);
      return dir + "/anim.gif";
    }
    case Fixture::kPartsExr: {
      // OpenEXR's parts share one display window.
      std::vector<OIIO::ImageBuf> parts{Picture(20, 12, 4, TypeDesc::HALF),
                                        Picture(20, 12, 4, TypeDesc::HALF)};
      parts[0].specmod().attribute("name", "beauty");
      parts[1].specmod().attribute("name", "matte");
      Subimages(dir + "/parts.exr", parts);
      return dir + "/parts.exr";
    }
    case Fixture::kCutJpeg:
    case Fixture::kCutPng: {
      const std::string path = dir + (fixture == Fixture::kCutJpeg ? "/cut.jpg" : "/cut.png");
      OIIO::ImageBuf noise(OIIO::ImageSpec(128, 128, 3, TypeDesc::UINT8));
      OIIO::ImageBufAlgo::noise(noise, "uniform", 0.0f, 1.0f);
      Save(noise, path);
      Truncate(path);
      return path;
    }
  }
  return {};
}

// What an output file holds, in one line.
struct Layout {
  // The tests fill this by position: {30, 40, 3, u8, 1, 0, 0, 30, 40} is 30 x 40, 3 channels,
  // 8-bit, one subimage, origin 0,0 and a 30 x 40 display. Adding a field in the middle would
  // shift every row.
  int width = 0, height = 0, channels = 0;
  TypeDesc type;
  int subimages = 0;
  int x = 0, y = 0, fullWidth = 0, fullHeight = 0;  // data origin, display size
};

Layout LayoutOf(const std::string& path, OIIO::ImageSpec* firstSpec = nullptr) {
  Layout layout;
  auto in = OIIO::ImageInput::open(path);
  if (!in) {
    // The function returns a value, which rules out ASSERT. The failure is recorded here and the
    // all-zero layout goes back to the caller.
    ADD_FAILURE() << "cannot read " << path << ": " << OIIO::geterror();
    return layout;
  }
  const OIIO::ImageSpec& spec = in->spec();
  // The subimage count starts at 0 and the loop below raises it until a seek fails, so a file of
  // three pages ends at 3.
  layout = {spec.width, spec.height, spec.nchannels,  spec.format,     0,
            spec.x,     spec.y,      spec.full_width, spec.full_height};
  // Copied before the loop moves the reader on, so it is the first subimage's spec that the caller
  // gets.
  if (firstSpec) *firstSpec = spec;
  while (in->seek_subimage(layout.subimages, 0)) ++layout.subimages;
  return layout;
}

// The ResolutionUnit (tag 296) of the first directory of a JPEG's EXIF
// block: EXIF's number, or "(none)" when the block or the tag is missing.
std::string JpegExifResolutionUnit(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  auto number = [](const std::string& b, size_t at, int count, bool little) {
    unsigned value = 0;
    for (int i = 0; i < count; ++i) {
      const auto byte = static_cast<unsigned char>(b.at(at + (little ? count - 1 - i : i)));
      value = value << 8 | byte;
    }
    return value;
  };
  for (size_t at = 2; at + 4 <= bytes.size() && bytes[at + 1] != '\xDA';) {
    const size_t length = number(bytes, at + 2, 2, false);
    if (bytes[at + 1] == '\xE1' && bytes.compare(at + 4, 6, std::string("Exif\0\0", 6)) == 0) {
      const std::string tiff = bytes.substr(at + 10, length - 8);
      const bool little = tiff[0] == 'I';
      const size_t directory = number(tiff, 4, 4, little);
      for (unsigned i = 0, n = number(tiff, directory, 2, little); i < n; ++i) {
        const size_t entry = directory + 2 + 12 * i;
        if (number(tiff, entry, 2, little) == 296)
          return std::to_string(number(tiff, entry + 8, 2, little));
      }
      return "(none)";
    }
    at += 2 + length;
  }
  return "(none)";
}

// Orientation 1 is upright whether written or not; "EXIF ResolutionUnit" is
// that of a JPEG's EXIF block alone.
std::string AttributeText(const OIIO::ImageSpec& spec, const std::string& path,
                          const std::string& name) {
  if (name == "EXIF ResolutionUnit") return JpegExifResolutionUnit(path);
  if (name == "Orientation") return std::to_string(spec.get_int_attribute(name, 1));
  const OIIO::ParamValue* value = spec.find_attribute(name);
  return value ? value->get_string() : "(none)";
}

TEST_F(FileCarryTest, OutputsKeepWhatTheInputCarries) {
  const TypeDesc u8 = TypeDesc::UINT8, u16 = TypeDesc::UINT16, half = TypeDesc::HALF,
                 f32 = TypeDesc::FLOAT;
  const struct {
    Fixture input;
    std::vector<std::string> args;  // after "-o OUTPUT"
    const char* output;
    Layout layout;
    // Each with its expected text, "(none)" for dropped.
    std::vector<std::pair<const char*, const char*>> attributes;
  } rows[] = {
      {Fixture::kTurnedJpeg,
       {},
       "out.jpg",
       {30, 40, 3, u8, 1, 0, 0, 30, 40},
       {{"Orientation", "1"}, {"Make", "Field Camera"}}},
      {Fixture::kIccTiff,
       {},
       "out.tif",
       {24, 16, 3, u8, 1, 0, 0, 24, 16},
       {{"XResolution", "300"}}},
      {Fixture::kIccTiff,
       {},
       "out.jpg",
       {24, 16, 3, u8, 1, 0, 0, 24, 16},
       {{"YResolution", "300"}}},
      // A PNG's density (read back per inch) keeps its unit in a JPEG.
      {Fixture::kDensePng,
       {},
       "out.jpg",
       {24, 16, 3, u8, 1, 0, 0, 24, 16},
       {{"ResolutionUnit", "in"}, {"XResolution", "254"}}},
      {Fixture::kDensePng,
       {},
       "out.tif",
       {24, 16, 3, u8, 1, 0, 0, 24, 16},
       {{"XResolution", "254"}}},
      // A unit only EXIF states is kept in every format; a JPEG's EXIF block
      // states it too (without it, it would mean inches).
      {Fixture::kExifCmJpeg,
       {},
       "out.jpg",
       {24, 16, 3, u8, 1, 0, 0, 24, 16},
       {{"ResolutionUnit", "cm"}, {"EXIF ResolutionUnit", "3"}}},
      {Fixture::kExifCmJpeg,
       {},
       "out.tif",
       {24, 16, 3, u8, 1, 0, 0, 24, 16},
       {{"ResolutionUnit", "cm"}}},
      {Fixture::kExifCmJpeg,
       {},
       "out.png",
       {24, 16, 3, u8, 1, 0, 0, 24, 16},
       {{"XResolution", "254"}}},
      {Fixture::kPlateExr,
       {},
       "out.exr",
       {64, 48, 4, half, 1, 10, 20, 100, 80},
       {{"Copyright", "Plate Unit"},
        {"FramesPerSecond", "24/1"},
        {"chromaticities", "0.64, 0.33, 0.3, 0.6, 0.15, 0.06, 0.3127, 0.329"}}},
      {Fixture::kPlateExr,
       {"--region", "5,6,40,30"},
       "out.exr",
       {35, 24, 4, half, 1, 15, 26, 100, 80},
       {{"Copyright", "Plate Unit"}}},
      {Fixture::kPlateExr,
       {"--region", "-5,-6,40,30"},
       "out.exr",
       {40, 30, 4, half, 1, 10, 20, 100, 80},
       {{"Copyright", "Plate Unit"}}},
      {Fixture::kPlateExr,
       {"--downsample", "1/2"},
       "out.exr",
       {32, 24, 4, half, 1, 0, 0, 32, 24},
       {{"Copyright", "Plate Unit"}}},
      {Fixture::kPlateExr,
       {"--depth", "32"},
       "out.exr",
       {64, 48, 4, f32, 1, 10, 20, 100, 80},
       {{"Copyright", "Plate Unit"}}},
      {Fixture::kRgbPng,
       {"--set", "Distance=9"},
       "out.png",
       {24, 16, 3, u8, 1, 0, 0, 24, 16},
       {{"Orientation", "1"}}},
      {Fixture::kRgbPng,
       {"--set", "Distance=9", "--set", "Weight Green=100", "--set", "Weight Blue=100", "--set",
        "Tiling=Off"},
       "out.png",
       {24, 16, 4, u8, 1, 0, 0, 24, 16},
       {{"Orientation", "1"}}},
      {Fixture::kRgbPng,
       {"--depth", "16"},
       "out.tif",
       {24, 16, 3, u16, 1, 0, 0, 24, 16},
       {{"Orientation", "1"}}},
      {Fixture::kClearPng, {}, "out.png", {24, 16, 4, u8, 1, 0, 0, 24, 16}, {{"Orientation", "1"}}},
      {Fixture::kPagesTiff,
       {},
       "out.tif",
       {20, 12, 3, u16, 3, 0, 0, 20, 12},
       {{"Orientation", "1"}}},
      {Fixture::kAnimatedGif,
       {},
       "out.gif",
       {20, 12, 4, u8, 2, 0, 0, 20, 12},
       {{"Orientation", "1"}}},
      {Fixture::kPartsExr, {}, "out.exr", {20, 12, 4, half, 2, 0, 0, 20, 12}, {{"name", "beauty"}}},
  };
  for (const auto& row : rows) {
    const std::string input = MakeFixture(row.input, dir_);
    std::vector<std::string> args{"render", input, "-o", Path(row.output)};
    args.insert(args.end(), row.args.begin(), row.args.end());
    SCOPED_TRACE(input + " -> " + row.output + " " + ::testing::PrintToString(row.args));
    RunResult run = Run(args);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    OIIO::ImageSpec spec;
    const Layout got = LayoutOf(Path(row.output), &spec);
    const Layout& want = row.layout;
    EXPECT_EQ(std::vector<int>({got.width, got.height, got.channels, got.subimages, got.x, got.y,
                                got.fullWidth, got.fullHeight}),
              std::vector<int>({want.width, want.height, want.channels, want.subimages, want.x,
                                want.y, want.fullWidth, want.fullHeight}));
    EXPECT_EQ(got.type, want.type) << got.type.c_str();
    for (const auto& [attribute, value] : row.attributes) {
      EXPECT_EQ(AttributeText(spec, Path(row.output), attribute), value) << attribute;
    }
    std::remove(Path(row.output).c_str());
  }
}

// The bytes themselves are compared for TIFF and JPEG; for PNG the presence of the chunk has to
// do.
TEST_F(FileCarryTest, IccProfileIsCarriedByteForByte) {
  const std::string input = MakeFixture(Fixture::kIccTiff, dir_);
  RunResult run = Run({"render", input, "-o", Path("out.png")});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // OpenImageIO 2.4 reads no profile back from a PNG; its chunk shows it is there.
  EXPECT_NE(FileBytes(Path("out.png")).find("iCCP"), std::string::npos);
  for (const char* output : {"out.tif", "out.jpg"}) {
    SCOPED_TRACE(output);
    RunResult run = Run({"render", input, "-o", Path(output)});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    OIIO::ImageSpec spec;
    // Called for the spec alone; the layout it returns is not needed.
    LayoutOf(Path(output), &spec);
    const OIIO::ParamValue* icc = spec.find_attribute("ICCProfile");
    ASSERT_NE(icc, nullptr);
    // The attribute is an array of bytes, so the size of its type is the profile's length, 132
    // here.
    const auto* bytes = static_cast<const unsigned char*>(icc->data());
    EXPECT_EQ(std::vector<unsigned char>(bytes, bytes + icc->type().size()), IccProfile());
  }
}

// Refusals: exit 2, one line of the command's own, and no output file.
TEST_F(FileCarryTest, RefusesWhatItCannotCarryOrDecode) {
  const struct {
    Fixture input;
    const char* output;
    // Looked for anywhere in the line, because the scratch directory stands before the file name
    // and changes from test to test.
    const char* message;
    std::vector<std::string> args;
  } rows[] = {
      {Fixture::kPagesTiff, "out.png", "pages.tif holds 3 subimages", {}},
      {Fixture::kAnimatedGif, "out.jpg", "anim.gif holds 2 subimages", {}},
      {Fixture::kAnimatedGif, "out.gif", "a frame of a sequence is one picture", {"--frames", "1"}},
      {Fixture::kPartsExr, "out.png", "parts.exr holds 2 subimages", {}},
      {Fixture::kCutJpeg, "out.png", "cut.jpg: JPEG error: Premature end of JPEG file", {}},
      {Fixture::kCutPng, "out.png", "cut.png: Read error: hit end of file", {}},
  };
  // The files are refused for different reasons: some hold more pictures than the output can take,
  // one meets --frames, and two break off while being decoded.
  for (const auto& row : rows) {
    const std::string input = MakeFixture(row.input, dir_);
    SCOPED_TRACE(input);
    std::vector<std::string> args{"render", input, "-o", Path(row.output)};
    args.insert(args.end(), row.args.begin(), row.args.end());
    RunResult run = Run(args);
    EXPECT_EQ(run.exitCode, 2);
    // The command's own prefix has to come first, so a line printed by a library ahead of it would
    // fail.
    EXPECT_EQ(run.err.find("prismdrifter: "), 0u) << run.err;
    EXPECT_NE(run.err.find(row.message), std::string::npos) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    // An output that was started and then given up would show here as leftover bytes.
    EXPECT_EQ(FileBytes(Path(row.output)), "");
    // With the inputs gone too, the empty directory asked for at the end covers temporary files
    // left by any row.
    std::remove(input.c_str());
  }
  EXPECT_EQ(Files(), std::vector<std::string>{});
}

// The note about alpha comes only when the render's alpha is really lost.
TEST_F(FileCarryTest, AlphaNoteOnlyWhenAlphaIsLost) {
  const struct {
    Fixture input;
    std::vector<std::string> args;
    // Compared with whether the note was found, so a note too many fails just as a missing one
    // does.
    bool noted;
  } rows[] = {
      {Fixture::kRgbPng, {}, false},
      {Fixture::kRgbPng,
       {"--set", "Distance=9", "--set", "Weight Green=100", "--set", "Weight Blue=100", "--set",
        "Tiling=Off"},
       true},
      {Fixture::kClearPng, {}, true},
  };
  for (const auto& row : rows) {
    // The output is JPEG throughout, so whether the note comes depends on the render and not on
    // the format.
    std::vector<std::string> args{"render", MakeFixture(row.input, dir_), "-o", Path("out.jpg")};
    args.insert(args.end(), row.args.begin(), row.args.end());
    SCOPED_TRACE(::testing::PrintToString(args));
    RunResult run = Run(args);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The second row uses the settings that gave an RGB input a fourth channel in
    // OutputsKeepWhatTheInputCarries; here that channel has nowhere to go. With default settings
    // the same picture has no alpha to lose.
    EXPECT_EQ(run.err.find("holds no alpha") != std::string::npos, row.noted) << run.err;
  }
}

// The picture as seen, by the orientation tag's definition (the 0th row and
// column of the stored picture are, in turn: 1 top, left; 2 top, right;
// 3 bottom, right; 4 bottom, left; 5 left, top; 6 right, top; 7 right,
// bottom; 8 left, bottom). OpenImageIO 2.4's reorient swaps 5 and 7.
OIIO::ImageBuf Upright(const OIIO::ImageBuf& stored, int orientation) {
  namespace algo = OIIO::ImageBufAlgo;
  // Cases 5 to 8 exchange width and height; 2 to 4 keep them.
  switch (orientation) {
    case 2:
      return algo::flop(stored);
    case 3:
      return algo::rotate180(stored);
    case 4:
      return algo::flip(stored);
    case 5:
      return algo::transpose(stored);
    case 6:
      return algo::rotate90(stored);
    case 7:
      // The quarter turn puts the stored top row on the right and the stored left column on top.
      // The flip then moves that column to the bottom, which is what 7 asks for.
      return algo::flip(algo::rotate90(stored));
    case 8:
      return algo::rotate270(stored);
    // Covers 1, which is already upright, and any value outside the tag's range.
    default:
      return algo::copy(stored);
  }
}

// The effect works on the picture as seen: an orientation-tagged file renders
// exactly as its upright copy does, and comes out upright. An upright file is
// read row by row, a turned one pixel by pixel: both give the same values at
// every depth, grey or colour.
TEST_F(FileCarryTest, OrientedFilesRenderAsSeen) {
  const struct {
    int channels;
    TypeDesc type;
    // All eight run for 8-bit colour. The other two kinds take 1 and 6, which is enough to go
    // through both ways of reading.
    std::vector<int> orientations;
  } kinds[] = {{3, TypeDesc::UINT8, {1, 2, 3, 4, 5, 6, 7, 8}},
               {1, TypeDesc::UINT16, {1, 6}},
               {3, TypeDesc::FLOAT, {1, 6}}};
  for (const auto& kind : kinds)
    for (int orientation : kind.orientations) {
      SCOPED_TRACE(std::to_string(kind.channels) + " channels of " + kind.type.c_str() +
                   ", orientation " + std::to_string(orientation));
      // The sides differ, so a picture left unturned shows by its size as well as by its pixels.
      OIIO::ImageBuf stored = Picture(13, 7, kind.channels, kind.type);
      // Changes the tag alone; the pixels stay in stored order.
      stored.specmod().attribute("Orientation", orientation);
      Save(stored, Path("stored.tif"));
      OIIO::ImageBuf upright = Upright(stored, orientation);
      // The turned copy may still carry the tag, and the command would then turn it a second time.
      upright.specmod().erase_attribute("Orientation");
      upright.set_write_format(kind.type);  // transpose works in float
      Save(upright, Path("upright.tif"));
      for (const char* which : {"stored", "upright"}) {
        // Both files get the same anchor, counted in the picture as seen. It lies off the centre,
        // so applying it before the turn would move it and change the pixels.
        RunResult run = Run({"render", Path(std::string(which) + ".tif"), "-o",
                             Path(std::string(which) + "-out.tif"), "--set", "Distance=4", "--set",
                             "Anchor=3,2"});
        ASSERT_EQ(run.exitCode, 0) << run.err;
      }
      Image fromStored = ReadImage(Path("stored-out.tif"));
      Image fromUpright = ReadImage(Path("upright-out.tif"));
      // Orientations 5 to 8 lay the stored 13 x 7 picture on its side, so the output is 7 wide.
      EXPECT_EQ(fromStored.width, orientation >= 5 ? 7 : 13);
      // Exact equality, which both ways of reading must reach without any rounding of their own.
      EXPECT_EQ(fromStored.samples, fromUpright.samples);
    }
}

// Every subimage goes through the same render: each page of the output is
// the render of that page alone.
TEST_F(FileCarryTest, EverySubimageIsRenderedAlike) {
  const std::string input = MakeFixture(Fixture::kPagesTiff, dir_);
  // The default anchor is a percentage of the picture, so the turn depends on the page's size. A
  // page rendered with another page's width would not match.
  const std::vector<std::string> settings{"--set", "Distance=5", "--set", "Rotation=30"};
  std::vector<std::string> args{"render", input, "-o", Path("out.tif")};
  args.insert(args.end(), settings.begin(), settings.end());
  RunResult run = Run(args);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  for (int page = 0; page < 3; ++page) {
    SCOPED_TRACE("page " + std::to_string(page));
    // Names of their own: ImageBuf reads through a cache keyed by file name.
    const std::string alonePath = Path("page" + std::to_string(page) + ".tif");
    const std::string aloneOut = Path("page" + std::to_string(page) + "-out.tif");
    // The two numbers are the subimage and the mip level, so this loads a single page, which Save
    // then writes as a file of its own.
    OIIO::ImageBuf alone(input, page, 0);
    Save(alone, alonePath);
    // Assigned afresh, which also drops the settings left over from the run before.
    args = {"render", alonePath, "-o", aloneOut};
    args.insert(args.end(), settings.begin(), settings.end());
    ASSERT_EQ(Run(args).exitCode, 0);
    OIIO::ImageBuf expected(aloneOut);
    OIIO::ImageBuf got(Path("out.tif"), page, 0);
    // With both thresholds at 0, any difference in any pixel counts as a failure.
    OIIO::ImageBufAlgo::CompareResults compared =
        OIIO::ImageBufAlgo::compare(got, expected, 0.0f, 0.0f);
    // The width tells which page this is, so pages written in the wrong order fail here.
    EXPECT_EQ(got.spec().width, 20 + page);
    EXPECT_EQ(compared.nfail, 0u);
    // Looked at next to nfail, because a comparison that could not be made says so here and not in
    // the count.
    EXPECT_FALSE(compared.error);
  }
}

// A picture taller than the strips the command reads and writes in, with a
// data window away from 0,0: every row comes back where it was.
TEST_F(FileCarryTest, StripsKeepEveryRowInPlace) {
  const Image input = MakeInput(2048, 600, 4, TypeDesc::HALF, true);
  OIIO::ImageSpec spec(input.width, input.height, 4, TypeDesc::HALF);
  // The data window covers x 10 to 2057 and y 20 to 619, inside the display. A strip placed by its
  // row in the picture instead of its row in the file would land 20 rows off.
  spec.x = 10, spec.y = 20, spec.full_width = 2100, spec.full_height = 700;
  // The file stores half, so the exact comparison at the end needs samples that a half can hold
  // without rounding.
  std::vector<float> samples(input.samples.begin(), input.samples.end());
  auto out = OIIO::ImageOutput::create(Path("tall.exr"));
  // create gives null when it finds no writer for the name; the && keeps open from being called on
  // it.
  ASSERT_TRUE(out && out->open(Path("tall.exr"), spec));
  ASSERT_TRUE(out->write_image(TypeDesc::FLOAT, samples.data()));
  ASSERT_TRUE(out->close());

  // Distance 0 leaves the pixels where they are, so any change in the output comes from reading or
  // writing the strips.
  RunResult run = Run({"render", Path("tall.exr"), "-o", Path("out.exr"), "--set", "Distance=0"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const Layout layout = LayoutOf(Path("out.exr"));
  EXPECT_EQ(std::vector<int>({layout.x, layout.y, layout.fullWidth, layout.fullHeight}),
            std::vector<int>({10, 20, 2100, 700}));
  auto in = OIIO::ImageInput::open(Path("out.exr"));
  ASSERT_TRUE(in);
  std::vector<float> back(samples.size());
  // Reads channels 0 up to but not including 4 of the first subimage at full size, which fills
  // `back` exactly: 2048 x 600 x 4 floats.
  ASSERT_TRUE(in->read_image(0, 0, 0, 4, TypeDesc::FLOAT, back.data()));
  EXPECT_TRUE(back == samples);
}

}  // namespace
}  // namespace cli_test
