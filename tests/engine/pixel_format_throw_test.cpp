// A host whose PF_GetPixelFormat throws: the code passes out of IteratePixels
// and the world suite acquired for the query is given back on the way.
#include <gtest/gtest.h>

#include "engine/pixel_iteration.h"
#include "engine/split_info.h"
#include "host_runtime/host.h"
#include "host_runtime/world.h"
#include "split_controls.h"

namespace {

using host_runtime::CallFault;

TEST(PixelFormatQuery, AThrowingQueryStillGivesTheWorldSuiteBack) {
  for (const CallFault::Throw throws : {CallFault::Throw::kIntCode, CallFault::Throw::kOther}) {
    SCOPED_TRACE(static_cast<int>(throws));
    host_runtime::Host host;
    host.faults.calls.push_back({"PF_GetPixelFormat", 1, PF_Err_OUT_OF_MEMORY, false, throws});
    host_runtime::World source(4, 3, host_runtime::Depth::k16);
    host_runtime::World output(4, 3, host_runtime::Depth::k16);
    SplitInfo info = BuildPlan(SplitControls{}, source.def(), 4, 3);
    host_runtime::CallScope scope(host);
    PF_InData in = host.MakeInData();
    bool thrown = false;
    try {
      IteratePixels(&in, info, output.def());
    } catch (PF_Err err) {
      thrown = true;
      EXPECT_EQ(err, PF_Err_OUT_OF_MEMORY);
    } catch (const std::exception&) {
      thrown = true;
    }
    EXPECT_TRUE(thrown);
    EXPECT_EQ(host.SuitesHeld(), 0);
  }
}

}  // namespace
