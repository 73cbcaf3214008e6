// Runs Debian's ffmpeg and melt on clips in a scratch folder, and renders
// the same frames with `prismdrifter render`, for the filter's end-to-end tests.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace frei0r_hosts {

// One RGBA frame, straight alpha: four bytes red, green, blue, alpha per pixel.
using Rgba = std::vector<std::uint8_t>;

struct Clip {
  int width = 0, height = 0;
  std::vector<Rgba> frames;
};

// A clip whose colour and alpha vary over the frame and from frame to frame,
// with fully transparent pixels among them.
Clip MakeClip(int width, int height, int frameCount);

// The program's path when it is on PATH, else empty.
std::string FindProgram(const std::string& name);

// What RunProgram returns for a run it ended at its time limit.
constexpr int kRanOutOfTime = -2;

// Runs `args` (args[0] looked up on PATH) with stdin from /dev/null and both
// outputs appended to `log`; returns the exit code (128 + signal if killed).
// Given a time limit, a run still going at the limit is killed and gives
// kRanOutOfTime.
int RunProgram(const std::vector<std::string>& args, const std::string& log,
               std::chrono::seconds limit = std::chrono::seconds(0));

void WriteRaw(const std::string& path, const Clip& clip);
// The frames of a raw RGBA file; a trailing partial frame is an error.
std::vector<Rgba> ReadRaw(const std::string& path, int width, int height, std::string& error);

// 8-bit RGBA image files through OpenImageIO, alpha kept straight.
bool WritePng(const std::string& path, int width, int height, const Rgba& frame);
bool ReadPng(const std::string& path, int width, int height, Rgba& frame, std::string& error);

std::string FileText(const std::string& path);

// A scratch folder per test, with FREI0R_PATH naming the built filter; the
// folder is kept (and named) when the test failed.
class HostScratchTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }

  std::string dir_;
};

}  // namespace frei0r_hosts
