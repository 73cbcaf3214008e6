// A module that answers a command with a non-zero code: exit 1, a message
// naming the code, and no output file. The module is a stub built here with
// the system's C compiler, failing the one command it is built for.
#include <cstdio>
#include <cstdlib>

#include "cli_harness.h"

namespace cli_test {
namespace {

using ModuleErrorTest = CliTest;

// C source for the stub. Its first function registers EffectMain by name as the entry point;
// EffectMain then returns FAILING_CODE for FAILING_COMMAND and 0 for the rest, so the commands
// sent before it succeed. Both macros are set on the compiler's command line.
const char kStubModule[] = R"(
typedef int (*RegisterCallback)(void*, const char*, const char*, const char*, const char*, int,
                                int, int, int, const char*);
__attribute__((visibility("default"))) int PluginDataEntryFunction2(
    void* data, RegisterCallback callback, void* basic, const char* host, const char* version) {
  (void)basic, (void)host, (void)version;
  return callback(data, "Stub", "Stub", "test.example", "EffectMain", 0x65464B54, 13, 29, 8, "");
}
__attribute__((visibility("default"))) int EffectMain(int cmd, void* in_data, void* out_data,
                                                      void** params, void* output, void* extra) {
  (void)in_data, (void)out_data, (void)params, (void)output, (void)extra;
  return cmd == FAILING_COMMAND ? FAILING_CODE : 0;
}
)";

TEST_F(ModuleErrorTest, NonZeroCodeExitsOneAndNamesIt) {
  std::FILE* source = std::fopen(Path("stub.c").c_str(), "w");
  ASSERT_NE(source, nullptr);
  std::fputs(kStubModule, source);
  std::fclose(source);

  // Each row pairs the command number that fails with arguments that make the program send it.
  // Plain rendering reaches command 11 through --path plain, while the row without that option
  // fails at 23.
  const struct {
    int command, code;
    std::vector<std::string> args;
    const char* names;  // the command in the message
  } cases[] = {
      {0, 516, {"describe"}, "about"},
      {4, 4, {"describe", "--json"}, "parameter setup"},
      {23, 517, {"render", "-o", Path("out.png")}, "smart pre-render"},
      {11, 512, {"render", "-o", Path("out.png"), "--path", "plain"}, "render"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.names);
    // Each case builds its own library, as the failing command and code are compiled in: the first
    // is stub0.so, returning 516 for command 0.
    const std::string module = Path("stub" + std::to_string(c.command) + ".so");
    std::string compile = "cc -shared -fPIC -o '" + module +
                          "' -DFAILING_COMMAND=" + std::to_string(c.command) +
                          " -DFAILING_CODE=" + std::to_string(c.code) + " '" + Path("stub.c") + "'";
    ASSERT_EQ(std::system(compile.c_str()), 0) << compile;
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--module", module});
    RunResult run = Run(args);
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find(std::to_string(c.code)), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(c.names), std::string::npos) << run.err;
    // The first newline must also be the last character, which allows exactly one line.
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
    // The library goes before the directory is listed, so that only stub.c may remain and an
    // out.png from a failed render would show.
    std::remove(module.c_str());
    for (const std::string& name : Files()) EXPECT_EQ(name, "stub.c") << "left behind";
  }
}

}  // namespace
}  // namespace cli_test
