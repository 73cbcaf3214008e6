/*
 * Gives the command-line tests a private temporary directory, a way to run the program, and image
 * files to feed it and read back. The directory is made before a test and removed with its
 * contents after it. Images are written and read with samples in the file's own units and alpha
 * kept straight, so a test can compare stored values directly.
 */
#include "cli_harness.h"

#include <dirent.h>
#include <ftw.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "spawned_command.h"

namespace cli_test {

namespace {

// Returning 0 even when a removal fails keeps the walk going to the remaining entries.
int RemoveEntry(const char* path, const struct stat*, int, FTW*) {
  std::remove(path);
  return 0;
}

}  // namespace

std::vector<std::string> Names(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* listing = opendir(dir.c_str())) {
    while (dirent* entry = readdir(listing)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(listing);
  }
  return names;
}

void CliTest::SetUp() {
  // A writable array, because mkdtemp replaces the X's in place.
  char pattern[] = "/tmp/prismdrifter-cli-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  dir_ = pattern;
}

void CliTest::TearDown() {
  // Contents are visited before their directory, which can only be removed once empty, and
  // symbolic links are not followed. dir_ is empty if SetUp failed.
  if (!dir_.empty()) nftw(dir_.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

std::vector<std::string> CliTest::Files() const { return Names(dir_); }

void CliTestWithTmpdir::SetUp() {
  CliTest::SetUp();
  tmp_ = Path("tmp");
  ASSERT_EQ(mkdir(tmp_.c_str(), 0700), 0);
}

RunResult CliTest::Run(const std::vector<std::string>& args) const {
  return RunWithInput(args, "/dev/null", {});
}

void WriteImage(const std::string& path, const Image& image) {
  std::unique_ptr<OIIO::ImageOutput> out = OIIO::ImageOutput::create(path);
  ASSERT_TRUE(out) << path;
  OIIO::ImageSpec spec(image.width, image.height, image.channels, image.format);
  if (image.channels == 4) {
    spec.alpha_channel = 3;
    // Without this OIIO takes the colour as premultiplied and divides it by alpha when writing a
    // PNG.
    spec.attribute("oiio:UnassociatedAlpha", 1);
  }
  ASSERT_TRUE(out->open(path, spec)) << out->geterror();
  // A writer may substitute a format it supports, and the scale below would then be wrong.
  ASSERT_EQ(out->spec().format, image.format) << path;
  // Samples in the file's units, handed over as float and scaled to the
  // normalised range OIIO converts from.
  double full = image.format == OIIO::TypeDesc::UINT8    ? 255.0
                : image.format == OIIO::TypeDesc::UINT16 ? 65535.0
                                                         : 1.0;
  std::vector<float> normalised;
  for (double v : image.samples) normalised.push_back(static_cast<float>(v / full));
  ASSERT_TRUE(out->write_image(OIIO::TypeDesc::FLOAT, normalised.data())) << out->geterror();
  ASSERT_TRUE(out->close());
}

Image ReadImage(const std::string& path) {
  Image image;
  OIIO::ImageSpec config;
  config.attribute("oiio:UnassociatedAlpha", 1);
  std::unique_ptr<OIIO::ImageInput> in = OIIO::ImageInput::open(path, &config);
  if (!in) {
    // ASSERT macros cannot be used in a function that returns a value.
    ADD_FAILURE() << "cannot read " << path << ": " << OIIO::geterror();
    return image;
  }
  const OIIO::ImageSpec& spec = in->spec();
  image.width = spec.width;
  image.height = spec.height;
  image.channels = spec.nchannels;
  image.format = spec.format;
  std::vector<float> samples(static_cast<size_t>(spec.width) * spec.height * spec.nchannels);
  EXPECT_TRUE(in->read_image(0, 0, 0, spec.nchannels, OIIO::TypeDesc::FLOAT, samples.data()));
  double full = spec.format == OIIO::TypeDesc::UINT8    ? 255.0
                : spec.format == OIIO::TypeDesc::UINT16 ? 65535.0
                                                        : 1.0;
  for (float v : samples) {
    // Rounding undoes the float error of the normalised range, so an 8-bit 128 comes back as
    // exactly 128.
    image.samples.push_back(full == 1.0 ? v : std::nearbyint(static_cast<double>(v) * full));
  }
  return image;
}

// A file that cannot be opened gives an empty string.
std::string FileBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

}  // namespace cli_test
