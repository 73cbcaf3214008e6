// Runs the built `prismdrifter` as a subprocess in a scratch directory, and
// writes and reads the image files it is given and produces.
#pragma once

#include <OpenImageIO/imageio.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace cli_test {

struct RunResult {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// An image as plain samples: interleaved channels (red, green, blue[, alpha]).
struct Image {
  int width = 0, height = 0, channels = 0;
  OIIO::TypeDesc format;        // the file's own sample type
  std::vector<double> samples;  // in the file's units (255, 65535, float)

  double At(int x, int y, int c) const {
    return samples[(static_cast<size_t>(y) * width + x) * channels + c];
  }
};

// The names in a directory, without "." and "..".
std::vector<std::string> Names(const std::string& dir);

// A fresh scratch directory per test, removed afterwards with whatever the
// command left in it.
class CliTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  RunResult Run(const std::vector<std::string>& args) const;
  std::vector<std::string> Files() const;  // names in the scratch directory

  std::string dir_;
};

// A scratch directory with an empty `tmp` in it, handed to the command as
// TMPDIR, so a test sees what the command leaves there.
class CliTestWithTmpdir : public CliTest {
 protected:
  void SetUp() override;

  std::vector<std::string> TmpEnvironment() const { return {"TMPDIR=" + tmp_}; }
  std::vector<std::string> TmpNames() const { return Names(tmp_); }

  std::string tmp_;
};

// Writes `image.samples` as `image.format` (associated alpha only for EXR,
// which OIIO always writes so).
void WriteImage(const std::string& path, const Image& image);
Image ReadImage(const std::string& path);  // samples in the file's units
std::string FileBytes(const std::string& path);

}  // namespace cli_test
