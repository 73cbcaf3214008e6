// Where a copy of the command finds its parts: the image library (OpenImageIO
// and the ~250 libraries it maps) is opened only for commands that read or
// write images, and the module is looked for in each of its places.
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "cli_harness.h"
#include "spawned_command.h"

namespace cli_test {
namespace {

namespace fs = std::filesystem;

const std::vector<std::vector<std::string>> kPrintingCommands = {
    {"--version"}, {"describe"}, {"describe", "--json"},
    {"params"},    {"--help"},   {"render", "--help"}};

// A copy of the command in a prefix of its own below `root`: bin/prismdrifter
// and an empty lib/prismdrifter/, where installing puts the rest.
struct CommandCopy {
  fs::path bin, lib;
  std::string program;
};
CommandCopy CopyCommand(const fs::path& root) {
  CommandCopy copy{root / "bin", root / "lib/prismdrifter", ""};
  fs::create_directories(copy.bin);
  fs::create_directories(copy.lib);
  fs::copy_file(PRISMDRIFTER_CLI_PATH, copy.bin / "prismdrifter");
  copy.program = (copy.bin / "prismdrifter").string();
  return copy;
}

// Sanitizer builds link the image commands into the command (the leak
// checker cannot follow a library opened with dlopen), so there is nothing
// to check there.
class LaunchTest : public CliTest {
 protected:
  void SetUp() override {
    CliTest::SetUp();
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "sanitizer builds link the image commands into the command";
#endif
  }
};

// The dynamic loader's own log of what it maps, so a library linked in
// directly (not only one opened later) shows too.
TEST_F(LaunchTest, PrintingCommandsNeverMapTheImageLibrary) {
  for (const std::vector<std::string>& args : kPrintingCommands) {
    RunResult result = RunWithInput(args, "/dev/null", {"LD_DEBUG=libs"});
    EXPECT_EQ(result.exitCode, 0) << args[0] << ": " << result.err.substr(0, 2000);
    EXPECT_EQ(result.err.find("libOpenImageIO"), std::string::npos) << args.back();
  }
  // The check sees the library where a command does open it.
  RunResult render = RunWithInput({"render", "-o", Path("out.png"), "--downsample", "1/8"},
                                  "/dev/null", {"LD_DEBUG=libs"});
  EXPECT_EQ(render.exitCode, 0);
  EXPECT_NE(render.err.find("libOpenImageIO"), std::string::npos);
}

// A copy of the command and the module in a prefix of their own, whose image
// part is missing or damaged: printing commands still work, render fails with
// one line naming where it looked, and writes nothing.
TEST_F(LaunchTest, WithoutItsImagePartOnlyImageCommandsFail) {
  const auto [bin, lib, program] = CopyCommand(Path("prefix"));
  fs::copy_file(PRISMDRIFTER_MODULE_PATH, lib / "QZ_Prismdrifter.so");
  const std::string expectedPath = bin.string() + "/../lib/prismdrifter/prismdrifter_images.so";

  for (const bool damaged : {false, true}) {
    SCOPED_TRACE(damaged ? "damaged" : "missing");
    if (damaged) std::ofstream(lib / "prismdrifter_images.so") << "not a library";
    for (const std::vector<std::string>& args : kPrintingCommands) {
      EXPECT_EQ(RunWithInput(args, "/dev/null", {}, program).exitCode, 0) << args.back();
    }
    RunResult render = RunWithInput({"render", "-o", Path("out.png")}, "/dev/null", {}, program);
    EXPECT_EQ(render.exitCode, 2);
    EXPECT_EQ(render.err.find("prismdrifter: cannot load the image commands' library " +
                              expectedPath + ": "),
              0u)
        << render.err;
    EXPECT_EQ(std::count(render.err.begin(), render.err.end(), '\n'), 1) << render.err;
    EXPECT_EQ(render.err.find(expectedPath, render.err.find(expectedPath) + 1), std::string::npos)
        << "the path named twice: " << render.err;
    EXPECT_FALSE(fs::exists(Path("out.png")));
  }
}

// A copy of the command where no module is, neither beside it nor where
// installing puts one: a command that needs it names every place it looked.
TEST_F(CliTest, WithoutTheModuleACommandNamesEachPlaceItLooked) {
  const auto [bin, lib, program] = CopyCommand(Path("prefix"));
  // Where the image part is a library of its own, render reaches the module.
  const fs::path images = fs::path(PRISMDRIFTER_CLI_PATH).parent_path() / "prismdrifter_images.so";
  if (fs::exists(images)) fs::copy_file(images, lib / "prismdrifter_images.so");
  const std::string expected = "prismdrifter: found no effect module: looked for " + bin.string() +
                               "/QZ_Prismdrifter.so and " + bin.string() +
                               "/../lib/prismdrifter/QZ_Prismdrifter.so; --module names the "
                               "module's file\n";
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"describe"}, {"render", "-o", Path("out.png")}}) {
    SCOPED_TRACE(args[0]);
    const RunResult run = RunWithInput(args, "/dev/null", {}, program);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.err, expected);
  }
  EXPECT_FALSE(fs::exists(Path("out.png")));
}

}  // namespace
}  // namespace cli_test
