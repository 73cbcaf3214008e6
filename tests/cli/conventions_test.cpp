// The command behaves like the tools around it: --version, commands and
// options named in its own words, -n, --threads 0, units as `params` prints
// them, limits in user units, standard streams refused when they cannot work,
// -q and -v.
#include <algorithm>
#include <cstdio>
#include <regex>

#include "cli_harness.h"
#include "test_images.h"

namespace cli_test {
namespace {

using ConventionsTest = CliTest;

// One command line and all it may do. Both patterns go through `regex_match`, which must consume
// the whole text, so an empty `out` or `err` demands a silent stream. `creates` names the files a
// row may add; left at its empty default, the run must leave the directory as it found it.
struct Convention {
  const char* what;
  std::vector<std::string> args;  // "@name": the file `name` in the scratch directory
  int exitCode;
  const char* out;  // the whole of stdout, a regular expression
  const char* err;  // the whole of stderr, a regular expression
  std::vector<std::string> creates = {};
};

// The rows share one scratch directory and one set of fixture files. That works because each pass
// removes the files its row declares, so a row can be added or moved without regard to its
// neighbours. The checks in the loop are EXPECT, not ASSERT, so one failing row does not hide the
// rest.
TEST_F(ConventionsTest, EachConventionAsARow) {
  WriteImage(Path("in.png"), MakeInput(8, 6, 4, OIIO::TypeDesc::UINT8));
  {
    // Plain text instead of an image: the two no-clobber rows name this file as their output, and
    // the slightest write to it would show in the byte comparison below.
    std::FILE* kept = std::fopen(Path("existing.png").c_str(), "wb");
    std::fputs("not replaced", kept);
    // Closing flushes the text, so the file is complete before the first command runs.
    std::fclose(kept);
  }
  // Taken once, before any run, so every row is held to the original bytes and not to what the row
  // before it left.
  const std::string inBytes = FileBytes(Path("in.png"));
  const std::string commands = "the commands are describe, params, render or preview";
  // clang-format off
  const Convention rows[] = {
      {"version", {"--version"}, 0,
       R"(prismdrifter 1\.0\.0\nQZ Prismdrifter 1\.0\.0 \(module .*/QZ_Prismdrifter\.so\)\n)", ""},
      {"no command", {}, 2, "",
       "prismdrifter: no command given; the commands are describe, params, render or preview .*\n"},
      {"unknown command", {"foo"}, 2, "",
       "prismdrifter: unknown command 'foo'; the commands are describe, params, render or preview .*\n"},
      {"unknown option", {"render", "-o", "@out.png", "--bogus"}, 2, "",
       "prismdrifter: unknown option --bogus for render; see prismdrifter render --help for the "
       "options\n"},
      {"repeated option", {"render", "-o", "@out.png", "--depth", "8", "--depth", "16"}, 2, "",
       "prismdrifter: --depth is given 2 times; give it once: 8, 16 or 32 .*\n"},
      {"option without a value", {"render", "-o", "@out.png", "--depth"}, 2, "",
       "prismdrifter: --depth needs a value: 8, 16 or 32 .*\n"},
      {"missing output", {"render", "@in.png"}, 2, "",
       "prismdrifter: render needs -o/--output: output image, .*\n"},
      {"second input", {"render", "@in.png", "@in.png", "-o", "@out.png"}, 2, "",
       "prismdrifter: unexpected argument '.*/in.png': render takes one INPUT .*\n"},
      {"flag with a value", {"describe", "--json=maybe"}, 2, "",
       "prismdrifter: --json takes no value, not 'maybe'\n"},
      {"threads 0 is every core", {"render", "@in.png", "-o", "@out.png", "--threads", "0"}, 0,
       "", "", {"out.png"}},
      {"negative threads", {"render", "@in.png", "-o", "@out.png", "--threads", "-1"}, 2, "",
       "prismdrifter: --threads takes a whole number from 1 to 1024, or 0 for every core, not "
       "'-1'\n"},
      {"angle limit in degrees", {"render", "@in.png", "-o", "@out.png", "--set", "Direction=40000"},
       2, "",
       "prismdrifter: --set Direction=40000: Direction takes an angle in degrees, at least -32768 "
       "and below 32768\n"},
      {"point limit in full-resolution pixels",
       {"render", "@in.png", "-o", "@out.png", "--downsample", "1/2", "--set", "Anchor=1e9,0"}, 2,
       "",
       "prismdrifter: --set Anchor=1e9,0: Anchor takes X,Y in full-resolution pixels .*, X at "
       "least -65536 and below 65536, Y at least -65536 and below 65536\n"},
      {"a percent slider without its sign", {"render", "@in.png", "-o", "@out.png", "--set",
       "Scale=5"}, 2, "",
       "prismdrifter: --set Scale=5: Scale takes a number from 10 to 1000 \\(percent; the % sign is "
       "optional\\)\n"},
      {"no-clobber keeps an existing output", {"render", "@in.png", "-o", "@existing.png", "-n"}, 2,
       "",
       "prismdrifter: output .*/existing.png exists and -n/--no-clobber keeps it; remove it or "
       "leave out -n\n"},
      {"no-clobber keeps existing frames",
       {"render", "@in.png", "-o", "@existing.png", "--frames", "1", "--no-clobber"}, 2, "",
       "prismdrifter: output .*/existing.png exists and -n/--no-clobber keeps it; .*\n"},
      {"no-clobber writes a new output", {"render", "@in.png", "-o", "@out.png", "-n"}, 0, "", "",
       {"out.png"}},
      {"standard output without a format", {"render", "@in.png", "-o", "-"}, 2, "",
       "prismdrifter: -o - writes standard output and needs --output-format .*\n"},
      {"output format for a file", {"render", "@in.png", "-o", "@out.png", "--output-format",
       "png"}, 2, "", "prismdrifter: --output-format is for writing standard output .*\n"},
      {"unknown output format", {"render", "@in.png", "-o", "-", "--output-format", "xyz"}, 2, "",
       "prismdrifter: --output-format xyz names no image format this command writes .*\n"},
      {"input format for a file", {"render", "@in.png", "-o", "@out.png", "--input-format", "png"},
       2, "", "prismdrifter: --input-format is for reading standard input .*\n"},
      {"frames to standard output",
       {"render", "@in.png", "-o", "-", "--output-format", "png", "--frames", "1"}, 2, "",
       "prismdrifter: - \\(standard input or output\\) carries one still image; .*\n"},
      {"preview port out of range", {"preview", "--port", "65536"}, 2, "",
       "prismdrifter: --port takes a whole number from 1 to 65535, or 0 for any free port, not "
       "'65536'\n"},
      {"preview of standard input", {"preview", "-"}, 2, "",
       "prismdrifter: preview reads a file it can read again; - \\(standard input\\) is not one\n"},
      {"preview of a sequence without frames", {"preview", "@in.%04d.png"}, 2, "",
       "prismdrifter: input .*/in.%04d.png names a frame sequence; --frames says which frames the "
       "page offers\n"},
      {"preview frames with a step", {"preview", "@in.%04d.png", "--frames", "1-9:2"}, 2, "",
       "prismdrifter: --frames takes N or A-B for preview, whose slider offers every frame "
       "between, not '1-9:2'\n"},
      {"quiet and verbose", {"render", "@in.png", "-o", "@out.png", "-q", "-v"}, 2, "",
       "prismdrifter: -q/--quiet and -v/--verbose cannot go together; choose one\n"},
      {"verbose: phase times", {"render", "@in.png", "-o", "@out.png", "-v"}, 0, "",
       R"(prismdrifter: times: load \d+\.\d{3} s, read \d+\.\d{3} s, render \d+\.\d{3} s, )"
       R"(write \d+\.\d{3} s\n)",
       {"out.png"}},
      {"verbose: phase times of frames",
       {"render", "@in.png", "-o", "@out.%d.png", "--frames", "1-2", "--verbose"}, 0, "",
       R"(prismdrifter: times: load .* s, summed over 2 frames\n)", {"out.1.png", "out.2.png"}},
      {"quiet: no note about what the format cannot hold",
       {"render", "@in.png", "-o", "@out.jpg", "--depth", "32", "-q"}, 0, "", "", {"out.jpg"}},
  };
  // clang-format on
  for (const Convention& row : rows) {
    // Adds the row's name to each failure below, since all rows fail at the same source lines.
    SCOPED_TRACE(row.what);
    std::vector<std::string> args;
    // Only a leading `@` is replaced: `@in.png` becomes the scratch directory's path to `in.png`,
    // while `-`, `--depth` and `8` pass as they are. `@in.%04d.png` keeps its frame pattern for
    // the command to interpret.
    for (const std::string& arg : row.args)
      args.push_back(arg[0] == '@' ? Path(arg.substr(1)) : arg);
    RunResult run = Run(args);
    EXPECT_EQ(run.exitCode, row.exitCode) << run.err;
    EXPECT_TRUE(std::regex_match(run.out, std::regex(row.out))) << run.out;
    // In the default ECMAScript grammar `.` does not match a line break, so a pattern ending in
    // `.*\n` accepts exactly one line; a second line of explanation would fail the row. Dots in
    // file names here match any character, which is enough to recognise the message.
    EXPECT_TRUE(std::regex_match(run.err, std::regex(row.err))) << run.err;
    // Exactly the fixture and what the row writes; the fixture untouched.
    std::vector<std::string> expected{"existing.png", "in.png"};
    // For a refused command `creates` is empty, so even a partly written `out.png` makes the lists
    // differ.
    expected.insert(expected.end(), row.creates.begin(), row.creates.end());
    std::vector<std::string> files = Files();
    // Both lists are sorted, so neither the order of the directory listing nor the order within
    // `creates` matters.
    std::sort(files.begin(), files.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(files, expected);
    // The exit code alone would not prove that a refusal came before the output was opened for
    // writing; the contents do.
    EXPECT_EQ(FileBytes(Path("existing.png")), "not replaced");
    EXPECT_EQ(FileBytes(Path("in.png")), inBytes);
    // Several rows write `out.png`. If it stayed, the row that writes a new output with `-n` would
    // be refused because the file exists, and the refusal rows would find one file too many.
    for (const std::string& name : row.creates) std::remove(Path(name).c_str());
  }
}

// Units that `params` prints after a value store the same value as the plain
// number; a point's percentages place it as the host places its default.
TEST_F(ConventionsTest, UnitsAsParamsPrintsThemStoreThePlainValues) {
  // The 8 by 6 size makes the anchor's percentages come out whole: 25% of 8 is 2 and 50% of 6 is
  // 3, hence `Anchor=2,3` as the plain form.
  WriteImage(Path("in.png"), MakeInput(8, 6, 4, OIIO::TypeDesc::UINT8));
  // Both lists of a case must mean the same render. The anchor cases add `Scale=300` because at
  // the default scale, with no rotation, nothing is sized or turned about the point, and a
  // misplaced anchor could go unnoticed.
  const struct {
    std::vector<std::string> withUnits, plain;
  } cases[] = {
      {{"Scale=50%", "Weight Red=-100 %", "Weight Blue=250%"},
       {"Scale=50", "Weight Red=-100", "Weight Blue=250"}},
      {{"Direction=45 deg", "Rotation=10\u00b0", "Hue Shift=-30deg"},
       {"Direction=45", "Rotation=10", "Hue Shift=-30"}},
      {{"Anchor=25%,50%", "Scale=300"}, {"Anchor=2,3", "Scale=300"}},
      {{"Anchor=50%,50%", "Scale=300"}, {"Scale=300"}},  // the default, exactly
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.withUnits.front());
    std::vector<std::string> a{"render", Path("in.png"), "-o", Path("a.png")};
    std::vector<std::string> b{"render", Path("in.png"), "-o", Path("b.png")};
    // Every setting gets its own `--set`, which may be repeated, unlike `--depth`. The lists may
    // differ in length: the last case sets two values on one side and one on the other, leaving
    // the anchor at its default.
    for (const std::string& set : c.withUnits) a.insert(a.end(), {"--set", set});
    for (const std::string& set : c.plain) b.insert(b.end(), {"--set", set});
    RunResult runA = Run(a), runB = Run(b);
    // A failure ends the test here, because `a.png` and `b.png` are reused: after a failed run the
    // files of the previous case could still be there and compare equal.
    ASSERT_EQ(runA.exitCode, 0) << runA.err;
    ASSERT_EQ(runB.exitCode, 0) << runB.err;
    // Whole files are compared, not just pixels, so this also requires that nothing in the PNG
    // depends on how the settings were spelled.
    EXPECT_EQ(FileBytes(Path("a.png")), FileBytes(Path("b.png")));
  }
}

}  // namespace
}  // namespace cli_test
