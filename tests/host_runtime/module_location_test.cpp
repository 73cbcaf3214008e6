// The front ends' module finder on this platform: the running program's
// file, the file holding a function, and the module found beside the
// program (the test programs sit in the module's folder).
#include "host_runtime/module_location.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string FileName(const std::string& path) {
  const size_t separator = path.find_last_of("/\\");
  return separator == std::string::npos ? path : path.substr(separator + 1);
}

TEST(ModuleLocation, FindsTheModuleBesideTheProgramThatHoldsThisCode) {
  const std::string program = host_runtime::RunningExecutable();
  ASSERT_FALSE(program.empty());
  EXPECT_EQ(FileName(program).rfind("test_host_runtime", 0), 0u) << program;
  EXPECT_EQ(host_runtime::FileHolding(reinterpret_cast<const void*>(&FileName)), program);

  const std::string module = FileName(PRISMDRIFTER_MODULE_PATH);
  const std::string folder = program.substr(0, program.size() - FileName(program).size());
  struct Case {
    std::initializer_list<const char*> folders;
    std::string expected;
  };
  const Case cases[] = {
      {{"", "../"}, folder + module},              // the first folder holds it
      {{"no-such-folder/", ""}, folder + module},  // a later one does
      {{"no-such-folder/", "../"}, folder + "no-such-folder/" + module},  // none: the first
  };
  for (const Case& c : cases) {
    EXPECT_EQ(host_runtime::FindEffectModule(program, c.folders), c.expected);
  }
}

// Where nothing is found, the front end names every file it looked for.
TEST(ModuleLocation, NamesEveryPlaceLookedInWhenNoneHoldsTheModule) {
  const std::string program = host_runtime::RunningExecutable();
  const std::string module = FileName(PRISMDRIFTER_MODULE_PATH);
  const std::string folder = program.substr(0, program.size() - FileName(program).size());
  const std::vector<std::string> none =
      host_runtime::EffectModuleCandidates(program, {"x/", "y/", "z/"});
  EXPECT_EQ(none, (std::vector<std::string>{folder + "x/" + module, folder + "y/" + module,
                                            folder + "z/" + module}));
  EXPECT_EQ(host_runtime::MissingEffectModuleText(none),
            "found no effect module: looked for " + none[0] + ", " + none[1] + " and " + none[2]);
  EXPECT_EQ(host_runtime::MissingEffectModuleText(
                host_runtime::EffectModuleCandidates(program, {"x/", ""})),
            "");
}

}  // namespace
