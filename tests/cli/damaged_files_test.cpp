// Damaged input files, cut short or overwritten, in each format and
// compression the command writes: every one is refused with exit 2 and one
// line naming it, and nothing is left behind, as a still, as a frame of a
// sequence and through standard input. In every build: the image library's
// parallel zip decoding crashed on a cut TIFF in the release build only.
#include <OpenImageIO/imageio.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "cli_harness.h"
#include "spawned_command.h"
#include "test_images.h"

namespace cli_test {
namespace {

class DamagedFilesTest : public CliTestWithTmpdir {
 protected:
  // The test pattern as `name`, written by the command with `options`.
  std::string Written(const std::string& name, std::vector<std::string> options) {
    options.insert(options.begin(), {"render", "-q", "-o", Path(name)});
    const RunResult run = Run(options);
    EXPECT_EQ(run.exitCode, 0) << name << ": " << run.err;
    return FileBytes(Path(name));
  }

  // `image` in `compression`, written in process (much faster than the
  // command, whose writer goes through the same library), tiled or in strips.
  std::string WrittenBy(const std::string& name, const Image& image, const std::string& compression,
                        bool tiled = false) {
    OIIO::ImageSpec spec(image.width, image.height, image.channels, image.format);
    if (tiled) spec.tile_width = spec.tile_height = 16;
    spec.attribute("compression", compression);
    std::vector<float> samples(image.samples.begin(), image.samples.end());
    const double full = image.format == OIIO::TypeDesc::UINT16  ? 65535.0
                        : image.format == OIIO::TypeDesc::UINT8 ? 255.0
                                                                : 1.0;
    for (float& s : samples) s = static_cast<float>(s / full);
    auto out = OIIO::ImageOutput::create(Path(name));
    EXPECT_TRUE(out && out->open(Path(name), spec) &&
                out->write_image(OIIO::TypeDesc::FLOAT, samples.data()) && out->close())
        << name;
    return FileBytes(Path(name));
  }

  void Put(const std::string& name, const std::string& bytes) {
    std::ofstream(Path(name), std::ios::binary | std::ios::trunc) << bytes;
  }

  // Exit 2, one line naming `name`, no output, and no file beyond `kept`.
  void ExpectRefused(const RunResult& run, const std::string& name, std::vector<std::string> kept) {
    EXPECT_EQ(run.exitCode, 2) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_EQ(run.err.rfind("prismdrifter: ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find(name), std::string::npos) << run.err;
    kept.push_back("tmp");
    std::vector<std::string> files = Files();
    std::sort(files.begin(), files.end());
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(files, kept);
    EXPECT_EQ(TmpNames(), std::vector<std::string>{});
  }
};

// Cuts at `count` points spread over the file, from just past its first
// bytes to just short of its end (a PNG's last 12 bytes are its end marker,
// which no pixel needs).
std::vector<size_t> CutPoints(size_t size, int count) {
  std::vector<size_t> cuts;
  for (int i = 0; i < count; ++i) {
    cuts.push_back(16 + (size - 32) * static_cast<size_t>(i) / static_cast<size_t>(count - 1));
  }
  return cuts;
}

TEST_F(DamagedFilesTest, EveryCutOrOverwrittenFileIsRefusedInOneLine) {
  const Image rgba8 = MakeInput(160, 120, 4, OIIO::TypeDesc::UINT8);
  const Image rgb16 = MakeInput(160, 120, 3, OIIO::TypeDesc::UINT16);
  const Image rgbaHalf = MakeInput(160, 120, 4, OIIO::TypeDesc::HALF, true);
  const Image rgbFloat = MakeInput(160, 120, 3, OIIO::TypeDesc::FLOAT);
  const Image smallRgba8 = MakeInput(64, 48, 4, OIIO::TypeDesc::UINT8);
  const Image smallRgb16 = MakeInput(64, 48, 3, OIIO::TypeDesc::UINT16);
  const struct {
    const char* name;
    std::string bytes;
    int cuts;
    bool zeroingNoticed;  // no check in the format notices zeros in place of data
  } files[] = {
      // The command's own TIFF, zip-compressed: the crash.
      {"zip.tif", Written("zip.tif", {}), 17, true},
      {"zip16.tif", Written("zip16.tif", {"--depth", "16"}), 3, true},
      {"zip32.tif", WrittenBy("zip32.tif", rgbFloat, "zip"), 2, true},
      {"lzw.tif", WrittenBy("lzw.tif", rgba8, "lzw"), 2, true},
      {"packbits.tif", WrittenBy("packbits.tif", rgba8, "packbits"), 2, false},
      {"none.tif", WrittenBy("none.tif", rgb16, "none"), 2, false},
      {"tiled-zip.tif", WrittenBy("tiled-zip.tif", smallRgba8, "zip", true), 3, true},
      {"tiled-zip16.tif", WrittenBy("tiled-zip16.tif", smallRgb16, "zip", true), 2, true},
      {"in.png", WrittenBy("in.png", rgba8, "zip"), 3, true},
      {"in.jpg", WrittenBy("in.jpg", rgb16, "jpeg"), 2, false},
      {"zip.exr", WrittenBy("zip.exr", rgbaHalf, "zip"), 2, true},
      {"piz.exr", WrittenBy("piz.exr", rgbaHalf, "piz"), 2, true},
      {"dwaa.exr", WrittenBy("dwaa.exr", rgbFloat, "dwaa"), 2, true},
      {"tiled-zip.exr", WrittenBy("tiled-zip.exr", rgbaHalf, "zip", true), 2, true},
  };
  struct Case {
    std::string what, input, output;
  };
  std::vector<Case> cases;
  std::vector<std::string> inputs;
  for (const auto& file : files) {
    std::remove(Path(file.name).c_str());
    auto add = [&](const std::string& what, const std::string& bytes) {
      const std::string input = std::to_string(cases.size()) + "-" + file.name;
      Put(input, bytes);
      inputs.push_back(input);
      cases.push_back({std::string(file.name) + " " + what, input,
                       Path(std::to_string(cases.size()) + "-out.png")});
    };
    for (const size_t cut : CutPoints(file.bytes.size(), file.cuts)) {
      add("cut at " + std::to_string(cut) + " of " + std::to_string(file.bytes.size()),
          file.bytes.substr(0, cut));
    }
    if (file.zeroingNoticed) {
      const size_t half = file.bytes.size() / 2;
      add("zeroed from the middle",
          file.bytes.substr(0, half) + std::string(file.bytes.size() - half, '\0'));
    }
  }
  // A few at a time: each run spends most of its time loading the image library.
  constexpr size_t kAtOnce = 6;
  const int noInput = open("/dev/null", O_RDONLY);
  for (size_t first = 0; first < cases.size(); first += kAtOnce) {
    std::vector<SpawnedCommand> running;
    for (size_t i = first; i < std::min(cases.size(), first + kAtOnce); ++i) {
      running.push_back(Spawn({"render", Path(cases[i].input), "-o", cases[i].output}, noInput,
                              TmpEnvironment()));
    }
    for (size_t i = first; i < std::min(cases.size(), first + kAtOnce); ++i) {
      SCOPED_TRACE(cases[i].what);
      const RunResult run = Finish(running[i - first]);
      EXPECT_EQ(run.exitCode, 2) << run.err;
      EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
      EXPECT_EQ(run.err.rfind("prismdrifter: ", 0), 0u) << run.err;
      EXPECT_NE(run.err.find(cases[i].input), std::string::npos) << run.err;
    }
  }
  close(noInput);
  inputs.push_back("tmp");
  std::vector<std::string> left = Files();
  std::sort(left.begin(), left.end());
  std::sort(inputs.begin(), inputs.end());
  EXPECT_EQ(left, inputs);  // no output, not even in part
  EXPECT_EQ(TmpNames(), std::vector<std::string>{});
}

TEST_F(DamagedFilesTest, ACutFrameOrStandardInputLeavesNothingBehind) {
  const std::string good = Written("good.tif", {});
  std::remove(Path("good.tif").c_str());
  const std::string cut = good.substr(0, good.size() / 2);

  Put("f.1.tif", good);
  Put("f.2.tif", cut);
  const RunResult sequence =
      Run({"render", Path("f.%d.tif"), "-o", Path("out.%d.png"), "--frames", "2-2"});
  ExpectRefused(sequence, "f.2.tif", {"f.1.tif", "f.2.tif"});

  Put("cut.tif", cut);
  const RunResult piped =
      RunWithInput({"render", "-", "-o", Path("out.png")}, Path("cut.tif"), TmpEnvironment());
  ExpectRefused(piped, "standard input", {"f.1.tif", "f.2.tif", "cut.tif"});
}

}  // namespace
}  // namespace cli_test
