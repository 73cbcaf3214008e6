// Colour spaces through `prismdrifter render`: the conversions the formats'
// conventions call for, those asked for, and the ones left alone.
#include <algorithm>
#include <cmath>

#include "cli_harness.h"

namespace cli_test {
namespace {

using OIIO::TypeDesc;
using ColourSpaceTest = CliTest;

// sRGB's curves in double, for the expected values.
double SrgbToLinear(double v) {
  // The curve is a straight line up to the knee and a power above it. For the byte 128, v =
  // 0.50196 gives (0.55696 / 1.055) to the power 2.4 = 0.21586.
  return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}
double LinearToSrgb(double v) {
  return v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 1.0 / 2.4) - 0.055;
}

// Two grey pixels, no alpha, in a format's units.
Image Greys(TypeDesc format, double first, double second) {
  // Samples are interleaved, so the three copies of `first` are the red, green and blue of pixel 0
  // and the next three are those of pixel 1.
  return Image{2, 1, 3, format, {first, first, first, second, second, second}};
}

// The samples normalised to 1.0 full, whatever type the file holds.
double Normalised(const Image& image, int x, int c) {
  // The type is the one read back from the file, not the one the test asked for. Types other than
  // these two count as float with 1.0 full, so 128 in an 8-bit file gives 0.50196 and 0.5 in a
  // half file stays 0.5. Row 0 alone is looked at.
  const double full = image.format == TypeDesc::UINT8    ? 255.0
                      : image.format == TypeDesc::UINT16 ? 65535.0
                                                         : 1.0;
  return image.At(x, 0, c) / full;
}

// Reads the tag from the file on disk. A file that does not open gives a word no colour space
// uses, so the comparison fails with a readable message instead of a null pointer.
std::string ColourSpaceTag(const std::string& path) {
  std::unique_ptr<OIIO::ImageInput> in = OIIO::ImageInput::open(path);
  return in ? in->spec().get_string_attribute("oiio:ColorSpace") : "unreadable";
}

// Each case renders a file made here at Distance 0 (every pixel stays in
// place) and reads back the two pixels, normalised.
TEST_F(ColourSpaceTest, ConvertsWhereConventionsOrOptionsSay) {
  // Normalised makes the same division of 128 by 255, so rows with tolerance 0.0 can ask for
  // equality.
  const double sRgb128 = 128.0 / 255.0;
  // The rows are initialised by position, so a new field must go into all of them in the same
  // place.
  const struct {
    const char* name;
    const char* input;
    Image image;
    const char* output;
    std::vector<std::string> options;
    double first, second;  // expected, normalised
    // Zero where the value must come through unchanged, one 16-bit step for 16-bit files, and 3e-4
    // for half. Halves between 0.5 and 1 are 2^-11 = 4.9e-4 apart, so rounding 128/255 to half can
    // be off by up to 2.4e-4.
    double tolerance;
  } cases[] = {
      {"PNG to OpenEXR: sRGB to linear",
       "in.png",
       Greys(TypeDesc::UINT8, 128, 255),
       "out.exr",
       {},
       SrgbToLinear(sRgb128),  // 0.2158605
       1.0,
       3e-4},  // written as half
      {"OpenEXR to PNG: linear to sRGB",
       "in.exr",
       Greys(TypeDesc::FLOAT, 0.5, 0.18),
       "out.png",
       {},
       LinearToSrgb(0.5),   // 188 of 255
       LinearToSrgb(0.18),  // 118 of 255
       1.0 / 65535},        // written as 16-bit
      {"PNG to PNG: as it was",
       "in.png",
       Greys(TypeDesc::UINT8, 128, 7),
       "out.png",
       {},
       sRgb128,
       7.0 / 255,
       0.0},
      {"OpenEXR to OpenEXR: as it was",
       "in.exr",
       Greys(TypeDesc::FLOAT, 0.5, 0.18),
       "out.exr",
       {},
       0.5,
       static_cast<float>(0.18),
       0.0},
      {"float TIFF to PNG: TIFF has no convention",
       "in.tif",
       Greys(TypeDesc::FLOAT, 0.5, 0.25),
       "out.png",
       {},
       0.5,
       0.25,
       1.0 / 65535},
      {"8-bit TIFF to OpenEXR: TIFF has no convention",
       "in.tif",
       Greys(TypeDesc::UINT8, 128, 255),
       "out.exr",
       {},
       sRgb128,
       1.0,
       3e-4},
      {"--output-colorspace as-working keeps OpenEXR's values in a PNG",
       "in.exr",
       Greys(TypeDesc::FLOAT, 0.5, 0.25),
       "out.png",
       {"--output-colorspace", "as-working"},
       0.5,
       0.25,
       1.0 / 65535},
      {"--input-colorspace sRGB: an OpenEXR of display values",
       "in.exr",
       Greys(TypeDesc::FLOAT, 0.5, 0.25),
       "out.png",
       {"--input-colorspace", "SRGB"},
       0.5,
       0.25,
       1.0 / 65535},
      {"--output-colorspace linear from PNG to PNG",
       "in.png",
       Greys(TypeDesc::UINT8, 128, 255),
       "out.png",
       {"--output-colorspace", "linear"},
       55.0 / 255,  // 0.2158605 of 255
       1.0,
       0.0},
      {"--working-colorspace linear: in and back out, exactly",
       "in.png",
       Greys(TypeDesc::UINT8, 128, 7),
       "out.png",
       {"--working-colorspace", "linear"},
       sRgb128,
       7.0 / 255,
       0.0},
      {"--working-colorspace linear from PNG to OpenEXR: converted in only",
       "in.png",
       Greys(TypeDesc::UINT8, 128, 255),
       "out.exr",
       {"--working-colorspace", "linear"},
       SrgbToLinear(sRgb128),
       1.0,
       3e-4},
      {"--input-colorspace for a TIFF: converted in and back out",
       "in.tif",
       Greys(TypeDesc::FLOAT, 0.5, 0.18),
       "out.tif",
       {"--input-colorspace", "linear", "--working-colorspace", "sRGB"},
       0.5,
       0.18,
       2e-5},  // the library's curves are float approximations
      {"--input-colorspace for a TIFF: converted in, written as worked",
       "in.tif",
       Greys(TypeDesc::FLOAT, 0.5, 0.18),
       "out.tif",
       {"--input-colorspace", "linear", "--working-colorspace", "sRGB", "--output-colorspace",
        "as-working"},
       LinearToSrgb(0.5),
       LinearToSrgb(0.18),
       2e-5},
  };
  // The cases share one directory and reuse its file names, each overwriting what an earlier one
  // left.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteImage(Path(c.input), c.image);
    std::vector<std::string> args{"render",       Path(c.input), "-o",
                                  Path(c.output), "--set",       "Distance=0"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    RunResult run = Run(args);
    // This must stop the test: out.png or out.exr may still be there from an earlier case, and
    // would be read as this one's result.
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const Image output = ReadImage(Path(c.output));
    // At checks no bounds, so the width has to be known before pixel 1 is read.
    ASSERT_EQ(output.width, 2);
    // The input is grey, so red, green and blue must all reach the same value; a conversion that
    // missed a channel shows here.
    for (int ch = 0; ch < 3; ++ch) {
      EXPECT_NEAR(Normalised(output, 0, ch), c.first, c.tolerance) << "channel " << ch;
      EXPECT_NEAR(Normalised(output, 1, ch), c.second, c.tolerance) << "channel " << ch;
    }
  }
}

// The expected values are written as plain bytes, so this test does not lean on the curve
// functions above.
TEST_F(ColourSpaceTest, LinearLightReachesKnownEightBitValues) {
  // JPEG is 8-bit only; a flat grey block comes back exactly at quality 100.
  WriteImage(Path("in.exr"), Image{8, 8, 3, TypeDesc::FLOAT, std::vector<double>(192, 0.5)});
  // The 192 samples are 8 x 8 pixels of 3 channels. JPEG codes blocks of 8 x 8, so the picture is
  // a single flat block with no detail to lose.
  WriteImage(Path("dark.exr"), Image{8, 8, 3, TypeDesc::FLOAT, std::vector<double>(192, 0.18)});
  for (const auto& [input, expected] : {std::pair{"in.exr", 188.0}, std::pair{"dark.exr", 118.0}}) {
    SCOPED_TRACE(input);
    RunResult run = Run(
        {"render", Path(input), "-o", Path("out.jpg"), "--set", "Distance=0", "--quality", "100"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const Image output = ReadImage(Path("out.jpg"));
    // The values below are on the 0 to 255 scale, which holds only for an 8-bit file.
    ASSERT_EQ(output.format, TypeDesc::UINT8);
    EXPECT_EQ(output.At(3, 3, 0), expected);
    EXPECT_EQ(output.At(3, 3, 1), expected);
  }
}

// Colour is converted straight, alpha left alone: a half-covered linear pixel
// in OpenEXR (stored premultiplied) comes out as the sRGB of its colour.
TEST_F(ColourSpaceTest, ConvertsStraightColourAndLeavesAlpha) {
  // Dividing 0.25 by the alpha 0.5 gives the straight colour 0.5, whose sRGB value is 0.735.
  // Converting the premultiplied 0.25 first would give 0.537, and dividing that by 0.5 would land
  // above 1.
  WriteImage(Path("in.exr"), Image{1, 1, 4, TypeDesc::FLOAT, {0.25, 0.25, 0.25, 0.5}});
  RunResult run = Run({"render", Path("in.exr"), "-o", Path("out.png"), "--set", "Distance=0"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const Image output = ReadImage(Path("out.png"));
  // Channel 3 is read below without a bounds check.
  ASSERT_EQ(output.channels, 4);
  EXPECT_NEAR(Normalised(output, 0, 0), LinearToSrgb(0.5), 1.0 / 65535);
  // Alpha 0.5 is 32767.5 of 65535, which no 16-bit sample holds, so one step of tolerance is
  // needed.
  EXPECT_NEAR(Normalised(output, 0, 3), 0.5, 1.0 / 65535);
}

TEST_F(ColourSpaceTest, TagsTheOutputAndSaysWhatRan) {
  WriteImage(Path("in.exr"), Greys(TypeDesc::FLOAT, 0.5, 0.18));
  RunResult run = Run({"render", Path("in.exr"), "-o", Path("out.png"), "-v"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // Searched for rather than compared whole, because -v prints other lines too.
  EXPECT_NE(run.err.find("prismdrifter: colour: linear -> sRGB on the way out\n"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(ColourSpaceTag(Path("out.png")), "sRGB");

  // OpenEXR to OpenEXR needs no conversion, so no colour line may appear; other output is left
  // free.
  run = Run({"render", Path("in.exr"), "-o", Path("same.exr"), "--stats"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err.find("colour:"), std::string::npos) << run.err;  // nothing ran

  // The same conversion as in the first run, yet -q must leave standard error empty.
  run = Run({"render", Path("in.exr"), "-o", Path("quiet.png"), "-q"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");
}

// Pixels converted away from the input's space no longer match its ICC
// profile; unconverted ones keep it.
TEST_F(ColourSpaceTest, DropsTheProfileOfConvertedPixelsOnly) {
  // Filler will do, since the test asks whether a profile is there and not what it says.
  const std::string profile(200, 'p');
  {
    // Written through OIIO directly because Image has no place for attributes.
    std::unique_ptr<OIIO::ImageOutput> out = OIIO::ImageOutput::create(Path("in.tif"));
    OIIO::ImageSpec spec(2, 1, 3, TypeDesc::UINT8);
    spec.attribute("ICCProfile", OIIO::TypeDesc(OIIO::TypeDesc::UINT8, profile.size()),
                   profile.data());
    ASSERT_TRUE(out->open(Path("in.tif"), spec));
    const unsigned char pixels[6] = {128, 128, 128, 7, 7, 7};
    ASSERT_TRUE(out->write_image(TypeDesc::UINT8, pixels));
    // The file has to be complete on disk before the command opens it.
    ASSERT_TRUE(out->close());
  }
  // A file that cannot be opened also counts as having no profile, so the exit code is asserted
  // before each use.
  auto hasProfile = [](const std::string& path) {
    std::unique_ptr<OIIO::ImageInput> in = OIIO::ImageInput::open(path);
    return in && in->spec().find_attribute("ICCProfile") != nullptr;
  };
  RunResult run = Run({"render", Path("in.tif"), "-o", Path("kept.tif")});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(hasProfile(Path("kept.tif")));
  // TIFF has no colour convention, so both ends are named to make a conversion happen; -v brings
  // out the note looked for below.
  run = Run({"render", Path("in.tif"), "-o", Path("linear.tif"), "--input-colorspace", "sRGB",
             "--output-colorspace", "linear", "-v"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_FALSE(hasProfile(Path("linear.tif")));
  EXPECT_NE(run.err.find("ICC profile left out"), std::string::npos) << run.err;
}

TEST_F(ColourSpaceTest, RefusesUnknownSpacesWithoutWriting) {
  WriteImage(Path("in.png"), Greys(TypeDesc::UINT8, 128, 7));
  WriteImage(Path("in.tif"), Greys(TypeDesc::UINT8, 128, 7));
  // The TIFF row fails for its input and not for a bad name: `linear` is known, but nothing says
  // what to convert from.
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{Path("in.png"), "--output-colorspace", "nosuch"},
       "--output-colorspace takes one of the colour spaces "},
      {{Path("in.png"), "--working-colorspace", "as-working"},
       "--working-colorspace takes one of the colour spaces "},
      {{Path("in.tif"), "--working-colorspace", "linear"},
       "cannot convert the input's colours: its colour space is not known"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    std::vector<std::string> args{"render", "-o", Path("out.png")};
    args.insert(args.end(), c.args.begin(), c.args.end());
    RunResult run = Run(args);
    EXPECT_EQ(run.exitCode, 2);
    // A position of 0 pins the message to the very start of standard error; text found later, or
    // not at all, fails.
    EXPECT_EQ(run.err.find("prismdrifter: " + c.message), 0u) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    std::vector<std::string> files = Files();
    std::sort(files.begin(), files.end());
    // Directory order is not fixed, hence the sort. The list must be exactly the two inputs, so a
    // partial output or a leftover temporary file fails as well.
    EXPECT_EQ(files, (std::vector<std::string>{"in.png", "in.tif"}));
  }
}

}  // namespace
}  // namespace cli_test
