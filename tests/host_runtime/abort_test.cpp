#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "host_runtime/host.h"

namespace {

using host_runtime::Argb;
using host_runtime::Depth;
using host_runtime::Host;
using host_runtime::World;

// A value no render of an opaque layer leaves: rows still holding it were
// never reached.
constexpr Argb kUntouched = {3, 1, 2, 1};

A_long UntouchedRows(const World& world) {
  A_long rows = 0;
  for (A_long y = 0; y < world.height(); ++y) {
    bool untouched = true;
    for (A_long x = 0; x < world.width() && untouched; ++x)
      untouched = world.Get(x, y) == kUntouched;
    rows += untouched;
  }
  return rows;
}

TEST(Abort, TheCallbackAnswersCancelOnceRequested) {
  Host host;
  const auto request = std::make_shared<std::atomic<bool>>(false);
  PF_InData in = host.MakeInData();
  EXPECT_EQ(in.inter.abort(in.effect_ref), PF_Err_NONE) << "no request given";
  host.settings.abortRequest = request;
  EXPECT_EQ(in.inter.abort(in.effect_ref), PF_Err_NONE);
  *request = true;
  EXPECT_EQ(in.inter.abort(in.effect_ref), PF_Interrupt_CANCEL);
  EXPECT_EQ(in.inter.abort(nullptr), PF_Err_BAD_CALLBACK_PARAM);
}

// An abort asked for while the module renders stops the iteration at the
// next row; the module returns the cancel code, and every suite, parameter
// and layer it took is given back. Cleared, the same host renders whole.
TEST(Abort, ARequestMidRenderStopsTheIterationAndTheModuleGivesAllBack) {
  constexpr A_long kWidth = 40, kHeight = 300;
  struct Case {
    const char* what;
    bool smart;
    Depth depth;
    int threads;
    A_long abortAt;  // progress at which the request is set; -1: before the render
  };
  const Case cases[] = {
      {"plain, one thread", false, Depth::k8, 1, 100},
      {"smart, one thread", true, Depth::k32, 1, 100},
      {"smart, four threads", true, Depth::k16, 4, 100},
      {"plain, before the render", false, Depth::k16, 4, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Host host(PRISMDRIFTER_MODULE_PATH);
    PF_OutData out{};
    ASSERT_EQ(host.GlobalSetup(out), PF_Err_NONE);
    ASSERT_EQ(host.ParamsSetup(out), PF_Err_NONE);
    const auto request = std::make_shared<std::atomic<bool>>(c.abortAt < 0);
    host.settings.threads = c.threads;
    host.settings.outputFill = kUntouched;
    host.settings.abortRequest = request;
    A_long lastProgress = -1;
    bool armed = c.abortAt >= 0;
    host.settings.progress = [&](A_long current, A_long) {
      lastProgress = current;
      if (armed && current >= c.abortAt) *request = true;
    };
    const host_runtime::Frame frame{kWidth, kHeight};
    World layer(kWidth, kHeight, c.depth);
    layer.Fill({c.depth == Depth::k8 ? 255.0 : c.depth == Depth::k16 ? 32768.0 : 1.0, 0, 0, 0});

    auto render = [&](PF_Err& err, bool& preRenderDataDeleted) {
      preRenderDataDeleted = true;
      if (c.smart) {
        host_runtime::SmartResult result = host.RenderSmart(frame, host.DefaultValues(frame), layer,
                                                            {0, 0, kWidth, kHeight}, c.depth);
        EXPECT_EQ(result.preRenderErr, PF_Err_NONE);
        preRenderDataDeleted = result.preRenderDataDeleted;
        err = result.renderErr;
        return std::move(result.output);
      }
      auto output = std::make_unique<World>(kWidth, kHeight, c.depth);
      output->Fill(kUntouched);
      err = host.RenderPlain(frame, host.DefaultValues(frame), layer, *output);
      return output;
    };

    PF_Err err = PF_Err_NONE;
    bool deleted = false;
    std::unique_ptr<World> output = render(err, deleted);
    EXPECT_EQ(err, PF_Interrupt_CANCEL);
    ASSERT_NE(output, nullptr);
    const A_long untouched = UntouchedRows(*output);
    if (c.abortAt < 0) {
      EXPECT_EQ(untouched, kHeight) << "nothing rendered";
    } else if (c.threads == 1) {
      EXPECT_EQ(untouched, kHeight - c.abortAt) << "stopped at the next row";
    } else {
      EXPECT_GE(untouched, kHeight - c.abortAt - 2 * c.threads);
    }
    EXPECT_LT(lastProgress, kHeight) << "no report of a finished render";
    EXPECT_TRUE(deleted);
    EXPECT_EQ(host.SuitesHeld(), 0);
    EXPECT_EQ(host.ParamCheckoutsHeld(), 0);
    EXPECT_EQ(host.LayerCheckoutsHeld(), 0);

    *request = false;
    armed = false;
    output = render(err, deleted);
    EXPECT_EQ(err, PF_Err_NONE);
    ASSERT_NE(output, nullptr);
    EXPECT_EQ(UntouchedRows(*output), 0);
    EXPECT_EQ(lastProgress, kHeight);
    EXPECT_EQ(host.SuitesHeld(), 0);
  }
}

}  // namespace
