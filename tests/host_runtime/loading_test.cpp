/*
 * Opens effect modules in a test host and checks both outcomes: the text of a failed load, and
 * what a good module registers and gives back. LoadMessage turns a thrown LoadError into a string
 * that can be searched. The render tests set the host up first, run the module's own setup calls,
 * then render and compare error codes and the counts of what is still held. Faults are planned on
 * the host before the render they should affect.
 */
#include <gtest/gtest.h>

#include <string>

#include "host_runtime/host.h"

namespace {

using host_runtime::Depth;
using host_runtime::Host;
using host_runtime::LoadError;
using host_runtime::World;

// An empty string means the host opened the path; a search for the path in it then finds nothing,
// so the caller's checks fail instead of passing unnoticed. Exceptions of other types go on to the
// test framework.
std::string LoadMessage(const std::string& path) {
  try {
    Host host(path);
  } catch (const LoadError& e) {
    return e.what();
  }
  return "";
}

TEST(Loading, FailuresNameThePathAndWhatIsMissing) {
  const std::string missing = "/nonexistent/QZ_Prismdrifter.so";
  const std::string message = LoadMessage(missing);
  EXPECT_NE(message.find(missing), std::string::npos) << message;
  EXPECT_EQ(message.find('\n'), std::string::npos) << message;

  // A library that loads but is no effect module.
#ifdef _WIN32
  const std::string library = "kernel32.dll";
#else
  const std::string library = "libm.so.6";
#endif
  // The library itself loads here, so the message has to name the missing export as well as the
  // file.
  const std::string noExports = LoadMessage(library);
  EXPECT_NE(noExports.find(library), std::string::npos) << noExports;
  EXPECT_NE(noExports.find("PluginDataEntryFunction2"), std::string::npos) << noExports;

  // Built without a path, the host has no module to call: both calls throw rather than return an
  // error code.
  Host none;
  PF_OutData out{};
  EXPECT_THROW(none.About(out), LoadError);
  EXPECT_THROW(none.Register(), LoadError);
}

TEST(Loading, TheModuleRegistersThroughTheHostsRecord) {
  Host host(PRISMDRIFTER_MODULE_PATH);
  const host_runtime::Registration& reg = host.registration();
  EXPECT_TRUE(reg.called);
  // The pointer the module passed back must be the address of the host's own record; a copy of the
  // record would fail this.
  EXPECT_EQ(reg.pluginData, &reg);
  EXPECT_EQ(reg.result, PF_Err_NONE);
  EXPECT_EQ(reg.name, "QZ Prismdrifter");
  EXPECT_EQ(reg.entryPoint, "EffectMain");
  EXPECT_EQ(reg.kind, PF_Kind_EFFECT);
  EXPECT_EQ(host.Register(), PF_Err_NONE);
  EXPECT_TRUE(host.Calls().empty());
}

// The host keeps the pre-render record until the smart render is over and
// deletes it on every path, and takes back whatever the module checked out.
TEST(RenderSmart, DeletesThePreRenderRecordOnEveryPath) {
  struct Case {
    const char* what;
    // Left, top, right, bottom: the third request starts at 20, beyond the 8 pixel wide layer, so
    // nothing overlaps and no render follows.
    PF_LRect request;
    bool withhold;
    bool rendered;
    PF_Err renderErr;
  };
  const Case cases[] = {
      {"whole layer", {0, 0, 8, 6}, false, true, PF_Err_NONE},
      {"record withheld", {0, 0, 8, 6}, true, true, PF_Err_INTERNAL_STRUCT_DAMAGED},
      {"request beside the layer", {20, 0, 30, 6}, false, false, PF_Err_NONE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new host for each case, so no fault, log entry or held count carries over.
    Host host(PRISMDRIFTER_MODULE_PATH);
    host.settings.threads = 2;
    PF_OutData out{};
    ASSERT_EQ(host.ParamsSetup(out), PF_Err_NONE);
    host.faults.withholdPreRenderData = c.withhold;
    const host_runtime::Frame frame{8, 6};
    World layer(8, 6, Depth::k16, 0, true);
    layer.Fill({32768, 32768, 0, 0});
    const host_runtime::SmartResult result =
        host.RenderSmart(frame, host.DefaultValues(frame), layer, c.request, Depth::k16);
    EXPECT_EQ(result.preRenderErr, PF_Err_NONE);
    EXPECT_TRUE(result.preRenderDataDeleted);
    EXPECT_EQ(result.rendered, c.rendered);
    EXPECT_EQ(result.renderErr, c.renderErr);
    EXPECT_EQ(result.output != nullptr, c.rendered);
    if (result.output) {
      EXPECT_EQ(result.output->width(), 8);
      EXPECT_EQ(result.output->depth(), Depth::k16);
    }
    EXPECT_EQ(host.ParamCheckoutsHeld(), 0);
    EXPECT_EQ(host.LayerCheckoutsHeld(), 0);
    EXPECT_EQ(host.SuitesHeld(), 0);
    const std::vector<host_runtime::CallRecord> calls = host.Calls();
    ASSERT_FALSE(calls.empty());
    const host_runtime::CallRecord* layerCall = nullptr;
    // Without a break the last matching call wins; the pointer leads into the local vector above,
    // which has to outlive it.
    for (const host_runtime::CallRecord& call : calls)
      if (call.call == "checkout_layer") layerCall = &call;
    ASSERT_NE(layerCall, nullptr);
    EXPECT_EQ(layerCall->request.rect.right, 8) << "the whole layer is asked for";
  }
}

}  // namespace

// A host that renders for hours keeps no log, so its memory stays flat;
// fault plans still count the calls, and the module still gives back all it
// took.
TEST(RenderPlain, WithoutTheCallLogRecordsNothingAndStillCountsFaults) {
  Host host(PRISMDRIFTER_MODULE_PATH);
  host.settings.keepCallLog = false;
  PF_OutData out{};
  ASSERT_EQ(host.GlobalSetup(out), PF_Err_NONE);
  ASSERT_EQ(host.ParamsSetup(out), PF_Err_NONE);
  host.ClearLog();
  const host_runtime::Frame frame{8, 6};
  World layer(8, 6, Depth::k8);
  World output(8, 6, Depth::k8);
  for (int render = 0; render < 3; ++render) {
    EXPECT_EQ(host.RenderPlain(frame, host.DefaultValues(frame), layer, output), PF_Err_NONE);
  }
  EXPECT_TRUE(host.Calls().empty());
  EXPECT_TRUE(host.SuiteLog().empty());
  EXPECT_EQ(host.SuitesHeld(), 0);
  EXPECT_EQ(host.ParamCheckoutsHeld(), 0);

  // The log is off, so the count up to the fourth call cannot come from logged entries. The
  // planned code must come out of RenderPlain unchanged.
  host.faults.calls = {{"iterate", 4, PF_Err_OUT_OF_MEMORY}};
  EXPECT_EQ(host.RenderPlain(frame, host.DefaultValues(frame), layer, output), PF_Err_OUT_OF_MEMORY)
      << "the fourth iteration fails";
}
