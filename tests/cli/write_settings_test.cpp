// --compression and --quality reach the file, on stills and frame ranges, and
// the command's own defaults hold when they are not given.
#include "cli_harness.h"

namespace cli_test {
namespace {

using WriteSettingsTest = CliTest;

// Asks the finished file, not the command, which method was used. A file that cannot be opened
// yields the library's error in parentheses, which equals no method name, so the comparison fails
// and shows the cause.
std::string CompressionOf(const std::string& path) {
  auto input = OIIO::ImageInput::open(path);
  if (!input) return "(unreadable: " + OIIO::geterror() + ")";
  return input->spec().get_string_attribute("compression");
}

TEST_F(WriteSettingsTest, TheWriterUsesTheMethodNamed) {
  const struct {
    std::vector<std::string> args;
    // The name inside the scratch directory. For the frame range it is the expanded pattern:
    // f.%d.tif with frame 3 becomes f.3.tif.
    const char* file;
    const char* compression;  // as the file says
  } cases[] = {
      {{"-o", Path("lzw.tif"), "--compression", "LZW"}, "lzw.tif", "lzw"},
      {{"-o", Path("plain.tif"), "--compression", "none"}, "plain.tif", "none"},
      {{"-o", Path("piz.exr"), "--compression", "piz"}, "piz.exr", "piz"},
      {{"-o", Path("dwaa.exr"), "--compression", "dwaa:45"}, "dwaa.exr", "dwaa"},
      {{"-o", Path("f.%d.tif"), "--frames", "3", "--compression", "packbits"},
       "f.3.tif",
       "packbits"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    std::vector<std::string> args{"render"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    RunResult run = Run(args);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The file holds only the method's name in lower case, so LZW reads back as lzw and dwaa:45 as
    // dwaa, without its level.
    EXPECT_EQ(CompressionOf(Path(c.file)), c.compression);
  }
}

// PNG levels change the size, never the pixels; without --compression the
// file is the one of the command's default level, not the library's.
TEST_F(WriteSettingsTest, PngLevelsKeepThePixels) {
  const struct {
    const char* name;
    std::vector<std::string> extra;
  } runs[] = {{"default.png", {}},
              {"level4.png", {"--compression", "zip:4"}},
              {"zip.png", {"--compression", "zip"}},
              {"level0.png", {"--compression", "zip:0"}},
              {"none.png", {"--compression", "none"}},
              {"level9.png", {"--compression", "zip:9"}}};
  for (const auto& r : runs) {
    std::vector<std::string> args{"render", "-o", Path(r.name)};
    args.insert(args.end(), r.extra.begin(), r.extra.end());
    RunResult run = Run(args);
    // Fatal, because the comparisons below read the files of all the runs.
    ASSERT_EQ(run.exitCode, 0) << r.name << ": " << run.err;
  }
  // The default, zip without a level and zip:4 must agree byte for byte, which pins the default
  // level at 4.
  const std::string chosen = FileBytes(Path("default.png"));
  EXPECT_EQ(FileBytes(Path("level4.png")), chosen);
  EXPECT_EQ(FileBytes(Path("zip.png")), chosen);
  EXPECT_EQ(FileBytes(Path("none.png")), FileBytes(Path("level0.png")));
  // The size bounds show that the level reaches the encoder; if it were ignored, the files would
  // be equally large and both checks would fail.
  EXPECT_GT(FileBytes(Path("level0.png")).size(), 2 * chosen.size());
  EXPECT_LT(FileBytes(Path("level9.png")).size(), chosen.size());
  const Image pixels = ReadImage(Path("default.png"));
  for (const auto& r : runs) EXPECT_EQ(ReadImage(Path(r.name)).samples, pixels.samples) << r.name;
}

TEST_F(WriteSettingsTest, JpegQualityDefaultsTo98) {
  for (const char* quality : {"", "98", "30"}) {
    std::vector<std::string> args{"render", "-o", Path("q" + std::string(quality) + ".jpg")};
    // Without a quality text the option is left out and the file is named q.jpg, the one the other
    // two are measured against.
    if (*quality) args.insert(args.end(), {"--quality", quality});
    RunResult run = Run(args);
    ASSERT_EQ(run.exitCode, 0) << run.err;
  }
  const std::string chosen = FileBytes(Path("q.jpg"));
  EXPECT_EQ(FileBytes(Path("q98.jpg")), chosen);
  // Equal files at 98 alone could also mean that the option is ignored; a much smaller file at 30
  // rules that out.
  EXPECT_LT(FileBytes(Path("q30.jpg")).size(), chosen.size() / 2);
}

}  // namespace
}  // namespace cli_test
