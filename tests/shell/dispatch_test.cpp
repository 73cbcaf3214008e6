// Registration, command routing and the error rule, through the real module.
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "host_runtime/host.h"
#include "shell/effect_identity.h"

// Declared here so that a test can call the registration entry directly, with its own callback in
// place of a host's. C linkage keeps the name unmangled.
extern "C" PF_Err PluginDataEntryFunction2(PF_PluginDataPtr, PF_PluginDataCB2, SPBasicSuite*,
                                           const char*, const char*);

namespace {

using host_runtime::CallFault;
using host_runtime::Host;

// The break between the two lines is a lone carriage return, and the comparison is exact.
const std::string kAboutText = std::string("QZ Prismdrifter v1.0.0 - ") + QZ_MAKER_DOMAIN +
                               "\rRed, green and blue moved, scaled and turned apart.";

TEST(Registration, HandsTheTenValuesToTheHostInOrder) {
  Host host(PRISMDRIFTER_MODULE_PATH);
  const host_runtime::Registration& reg = host.registration();
  // Stops the test if the callback never ran, since the values below would then say nothing about
  // the module.
  ASSERT_TRUE(reg.called);
  EXPECT_EQ(reg.result, PF_Err_NONE);
  EXPECT_EQ(reg.name, "QZ Prismdrifter");
  EXPECT_EQ(reg.matchName, "QZ_Prismdrifter");
  EXPECT_EQ(reg.category, QZ_MAKER_DOMAIN);
  EXPECT_EQ(reg.entryPoint, "EffectMain");
  EXPECT_EQ(reg.kind, 1699105620);
  EXPECT_EQ(reg.apiMajor, 13);
  EXPECT_EQ(reg.apiMinor, 29);
  EXPECT_EQ(reg.reserved, 8);
  EXPECT_EQ(reg.support, "");
}

// The callback's own code comes back unchanged, and the host's pointer passes through.
struct Seen {
  // What the callback below saw. Its address is passed as the host's opaque pointer, which lets a
  // plain function report back without globals.
  int calls = 0;
  PF_PluginDataPtr ptr = nullptr;
  const A_u_char* support = nullptr;
};
PF_Err RefusingCallback(PF_PluginDataPtr ptr, const A_u_char*, const A_u_char*, const A_u_char*,
                        const A_u_char*, A_long, A_long, A_long, A_long, const A_u_char* support) {
  Seen* seen = reinterpret_cast<Seen*>(ptr);
  ++seen->calls;
  seen->ptr = ptr;
  seen->support = support;
  // An arbitrary nonzero code: a caller that replaced it with success or with a code of its own
  // would be caught.
  return 42;
}

TEST(Registration, ReturnsTheCallbacksCodeUnchanged) {
  Seen seen;
  // The suite pointer and both host strings are null, so registration has to work without reading
  // them.
  const PF_Err err = PluginDataEntryFunction2(reinterpret_cast<PF_PluginDataPtr>(&seen),
                                              RefusingCallback, nullptr, nullptr, nullptr);
  EXPECT_EQ(err, 42);
  EXPECT_EQ(seen.calls, 1);
  EXPECT_EQ(seen.ptr, reinterpret_cast<PF_PluginDataPtr>(&seen));
  ASSERT_NE(seen.support, nullptr);  // empty, not null
  EXPECT_EQ(seen.support[0], 0);
}

TEST(About, WritesTheTextAndGivesTheAnsiSuiteBack) {
  Host host(PRISMDRIFTER_MODULE_PATH);
  PF_OutData out{};
  ASSERT_EQ(host.About(out), PF_Err_NONE);
  EXPECT_EQ(std::string(out.return_msg), kAboutText);
  // Strictly less, because the message buffer also needs room for the terminating null.
  EXPECT_LT(kAboutText.size(), sizeof out.return_msg);
  EXPECT_EQ(host.SuitesHeld(), 0);
  // The log fixes the order as well as the balance: one acquire, then one release of the same
  // suite and version.
  EXPECT_EQ(host.SuiteLog(),
            (std::vector<std::string>{"acquire PF ANSI Suite 1", "release PF ANSI Suite 1"}));
}

// The suite can be out of reach in two ways, with no basic suite to ask or with the request
// refused. Both must give the same code and leave the host's text as it was.
TEST(About, WithoutTheAnsiSuiteReturns516AndLeavesTheMessage) {
  for (const bool nullBasicSuite : {true, false}) {
    SCOPED_TRACE(nullBasicSuite ? "no basic suite" : "ANSI suite refused");
    Host host(PRISMDRIFTER_MODULE_PATH);
    host.faults.nullBasicSuite = nullBasicSuite;
    if (!nullBasicSuite) host.faults.refusedSuites.insert("PF ANSI Suite");
    PF_OutData out{};
    std::strcpy(out.return_msg, "left by the host");
    EXPECT_EQ(host.About(out), PF_Err_BAD_CALLBACK_PARAM);
    EXPECT_STREQ(out.return_msg, "left by the host");
    EXPECT_EQ(host.SuitesHeld(), 0);
  }
}

TEST(GlobalSetup, DeclaresVersionAndCapabilities) {
  Host host(PRISMDRIFTER_MODULE_PATH);
  PF_OutData out;
  // A nonzero fill makes stray writes visible; in a zeroed record, a field wrongly set to 0 would
  // go unnoticed. The expected record starts as a copy and differs only in the three words set
  // next.
  std::memset(&out, 0xA5, sizeof out);
  PF_OutData expected = out;
  expected.my_version = 525825;
  expected.out_flags = 0;
  expected.out_flags2 = 134222856;
  ASSERT_EQ(host.GlobalSetup(out), PF_Err_NONE);
  EXPECT_EQ(std::memcmp(&out, &expected, sizeof out), 0) << "only the three words change";
}

TEST(Dispatch, UnhandledCommandsReturnZeroAndTouchNothing) {
  Host host(PRISMDRIFTER_MODULE_PATH);
  // Each command is sent twice, first with filled records that must come back byte for byte, then
  // with null for every pointer.
  for (const PF_Cmd cmd : {2, 3, 5, 12, 22, 25, 1000000, -1}) {
    SCOPED_TRACE(cmd);
    PF_InData in = host.MakeInData();
    PF_OutData out;
    std::memset(&out, 0x5A, sizeof out);
    PF_OutData before = out;
    EXPECT_EQ(host.Send(cmd, &in, &out, nullptr, nullptr, nullptr), PF_Err_NONE);
    EXPECT_EQ(std::memcmp(&out, &before, sizeof out), 0);
    // Nothing is read either: no records at all are fine.
    EXPECT_EQ(host.Send(cmd, nullptr, nullptr, nullptr, nullptr, nullptr), PF_Err_NONE);
  }
  // Checked after the loop, so it covers all the commands: none may call back into the host or
  // acquire a suite.
  EXPECT_TRUE(host.Calls().empty());
  EXPECT_TRUE(host.SuiteLog().empty());
}

// A thrown integer code must come back as it is, negative ones included, while anything else
// thrown becomes PF_Err_INTERNAL_STRUCT_DAMAGED. The 0 in the last case must not turn into
// success.
TEST(Dispatch, ThrownCodesBecomeTheResult) {
  struct Case {
    CallFault::Throw throws;
    PF_Err code;
    PF_Err expected;
  };
  for (const Case& c : {Case{CallFault::Throw::kIntCode, PF_Interrupt_CANCEL, 517},
                        Case{CallFault::Throw::kIntCode, -7, -7},
                        Case{CallFault::Throw::kOther, 0, PF_Err_INTERNAL_STRUCT_DAMAGED}}) {
    SCOPED_TRACE(c.expected);
    // A new host for each case, so a fault queued for one can't fire in the next.
    Host host(PRISMDRIFTER_MODULE_PATH);
    CallFault fault;
    fault.call = "add_param";
    fault.nth = 2;
    fault.code = c.code;
    fault.throws = c.throws;
    host.faults.calls.push_back(fault);
    PF_OutData out{};
    EXPECT_EQ(host.ParamsSetup(out), c.expected);
    // The parameter count must stay 0 when adding the parameters fails partway, so the host is not
    // told of a list that was never completed.
    EXPECT_EQ(out.num_params, 0);
  }
}

}  // namespace
