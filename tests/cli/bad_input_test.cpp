// Mistakes a user can make: exit 2, one line naming the bad value and what is
// allowed, and no output file (nor a temporary one) left behind.
#include <algorithm>
#include <cstdio>

#include "cli_harness.h"
#include "test_images.h"

namespace cli_test {
namespace {

using BadInputTest = CliTest;

// The cases share one directory and the two input files in it. Each must leave that directory as
// it found it, or the listing at the end of the loop fails for the cases after it too.
TEST_F(BadInputTest, EachMistakeExitsTwoWithAMessageAndNoOutput) {
  WriteImage(Path("in.png"), MakeInput(16, 12, 4, OIIO::TypeDesc::UINT8));
  std::FILE* corrupt = std::fopen(Path("corrupt.png").c_str(), "wb");
  // The eight signature bytes are a real PNG's, so the file passes for one by its start and can
  // fail only on what follows. The escape \x89 ends at the P, which is no hexadecimal digit.
  std::fputs("\x89PNG\r\n\x1a\n but nothing after the signature", corrupt);
  // Closed before any run, because the text may sit in this process's buffer until then.
  std::fclose(corrupt);
  const std::string in = Path("in.png");
  const std::string out = Path("out.png");

  // Several values lie just past a limit: 30000.5 over 30000, 9.99 under 10, quality 101 over 100.
  // The layer is 16x12, so a region starting at x 20 misses it on the right, and one from -9 to 0
  // ends where the layer begins.
  const struct {
    const char* mistake;
    std::vector<std::string> args;
    // Plain substrings, looked for in the whole error output; their order does not matter. A row
    // usually pairs the offending name or value with the allowed range or choices.
    std::vector<std::string> mentions;  // all in the message
  } cases[] = {
      {"unknown parameter", {in, "-o", out, "--set", "Fringe=3"}, {"Fringe", "Distance", "Tiling"}},
      {"slider above its range",
       {in, "-o", out, "--set", "Distance=30000.5"},
       {"Distance", "-30000 to 30000"}},
      {"slider below its range", {in, "-o", out, "--set", "scale=9.99"}, {"Scale", "10 to 1000"}},
      {"malformed number",
       {in, "-o", out, "--set", "Weight Red=50%%"},
       {"Weight Red", "-1000 to 1000"}},
      {"bad popup item",
       {in, "-o", out, "--set", "Tiling=Wrap"},
       {"Wrap", "Off, Repeat, Mirror, Slide"}},
      {"popup number out of range",
       {in, "-o", out, "--set", "Blend Method=3"},
       {"Blend Method", "Add, Negative Add", "1 to 2"}},
      {"angle beyond a 16.16 value",
       {in, "-o", out, "--set", "Direction=40000"},
       {"Direction", "degrees"}},
      {"malformed point", {in, "-o", out, "--set", "Anchor=3;4"}, {"Anchor", "X,Y"}},
      {"group", {in, "-o", out, "--set", "Transform=1"}, {"Transform", "group"}},
      {"assignment without value", {in, "-o", out, "--set", "Distance"}, {"NAME=VALUE"}},
      {"malformed region", {in, "-o", out, "--region", "1,2,3"}, {"--region", "1,2,3", "L,T,R,B"}},
      {"empty region", {in, "-o", out, "--region", "5,5,5,9"}, {"--region", "empty"}},
      {"region outside the layer", {in, "-o", out, "--region", "20,0,30,5"}, {"outside", "16x12"}},
      {"region outside on the plain path",
       {in, "-o", out, "--region", "-9,0,0,5", "--path", "plain"},
       {"outside"}},
      {"bad depth", {in, "-o", out, "--depth", "12"}, {"--depth", "8, 16 or 32"}},
      {"bad path", {in, "-o", out, "--path", "fast"}, {"--path", "smart or plain"}},
      {"enlarging downsample", {in, "-o", out, "--downsample", "3/2"}, {"--downsample", "N/D"}},
      {"zero downsample", {in, "-o", out, "--downsample", "0/2"}, {"--downsample"}},
      {"bad threads", {in, "-o", out, "--threads", "none"}, {"--threads"}},
      {"missing input", {Path("missing.png"), "-o", out}, {"missing.png"}},
      {"empty input name", {"", "-o", out}, {"INPUT is an empty name"}},
      {"empty output name", {in, "-o", ""}, {"-o names no file"}},
      {"corrupt input", {Path("corrupt.png"), "-o", out}, {"corrupt.png"}},
      {"unwritable output", {in, "-o", Path("no/such/dir/out.png")}, {"no/such/dir/out.png"}},
      {"output is a directory", {in, "-o", dir_}, {"directory"}},
      {"unknown output format", {in, "-o", Path("out.xyz")}, {".xyz"}},
      {"compression the format lacks",
       {in, "-o", out, "--compression", "lzw"},
       {"--compression", "'lzw'", "PNG", "zip:0 to zip:9"}},
      {"compression level out of range",
       {in, "-o", Path("out.exr"), "--compression", "dwaa:0"},
       {"'dwaa:0'", "OpenEXR", "dwaa:1 to dwaa:1000"}},
      {"level on a method without levels",
       {in, "-o", Path("out.tif"), "--compression", "lzw:5"},
       {"'lzw:5'", "TIFF", "packbits"}},
      {"compression for a format without any",
       {in, "-o", Path("out.bmp"), "--compression", "zip"},
       {"--compression", "BMP", "PNG, TIFF, OpenEXR, Targa and WebP"}},
      {"quality for a lossless format",
       {in, "-o", out, "--quality", "90"},
       {"--quality", "PNG", "JPEG and WebP"}},
      {"quality out of range",
       {in, "-o", Path("out.jpg"), "--quality", "101"},
       {"'101'", "1 to 100"}},
      {"compression of frames",
       {in, "-o", Path("f.%d.png"), "--frames", "1-2", "--compression", "rle"},
       {"'rle'", "PNG"}},
      {"missing module", {in, "-o", out, "--module", Path("none.so")}, {"none.so"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mistake);
    // The rows leave out the subcommand, so it is put in front here.
    std::vector<std::string> args{"render"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    RunResult run = Run(args);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.out, "");
    // One line of ours, the last; an image library may have spoken before it.
    ASSERT_FALSE(run.err.empty());
    // The program's prefix marks where its own message starts, whatever was printed earlier.
    size_t ours = run.err.find("prismdrifter: ");
    EXPECT_NE(ours, std::string::npos) << run.err;
    // The first and the last occurrence being the same means there is exactly one message.
    EXPECT_EQ(run.err.rfind("prismdrifter: "), ours) << run.err;
    EXPECT_TRUE(ours == 0 || run.err[ours - 1] == '\n') << run.err;
    // The first newline after the prefix must be the last character of the output, so the message
    // is a single finished line with nothing behind it.
    EXPECT_EQ(run.err.find('\n', ours), run.err.size() - 1) << "one line: " << run.err;
    for (const std::string& mention : c.mentions) {
      EXPECT_NE(run.err.find(mention), std::string::npos) << mention << " in: " << run.err;
    }
    std::vector<std::string> files = Files();
    // A directory is listed in no fixed order, so the names are sorted before the comparison.
    std::sort(files.begin(), files.end());
    // Only the two inputs may remain. A leftover temporary file or a created "no" directory would
    // show up here as an extra name.
    EXPECT_EQ(files, (std::vector<std::string>{"corrupt.png", "in.png"}));
  }
}

// No INPUT means the test pattern, not a usage error; a missing -o is one.
TEST_F(BadInputTest, UsageErrorsOfTheCommandLine) {
  // In order: no arguments, a subcommand with nothing else, an option but no -o, an unknown
  // subcommand, and an unknown option. The last row does give -o, so the option alone has to cause
  // the failure.
  const std::vector<std::string> cases[] = {
      {},
      {"render"},
      {"render", "--depth", "8"},
      {"frobnicate"},
      {"render", "-o", Path("out.png"), "--no-such-option"},
  };
  for (const auto& args : cases) {
    RunResult run = Run(args);
    EXPECT_EQ(run.exitCode, 2) << run.err;
    EXPECT_NE(run.err, "");
    // This test writes no input of its own, so any entry at all was left by the program.
    EXPECT_TRUE(Files().empty());
  }
}

}  // namespace
}  // namespace cli_test
