// `prismdrifter describe --json`, `params`, module loading and the module's exports.
#include <dlfcn.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <string>

#include "cli_harness.h"
#include "json_reader.h"

namespace cli_test {
namespace {

using DescribeTest = CliTest;

// Every parameter as the module must declare it, written as the JSON object
// the command prints for it (keys in order, raw 16.16 values), and after the
// host's fields what the host is not told: unit, help line and the slider span
// of the angles and the anchor.
const char* const kExpectedParams[] = {
    R"json({"index": 1, "id": 4, "type": 13, "name": "Transform", "flags": 0, "unit": "",
        "help": "Anchor, Distance, Direction, Scale and Rotation, shared by the channels"})json",
    R"json({"index": 2, "id": 5, "type": 6, "name": "Anchor", "flags": 0, "x_value": 3276800,
        "y_value": 3276800, "x_default": 3276800, "y_default": 3276800, "restrict_bounds": 0,
        "unit": "%", "help": "The point the channels move from and turn and scale about",
        "slider_min": -100, "slider_max": 200})json",
    R"json({"index": 3, "id": 6, "type": 10, "name": "Distance", "flags": 0, "value": 100,
        "valid_min": -30000, "valid_max": 30000, "slider_min": 0, "slider_max": 500,
        "default": 100, "precision": 1, "display_flags": 0, "unit": "px",
        "help": "How far a channel of weight 100 % moves along Direction"})json",
    R"json({"index": 4, "id": 7, "type": 3, "name": "Direction", "flags": 32, "value": 5898240,
        "default": 5898240, "unit": "°", "help": "The direction of the move, clockwise from up (90° is right)", "slider_min": -360,
        "slider_max": 360, "precision": 1})json",
    R"json({"index": 5, "id": 8, "type": 10, "name": "Scale", "flags": 0, "value": 100,
        "valid_min": 10, "valid_max": 1000, "slider_min": 50, "slider_max": 200,
        "default": 100, "precision": 1, "display_flags": 1, "unit": "%",
        "help": "The size of a channel of weight 100 %"})json",
    R"json({"index": 6, "id": 9, "type": 3, "name": "Rotation", "flags": 32, "value": 0,
        "default": 0, "unit": "°", "help": "The turn of a channel of weight 100 %, clockwise", "slider_min": -360,
        "slider_max": 360, "precision": 1})json",
    R"json({"index": 7, "id": 10, "type": 14, "name": "", "flags": 0, "unit": "", "help": ""})json",
    R"json({"index": 8, "id": 14, "type": 13, "name": "Weight", "flags": 0, "unit": "",
        "help": "How much of the move, turn and scale each channel gets"})json",
    R"json({"index": 9, "id": 1, "type": 10, "name": "Weight Red", "flags": 0, "value": 100,
        "valid_min": -1000, "valid_max": 1000, "slider_min": -200, "slider_max": 200,
        "default": 100, "precision": 1, "display_flags": 1, "unit": "%",
        "help": "Red's share of the move, turn and scale (0 % stays in place)"})json",
    R"json({"index": 10, "id": 2, "type": 10, "name": "Weight Green", "flags": 0, "value": 0,
        "valid_min": -1000, "valid_max": 1000, "slider_min": -200, "slider_max": 200,
        "default": 0, "precision": 1, "display_flags": 1, "unit": "%",
        "help": "Green's share of the move, turn and scale (0 % stays in place)"})json",
    R"json({"index": 11, "id": 3, "type": 10, "name": "Weight Blue", "flags": 0, "value": -100,
        "valid_min": -1000, "valid_max": 1000, "slider_min": -200, "slider_max": 200,
        "default": -100, "precision": 1, "display_flags": 1, "unit": "%",
        "help": "Blue's share of the move, turn and scale (0 % stays in place)"})json",
    R"json({"index": 12, "id": 15, "type": 14, "name": "", "flags": 0, "unit": "", "help": ""})json",
    R"json({"index": 13, "id": 11, "type": 3, "name": "Hue Shift", "flags": 32, "value": 0,
        "default": 0, "unit": "°", "help": "Turns the colour axes the picture is split along",
        "slider_min": -360, "slider_max": 360, "precision": 1})json",
    R"json({"index": 14, "id": 12, "type": 7, "name": "Blend Method", "flags": 0, "value": 1,
        "default": 1, "num_choices": 2, "items": ["Add", "Negative Add"], "unit": "",
        "help": "How the three channels are recombined"})json",
    R"json({"index": 15, "id": 13, "type": 7, "name": "Tiling", "flags": 0, "value": 3,
        "default": 3, "num_choices": 4, "items": ["Off", "Repeat", "Mirror", "Slide"], "unit": "",
        "help": "What a channel shows beyond the picture's edge"})json",
};

// Works from the outside in: the top-level keys, the registration object, the about text, the
// plain numbers, then each parameter against its row in `kExpectedParams`. A deliberate change to
// what the module declares has to be repeated here.
TEST_F(DescribeTest, JsonHoldsRegistrationAboutFlagsAndEveryParameter) {
  RunResult run = Run({"describe", "--json"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");
  // The output must parse as a whole before anything is looked up in it; the ASSERT guards every
  // later use of `json` and prints the raw text when it fails.
  std::optional<Json> json = ParseJson(run.out);
  ASSERT_TRUE(json) << "not JSON:\n" << run.out;
  // The expected names are not in alphabetical order, so the order of the keys is checked along
  // with their presence.
  EXPECT_EQ(json->Keys(),
            (std::vector<std::string>{"registration", "about", "my_version", "out_flags",
                                      "out_flags2", "num_params", "params"}));

  const Json& registration = *json->Find("registration");
  EXPECT_EQ(registration.Keys(),
            (std::vector<std::string>{"name", "match_name", "category", "entry_point", "kind",
                                      "api_major", "api_minor", "reserved", "support"}));
  // The category is taken from the output and only has to be non-empty. It is then built into the
  // expected registration and about text, so the test demands that these agree without fixing the
  // wording. The decoded text is spliced into JSON as it stands, which works as long as it holds
  // no quote, backslash or control character.
  const std::string domain = registration.Find("category")->text;
  EXPECT_NE(domain, "");
  std::optional<Json> expectedRegistration = ParseJson(
      R"({"name": "QZ Prismdrifter", "match_name": "QZ_Prismdrifter", "category": ")" + domain +
      R"(", "entry_point": "EffectMain", "kind": 1699105620, "api_major": 13, "api_minor": 29,
          "reserved": 8, "support": ""})");
  EXPECT_EQ(registration, *expectedRegistration);

  // The carriage return is escaped in the output and comes back as one byte.
  EXPECT_NE(run.out.find(R"( - )" + domain + R"(\rRed, green)"), std::string::npos);
  const std::string about = json->Find("about")->text;
  // Here `\r` is a single byte, the decoded value. In the raw string searched for above it is two
  // characters, a backslash and an `r`, as the command prints it.
  EXPECT_EQ(about, "QZ Prismdrifter v1.0.0 - " + domain +
                       "\rRed, green and blue moved, scaled and turned apart.");
  // Below 256 leaves room for a terminating zero within 256 bytes.
  EXPECT_LT(about.size(), 256u);

  EXPECT_EQ(json->Find("my_version")->number, 525825);
  EXPECT_EQ(json->Find("out_flags")->number, 0);
  EXPECT_EQ(json->Find("out_flags2")->number, 134222856);
  // One more than the 15 entries of `kExpectedParams`, whose `index` runs from 1 to 15: index 0 is
  // counted but not listed.
  EXPECT_EQ(json->Find("num_params")->number, 16);

  const std::vector<Json>& params = json->Find("params")->items;
  // This has to be an ASSERT: the loop uses the same `i` for both lists, and a longer output would
  // read past the end of `kExpectedParams`.
  ASSERT_EQ(params.size(), std::size(kExpectedParams));
  for (size_t i = 0; i < params.size(); ++i) {
    // The expected text goes through the same parser as the output, so line breaks and indentation
    // in the table do not matter. A typing error in the table stops at the ASSERT instead of
    // looking like a wrong parameter.
    std::optional<Json> expected = ParseJson(kExpectedParams[i]);
    ASSERT_TRUE(expected) << kExpectedParams[i];
    // Comparing the keys first makes a missing, extra or moved field readable in the failure,
    // before the comparison of the whole object. `i + 1` is the parameter's `index`.
    EXPECT_EQ(params[i].Keys(), expected->Keys()) << "parameter " << i + 1;
    EXPECT_EQ(params[i], *expected) << "parameter " << i + 1 << ": " << kExpectedParams[i];
  }
}

// Checks that the readable table has one line per settable parameter with its name, type and a
// default or range. The groups and the nameless entries of `kExpectedParams` are not looked for,
// which leaves 11 of the 15. Column widths, row order and further columns are free to change.
TEST_F(DescribeTest, ParamsTableListsEveryDeclaredParameter) {
  RunResult run = Run({"params"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // Name and type, and what a --set needs: the popup items and defaults.
  const char* const lines[][3] = {
      {"Anchor", "point", "50%"},
      {"Distance", "float slider", "-30000 to 30000"},
      {"Direction", "angle", "90"},
      {"Scale", "float slider", "10 to 1000"},
      {"Rotation", "angle", "0"},
      {"Weight Red", "float slider", "100%"},
      {"Weight Green", "float slider", "0%"},
      {"Weight Blue", "float slider", "-100%"},
      {"Hue Shift", "angle", "0"},
      {"Blend Method", "popup", "Add | Negative Add"},
      {"Tiling", "popup", "Off | Repeat | Mirror | Slide"},
  };
  // Split into lines first, so that the three texts must stand in the same row and not merely
  // somewhere in the output.
  std::istringstream table(run.out);
  std::vector<std::string> rows;
  for (std::string row; std::getline(table, row);) rows.push_back(row);
  for (const auto& line : lines) {
    bool found = false;
    // The name needs two spaces on either side, as a table column has. A word such as Scale within
    // a sentence, with single spaces around it, does not count as the parameter's row.
    for (const std::string& row : rows) {
      found = found ||
              (row.find(std::string("  ") + line[0] + "  ") != std::string::npos &&
               row.find(line[1]) != std::string::npos && row.find(line[2]) != std::string::npos);
    }
    EXPECT_TRUE(found) << line[0] << " / " << line[1] << " / " << line[2] << " in\n" << run.out;
  }
}

// A shared library that is certainly not an effect module: the C++ runtime.
std::string SomeOtherLibrary() {
  // Zeroed first, so a lookup that fails leaves `dli_fname` null and the function returns an empty
  // string, which the caller checks for. `dladdr` reports the loaded file that contains the given
  // address, here that of a runtime function.
  Dl_info info{};
  dladdr(reinterpret_cast<void*>(&std::terminate), &info);
  return info.dli_fname ? info.dli_fname : "";
}

// Three ways for a module to fail, each at a later stage: no such file, a file the loader rejects,
// and a real library without the entry point. Each is tried with both commands, six runs in all.
TEST_F(DescribeTest, ModuleThatCannotBeUsedGivesOneLineAndExitTwo) {
  std::FILE* text = std::fopen(Path("corrupt.so").c_str(), "w");
  std::fputs("not a shared object\n", text);
  std::fclose(text);
  const std::string library = SomeOtherLibrary();
  ASSERT_NE(library, "");
  const struct {
    std::string module, mentions;
  } cases[] = {
      {Path("missing.so"), "missing.so"},
      {Path("corrupt.so"), "corrupt.so"},
      {library, "PluginDataEntryFunction2"},  // loads, but lacks the export
  };
  for (const auto& c : cases) {
    for (const char* command : {"describe", "params"}) {
      RunResult run = Run({command, "--module", c.module});
      EXPECT_EQ(run.exitCode, 2) << c.module;
      // Nothing may reach standard output, so a script reading it never gets half a description.
      EXPECT_EQ(run.out, "");
      EXPECT_NE(run.err.find(c.mentions), std::string::npos) << run.err;
      // The first line break must be the last character: in `ab\n` both sides are 2, in `a\nb\n`
      // they are 1 and 3. Empty output would make both sides the largest `size_t`, but the check
      // for `mentions` above has failed by then.
      EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
    }
  }
}

// Reads the built module's dynamic symbol table, so a helper that becomes visible by accident
// fails the test just as a lost entry point does. It needs no scratch directory and is therefore a
// plain TEST.
TEST(ModuleExports, OnlyTheTwoEntryPoints) {
  // `-D` lists the dynamic symbols and `--defined-only` drops those the module merely imports from
  // other libraries. The quotes keep a path with spaces in one piece for the shell.
  std::string command = std::string("nm -D --defined-only '") + PRISMDRIFTER_MODULE_PATH + "'";
  std::FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::set<std::string> symbols;
  char line[512];
  while (std::fgets(line, sizeof line, pipe)) {
    std::istringstream fields(line);
    std::string address, kind, name;
    // A defined symbol is printed as address, type letter and name; a line with fewer than three
    // fields adds nothing.
    if (fields >> address >> kind >> name) symbols.insert(name);
  }
  // `popen` succeeds once the shell starts, even if `nm` is not installed. Only the status from
  // `pclose`, after all output is read, tells a failed tool from a module with the wrong exports.
  ASSERT_EQ(pclose(pipe), 0) << "nm failed";
  EXPECT_EQ(symbols, (std::set<std::string>{"EffectMain", "PluginDataEntryFunction2"}));
}

}  // namespace
}  // namespace cli_test
