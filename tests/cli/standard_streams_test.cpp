// "-" as INPUT and OUTPUT: the same image as through files, nothing but the
// image on stdout, clear refusals, and no spooled file left in $TMPDIR.
#include <unistd.h>

#include <cstdio>

#include "cli_harness.h"
#include "spawned_command.h"
#include "test_images.h"

namespace cli_test {
namespace {

// Two images without samples count as different, so a comparison of nothing with nothing cannot
// pass for a match.
bool SameImage(const Image& a, const Image& b) {
  return a.width == b.width && a.height == b.height && a.channels == b.channels &&
         a.format == b.format && a.samples == b.samples && !a.samples.empty();
}

class StandardStreamsTest : public CliTestWithTmpdir {};

TEST_F(StandardStreamsTest, ImagesThroughStandardInputAndOutputEqualFiles) {
  const struct {
    const char* name;
    Image image;
  } inputs[] = {
      {"in.png", MakeInput(9, 7, 4, OIIO::TypeDesc::UINT8)},
      {"in.tif", MakeInput(9, 7, 3, OIIO::TypeDesc::UINT16)},
      {"in.exr", MakeInput(9, 7, 4, OIIO::TypeDesc::HALF, true)},
      {"in.jpg", MakeInput(9, 7, 3, OIIO::TypeDesc::UINT8)},
  };
  // Added to every render of the loop, so the runs differ only in where the image comes from and
  // goes to. "Hue Shift=40" is one argument, space included.
  const std::vector<std::string> settings{"--set", "Distance=3", "--set", "Hue Shift=40"};
  for (const auto& input : inputs) {
    SCOPED_TRACE(input.name);
    WriteImage(Path(input.name), input.image);
    // Kept under a second name because the loop over "file" and "-" below hides `input`.
    const std::string inputName = input.name;
    // Takes `args` by value, so the insertions stay in this call. The image is on standard input
    // in every run, including those that name a path.
    auto render = [&](std::vector<std::string> args) {
      args.insert(args.begin(), "render");
      args.insert(args.end(), settings.begin(), settings.end());
      return RunWithInput(args, Path(input.name), TmpEnvironment());
    };
    // The reference for the other three renders of this format, hence ASSERT: without it there is
    // nothing to compare them with.
    RunResult fromFile = render({Path(input.name), "-o", Path("file.exr")});
    ASSERT_EQ(fromFile.exitCode, 0) << fromFile.err;
    const Image expected = ReadImage(Path("file.exr"));

    RunResult fromStdin = render({"-", "-o", Path("stdin.exr")});  // format from the bytes
    EXPECT_EQ(fromStdin.exitCode, 0) << fromStdin.err;
    EXPECT_TRUE(SameImage(ReadImage(Path("stdin.exr")), expected));
    EXPECT_EQ(TmpNames(), std::vector<std::string>{});

    for (const char* input : {"file", "-"}) {
      SCOPED_TRACE(input);
      // "file" is only a label and is replaced by the real path; "-" goes through as it is. The
      // std::string makes this a comparison of characters, not of pointers. The format is given
      // with a dot and in capitals, and must be accepted so.
      RunResult toStdout = render({input == std::string("-") ? input : Path(inputName), "-o", "-",
                                   "--output-format", ".EXR"});
      EXPECT_EQ(toStdout.exitCode, 0) << toStdout.err;
      std::FILE* copy = std::fopen(Path("stdout.exr").c_str(), "wb");
      std::fwrite(toStdout.out.data(), 1, toStdout.out.size(), copy);
      std::fclose(copy);
      EXPECT_TRUE(SameImage(ReadImage(Path("stdout.exr")), expected));  // only the image
      EXPECT_EQ(TmpNames(), std::vector<std::string>{});
    }
    // `input` is the outer one again here. Removing the files keeps the next format from being
    // compared with an image left by this one.
    for (const char* name : {"file.exr", "stdin.exr", "stdout.exr", input.name})
      std::remove(Path(name).c_str());
  }
}

TEST_F(StandardStreamsTest, StandardInputThatCannotBeReadIsNamedAndLeavesNothing) {
  // Writes by size, not up to a NUL, so the zero padding below arrives whole and "" makes a file
  // of 0 bytes.
  auto write = [this](const char* name, const std::string& bytes) {
    std::FILE* file = std::fopen(Path(name).c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
  };
  write("empty", "");
  write("text", "not an image at all");
  // The 8 bytes are a whole PNG signature: enough to tell the format, so the failure has to come
  // from the reader.
  write("cut.png", std::string("\x89PNG\r\n\x1a\n", 8) + " but nothing after the signature");
  // A small image and 20 MB more: past what a 1000-pixel image takes, the
  // spool stops (from a pipe that never ends, too).
  WriteImage(Path("small.png"), MakeInput(9, 7, 4, OIIO::TypeDesc::UINT8));
  // 20 << 20 is 20971520 zero bytes, above the 16809216 the message names, while the image's 9 x 7
  // = 63 pixels are well within --max-pixels 1000. Only the surplus bytes can cause the refusal.
  write("padded.png", FileBytes(Path("small.png")) + std::string(20 << 20, '\0'));
  const struct {
    const char* input;
    std::vector<std::string> extra;
    // Null where the reader words the end of the message; then only its start is checked.
    const char* message;
  } cases[] = {
      {"empty", {}, "prismdrifter: standard input is empty: no image to read\n"},
      {"text",
       {},
       "prismdrifter: cannot tell the image format of standard input from its first "
       "bytes; name it with --input-format (png, tif, exr, jpg, ...)\n"},
      {"text", {"--input-format", "png"}, nullptr},
      {"cut.png", {}, nullptr},
      {"padded.png",
       {"--max-pixels", "1000"},
       "prismdrifter: standard input holds more than 16809216 bytes, more than an image within "
       "--max-pixels takes; raise --max-pixels or read the image from a file\n"},
      {"small.png",
       {"--input-format", "zzz"},
       "prismdrifter: --input-format zzz names no image format this command reads (png, tif, "
       "exr, jpg, ...)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    std::vector<std::string> args{"render", "-", "-o", Path("out.png")};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    RunResult run = RunWithInput(args, Path(c.input), TmpEnvironment());
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.out, "");
    if (c.message) {
      EXPECT_EQ(run.err, c.message);
    } else {
      // The reader's complaint names standard input, not the spooled file.
      EXPECT_NE(run.err.find("prismdrifter: cannot read input standard input"), std::string::npos)
          << run.err;
      EXPECT_EQ(run.err.find("prismdrifter-stdin"), std::string::npos) << run.err;
    }
    EXPECT_EQ(TmpNames(), std::vector<std::string>{});
    // No case removes out.png, so one that wrote it would also fail those after it.
    EXPECT_NE(access(Path("out.png").c_str(), F_OK), 0);
  }
}

}  // namespace
}  // namespace cli_test
