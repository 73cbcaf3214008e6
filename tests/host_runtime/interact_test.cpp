/*
 * Exercises the host's callbacks directly, with no effect module loaded. Each test makes a Host,
 * opens a CallScope on it, takes a PF_InData from it and calls through in.inter as a module would.
 * What the calls did is then read back from the same Host: the parameters it accepted, its log of
 * calls, the default values it derives from them and its count of held checkouts. Failures are
 * planned beforehand in host.faults.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "host_runtime/host.h"

namespace {

using host_runtime::CallFault;
using host_runtime::CallScope;
using host_runtime::Host;

// Uses memset so that padding and the unused bytes of the union are zero too; the records are
// later compared with memcmp, where stray bytes would count as differences.
PF_ParamDef Cleared() {
  PF_ParamDef def;
  std::memset(&def, 0, sizeof def);
  return def;
}

// Both the record and the items text are overwritten after being handed over, so a host that kept
// pointers to either would fail the comparisons.
TEST(AddParam, CopiesTheRecordDuringTheCall) {
  Host host;
  CallScope scope(host);
  PF_InData in = host.MakeInData();
  char items[] = "Add|Negative Add";
  // The module fills one record and reuses it for the next parameter.
  PF_ParamDef def = Cleared();
  def.param_type = PF_Param_POPUP;
  def.uu.id = 12;
  std::strcpy(def.name, "Blend Method");
  def.u.pd.value = 1;
  def.u.pd.num_choices = 2;
  def.u.pd.dephault = 1;
  def.u.pd.u.namesptr = items;
  PF_ParamDef expectedPopup = def;
  // The stored record is expected without the caller's pointer, which may dangle after the call;
  // the text is looked for in AddedParam::items instead.
  expectedPopup.u.pd.u.namesptr = nullptr;
  ASSERT_EQ(in.inter.add_param(in.effect_ref, -1, &def), PF_Err_NONE);

  std::strcpy(items, "overwritten");
  def = Cleared();
  def.param_type = PF_Param_FLOAT_SLIDER;
  def.uu.id = 6;
  std::strcpy(def.name, "Distance");
  def.u.fs_d.value = 100;
  const PF_ParamDef expectedSlider = def;
  ASSERT_EQ(in.inter.add_param(in.effect_ref, -1, &def), PF_Err_NONE);
  def = Cleared();

  const std::vector<host_runtime::AddedParam>& added = host.AddedParams();
  ASSERT_EQ(added.size(), 2u);
  EXPECT_EQ(std::memcmp(&added[0].def, &expectedPopup, sizeof def), 0);
  EXPECT_EQ(added[0].items, "Add|Negative Add");
  EXPECT_EQ(std::memcmp(&added[1].def, &expectedSlider, sizeof def), 0);
  EXPECT_EQ(added[1].items, "");

  // The log must hold copies as well: both calls passed the same &def, yet ids 12 and 6 are
  // expected.
  const std::vector<host_runtime::CallRecord> calls = host.Calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].call, "add_param");
  EXPECT_EQ(calls[0].index, -1);
  EXPECT_EQ(calls[0].def.uu.id, 12);
  EXPECT_EQ(calls[1].def.uu.id, 6);
}

// nth counts from 1, and 0 hits every call. A planned fault hits just its own call: with nth 2 the
// results are 0, 4, 0, so two of the three parameters are accepted.
TEST(AddParam, TheNthCallFailsOrThrowsAsPlanned) {
  struct Case {
    const char* what;
    int nth;
    CallFault::Throw throws;
    std::vector<PF_Err> results;  // of three calls; 1 marks a throw
    size_t accepted;
  };
  const std::vector<Case> cases = {
      {"second refused", 2, CallFault::Throw::kNone, {0, 4, 0}, 2},
      {"every call refused", 0, CallFault::Throw::kNone, {4, 4, 4}, 0},
      {"third throws its code", 3, CallFault::Throw::kIntCode, {0, 0, 1}, 2},
      {"first throws another kind", 1, CallFault::Throw::kOther, {1, 0, 0}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Host host;
    CallFault fault;
    fault.call = "add_param";
    fault.nth = c.nth;
    fault.code = 4;
    fault.throws = c.throws;
    host.faults.calls.push_back(fault);
    CallScope scope(host);
    PF_InData in = host.MakeInData();
    for (size_t i = 0; i < c.results.size(); ++i) {
      PF_ParamDef def = Cleared();
      def.uu.id = A_long(i);
      if (c.results[i] != 1) {
        EXPECT_EQ(in.inter.add_param(in.effect_ref, -1, &def), c.results[i]) << i;
      } else if (c.throws == CallFault::Throw::kIntCode) {
        // EXPECT_THROW checks only the type, so the inner handler checks the value and rethrows
        // for the macro to see.
        EXPECT_THROW(
            try { in.inter.add_param(in.effect_ref, -1, &def); } catch (PF_Err code) {
              EXPECT_EQ(code, 4);
              throw;
            },
            PF_Err);
      } else {
        EXPECT_THROW(in.inter.add_param(in.effect_ref, -1, &def), std::runtime_error);
      }
    }
    EXPECT_EQ(host.AddedParams().size(), c.accepted);
    EXPECT_EQ(host.Calls().size(), c.results.size()) << "refused calls are recorded too";
  }
}

TEST(DefaultValues, PointDefaultsArePercentagesOfTheLayerInRenderPixels) {
  Host host;
  CallScope scope(host);
  PF_InData in = host.MakeInData();
  PF_ParamDef def = Cleared();
  def.param_type = PF_Param_POINT;
  def.uu.id = 5;
  // Percentages are 16.16 fixed point, so 50 << 16 means 50 percent.
  def.u.td.x_value = def.u.td.x_dephault = 50 << 16;
  def.u.td.y_value = def.u.td.y_dephault = 25 << 16;
  ASSERT_EQ(in.inter.add_param(in.effect_ref, -1, &def), PF_Err_NONE);

  struct Case {
    host_runtime::Frame frame;
    PF_Fixed x, y;
  };
  // Second row: 1921 * 1/2 * 50% = 480.25, times 65536 is 31473664. 1081 * 2/3 * 25% =
  // 180.1666..., times 65536 is 11807402.67, so the result is rounded to nearest, not truncated.
  const std::vector<Case> cases = {
      {{1920, 1080, {1, 1}, {1, 1}}, 960 << 16, 270 << 16},
      {{1921, 1081, {1, 2}, {2, 3}}, 31473664, 11807403},  // 480.25 and 180.1666...
      {{10, 8, {1, 0}, {1, 0}}, 5 << 16, 2 << 16},         // a zero denominator counts as 1
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frame.fullWidth);
    const host_runtime::ParamValues values = host.DefaultValues(c.frame);
    // One parameter was added but two values come back: index 0 is the input layer, and added
    // parameters start at 1.
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values[0].param_type, PF_Param_LAYER);
    const PF_PointDef& point = values[1].u.td;
    EXPECT_EQ(point.x_value, c.x);
    EXPECT_EQ(point.x_dephault, c.x);
    EXPECT_EQ(point.y_value, c.y);
    EXPECT_EQ(point.y_dephault, c.y);
    EXPECT_EQ(values[1].uu.id, 5);
  }
  // Far beyond the 16.16 range: saturated, not an undefined conversion.
  const host_runtime::ParamValues huge = host.DefaultValues({2000000000, 1, {1, 1}, {1, 1}});
  // 50 percent of 2000000000 is 1000000000 pixels, while 16.16 ends just below 32768.
  EXPECT_EQ(huge[1].u.td.x_value, 0x7FFFFFFF);
}

TEST(CheckoutParam, OutsideARenderThereIsNothingToCheckOutOrIn) {
  Host host;
  host.faults.failedParamCheckouts[3] = 1234;
  CallScope scope(host);
  PF_InData in = host.MakeInData();
  PF_ParamDef def = Cleared();
  // The planned code for index 3 is returned even though no such parameter exists; index 2 has no
  // planned failure and gets the ordinary error.
  EXPECT_EQ(in.inter.checkout_param(in.effect_ref, 3, 0, 1, 24, &def), 1234);
  EXPECT_EQ(in.inter.checkout_param(in.effect_ref, 2, 0, 1, 24, &def), PF_Err_INVALID_INDEX);
  EXPECT_EQ(in.inter.checkin_param(in.effect_ref, &def), PF_Err_BAD_CALLBACK_PARAM);
  // Neither the failed checkouts nor the refused checkin may change the count.
  EXPECT_EQ(host.ParamCheckoutsHeld(), 0);
  // A stranger's effect_ref is refused, never followed.
  PF_ProgPtr stranger = reinterpret_cast<PF_ProgPtr>(&def);
  EXPECT_EQ(in.inter.add_param(stranger, -1, &def), PF_Err_BAD_CALLBACK_PARAM);
  EXPECT_TRUE(host.AddedParams().empty());
}

}  // namespace
