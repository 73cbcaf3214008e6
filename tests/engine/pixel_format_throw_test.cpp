// A host whose PF_GetPixelFormat throws: the code passes out of IteratePixels
// and the world suite acquired for the query is given back on the way.
#include <gtest/gtest.h>

#include "engine/pixel_iteration.h"
#include "engine/split_info.h"
#include "split_controls.h"
#include "standin/host.h"
#include "standin/world.h"

namespace {

using standin::CallFault;

TEST(PixelFormatQuery, AThrowingQueryStillGivesTheWorldSuiteBack) {
  for (const CallFault::Throw throws : {CallFault::Throw::kIntCode, CallFault::Throw::kOther}) {
    SCOPED_TRACE(static_cast<int>(throws));
    standin::Host host;
    host.faults.calls.push_back({"PF_GetPixelFormat", 1, PF_Err_OUT_OF_MEMORY, false, throws});
    standin::World source(4, 3, standin::Depth::k16);
    standin::World output(4, 3, standin::Depth::k16);
    SplitInfo info = BuildPlan(SplitControls{}, source.def(), 4, 3);
    standin::CallScope scope(host);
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
