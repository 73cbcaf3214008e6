// The fifteen parameters as the host receives them, and what a refusal does.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host_runtime/host.h"
#include "shell/commands.h"

namespace {

using host_runtime::CallFault;
using host_runtime::Host;

// The whole record is zeroed first, padding and unused union bytes included, because the first
// test compares records with memcmp. The name is copied without a length check, so it must fit the
// record's name field together with its terminator.
PF_ParamDef Blank(PF_ParamType type, A_long id, const char* name) {
  PF_ParamDef def;
  std::memset(&def, 0, sizeof def);
  def.param_type = type;
  def.uu.id = id;
  std::strcpy(def.name, name);
  return def;
}

// The valid range bounds what the parameter accepts and the slider range what its slider spans:
// Distance accepts -30000 to 30000 but slides from 0 to 500.
PF_ParamDef Slider(A_long id, const char* name, double value, float validMin, float validMax,
                   float sliderMin, float sliderMax, float dephault, A_short displayFlags) {
  PF_ParamDef def = Blank(PF_Param_FLOAT_SLIDER, id, name);
  PF_FloatSliderDef& s = def.u.fs_d;
  s.value = value;
  s.valid_min = validMin;
  s.valid_max = validMax;
  s.slider_min = sliderMin;
  s.slider_max = sliderMax;
  s.dephault = dephault;
  s.precision = 1;
  s.display_flags = displayFlags;
  return def;
}

// The value is 16.16 fixed point, degrees times 65536, so 0x005A0000 is 90 degrees.
PF_ParamDef Angle(A_long id, const char* name, PF_Fixed value) {
  PF_ParamDef def = Blank(PF_Param_ANGLE, id, name);
  def.flags = PF_ParamFlag_START_COLLAPSED;
  def.u.ad.value = def.u.ad.dephault = value;
  return def;
}

// Choices count from 1, so a default of 3 among Off, Repeat, Mirror and Slide is Mirror.
PF_ParamDef Popup(A_long id, const char* name, A_short choices, A_short dephault) {
  PF_ParamDef def = Blank(PF_Param_POPUP, id, name);
  def.u.pd.value = def.u.pd.dephault = dephault;
  def.u.pd.num_choices = choices;
  return def;  // the stand-in keeps the item text apart
}

PF_ParamDef Anchor() {
  PF_ParamDef def = Blank(PF_Param_POINT, 5, "Anchor");
  // 0x00320000 is 50 in 16.16 fixed point, a percentage of the layer, so the anchor starts at the
  // centre.
  def.u.td.x_value = def.u.td.y_value = 0x00320000;
  def.u.td.x_dephault = def.u.td.y_dephault = 0x00320000;
  return def;
}

struct Expected {
  PF_ParamDef def;
  std::string items;
};

// In add order, which is the render-time index order 1 to 15.
std::vector<Expected> ExpectedParams() {
  // Ids and positions are unrelated: Weight Red has id 1 but stands ninth, so moving a row changes
  // its index while its id stays.
  return {
      {Blank(PF_Param_GROUP_START, 4, "Transform"), ""},
      {Anchor(), ""},
      {Slider(6, "Distance", 100.0, -30000, 30000, 0, 500, 100, 0), ""},
      {Angle(7, "Direction", 0x005A0000), ""},
      {Slider(8, "Scale", 100.0, 10, 1000, 50, 200, 100, 1), ""},
      {Angle(9, "Rotation", 0), ""},
      {Blank(PF_Param_GROUP_END, 10, ""), ""},
      {Blank(PF_Param_GROUP_START, 14, "Weight"), ""},
      {Slider(1, "Weight Red", 100.0, -1000, 1000, -200, 200, 100, 1), ""},
      {Slider(2, "Weight Green", 0.0, -1000, 1000, -200, 200, 0, 1), ""},
      {Slider(3, "Weight Blue", -100.0, -1000, 1000, -200, 200, -100, 1), ""},
      {Blank(PF_Param_GROUP_END, 15, ""), ""},
      {Angle(11, "Hue Shift", 0), ""},
      {Popup(12, "Blend Method", 2, 1), "Add|Negative Add"},
      {Popup(13, "Tiling", 4, 3), "Off|Repeat|Mirror|Slide"},
  };
}

// Holds accepted records alone, whereas AddCalls also counts the refused ones.
std::vector<A_long> AddedIds(const Host& host) {
  std::vector<A_long> ids;
  for (const host_runtime::AddedParam& p : host.AddedParams()) ids.push_back(p.def.uu.id);
  return ids;
}

int AddCalls(const Host& host) {
  int calls = 0;
  for (const host_runtime::CallRecord& call : host.Calls()) calls += call.call == "add_param";
  return calls;
}

TEST(ParamsSetup, AddsFifteenRecordsWithEveryFieldAsDeclared) {
  Host host(PRISMDRIFTER_MODULE_PATH);
  PF_OutData out{};
  ASSERT_EQ(host.ParamsSetup(out), PF_Err_NONE);
  // Sixteen is the fifteen added records plus the input layer at index 0.
  EXPECT_EQ(out.num_params, 16);
  const std::vector<Expected> expected = ExpectedParams();
  const std::vector<host_runtime::AddedParam>& added = host.AddedParams();
  ASSERT_EQ(added.size(), expected.size());
  for (size_t i = 0; i < added.size(); ++i) {
    SCOPED_TRACE("index " + std::to_string(i + 1) + " " + expected[i].def.name);
    EXPECT_EQ(added[i].def.uu.id, expected[i].def.uu.id);
    EXPECT_STREQ(added[i].def.name, expected[i].def.name);
    EXPECT_EQ(added[i].items, expected[i].items);
    // Byte for byte: every field the parameter does not name is zero.
    EXPECT_EQ(std::memcmp(&added[i].def, &expected[i].def, sizeof(PF_ParamDef)), 0);
  }
  for (const host_runtime::CallRecord& call : host.Calls()) EXPECT_EQ(call.index, -1) << "appended";
}

// An ordinary parameter's refusal stops the setup at once and leaves num_params alone. After a
// refused group bracket the ordinary parameters still go in, later brackets are left out, and the
// bracket's error is returned. With call 7 refused, ids 10, 14 and 15 are missing, twelve records
// are accepted and thirteen calls are made.
TEST(ParamsSetup, RefusalsEndTheSetupOrSkipTheLaterBrackets) {
  struct Case {
    const char* what;
    int refusedCall;  // 1-based add call
    PF_Err code;
    std::vector<A_long> accepted;  // ids, in order
    bool numParamsSet;
  };
  const std::vector<Case> cases = {
      {"Distance", 3, 4, {4, 5}, false},
      {"Direction", 4, 7, {4, 5, 6}, false},
      {"Tiling", 15, 9, {4, 5, 6, 7, 8, 9, 10, 14, 1, 2, 3, 15, 11, 12}, false},
      {"Transform start", 1, 516, {5, 6, 7, 8, 9, 1, 2, 3, 11, 12, 13}, true},
      {"Transform end", 7, 513, {4, 5, 6, 7, 8, 9, 1, 2, 3, 11, 12, 13}, true},
      {"Weight start", 8, 514, {4, 5, 6, 7, 8, 9, 10, 1, 2, 3, 11, 12, 13}, true},
      {"Weight end", 12, 515, {4, 5, 6, 7, 8, 9, 10, 14, 1, 2, 3, 11, 12, 13}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Host host(PRISMDRIFTER_MODULE_PATH);
    CallFault fault;
    fault.call = "add_param";
    fault.nth = c.refusedCall;
    fault.code = c.code;
    host.faults.calls.push_back(fault);
    PF_OutData out{};
    // Differs from the 16 that a setup writes, so it shows whether num_params was set.
    out.num_params = 99;
    EXPECT_EQ(host.ParamsSetup(out), c.code);
    EXPECT_EQ(AddedIds(host), c.accepted);
    // The one extra call is the refused one; a bracket skipped after it must not reach the host at
    // all.
    const int offered = static_cast<int>(c.accepted.size()) + 1;
    EXPECT_EQ(AddCalls(host), offered);
    EXPECT_EQ(out.num_params, c.numParamsSet ? 16 : 99);
  }
}

TEST(AddAngle, CutsLongNamesToThirtyOneCharacters) {
  Host host;
  host_runtime::CallScope scope(host);
  PF_InData in = host.MakeInData();
  const std::string longName(40, 'x');
  ASSERT_EQ(AddAngle(&in, longName.c_str(), -45, 77), PF_Err_NONE);
  ASSERT_EQ(host.AddedParams().size(), 1u);
  const PF_ParamDef& def = host.AddedParams()[0].def;
  EXPECT_EQ(std::string(def.name), longName.substr(0, 31));
  // Whole degrees go in and 16.16 fixed point comes out: -45 becomes -2949120.
  EXPECT_EQ(def.u.ad.value, -45 * 65536);
  EXPECT_EQ(def.u.ad.dephault, -45 * 65536);
  EXPECT_EQ(def.uu.id, 77);
}

}  // namespace
