#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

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
// The request comes through the settings or through the render's own check,
// which only the thread that called the render is to ask.
TEST(Abort, ARequestMidRenderStopsTheIterationAndTheModuleGivesAllBack) {
  constexpr A_long kWidth = 40, kHeight = 300;
  struct Case {
    const char* what;
    bool smart;
    Depth depth;
    int threads;
    A_long abortAt;  // progress at which the request is set; -1: before the render
    bool ownCheck;   // asked through the render's hooks, not the settings
  };
  const Case cases[] = {
      {"plain, one thread", false, Depth::k8, 1, 100, false},
      {"smart, one thread", true, Depth::k32, 1, 100, false},
      {"smart, four threads", true, Depth::k16, 4, 100, false},
      {"plain, before the render", false, Depth::k16, 4, -1, false},
      {"own check, plain, one thread", false, Depth::k8, 1, 100, true},
      {"own check, smart, one thread", true, Depth::k32, 1, 100, true},
      {"own check, plain, four threads, before the render", false, Depth::k8, 4, -1, true},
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
    host_runtime::RenderHooks hooks;
    const std::thread::id caller = std::this_thread::get_id();
    std::atomic<int> askedElsewhere{0};
    if (c.ownCheck) {
      hooks.abortWanted = [&] {
        if (std::this_thread::get_id() != caller) ++askedElsewhere;
        return request->load();
      };
    } else {
      host.settings.abortRequest = request;
    }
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
        host_runtime::SmartResult result = host.RenderSmart(
            frame, host.DefaultValues(frame), layer, {0, 0, kWidth, kHeight}, c.depth, {}, hooks);
        EXPECT_EQ(result.preRenderErr, PF_Err_NONE);
        preRenderDataDeleted = result.preRenderDataDeleted;
        err = result.renderErr;
        return std::move(result.output);
      }
      auto output = std::make_unique<World>(kWidth, kHeight, c.depth);
      output->Fill(kUntouched);
      err = host.RenderPlain(frame, host.DefaultValues(frame), layer, *output, {}, hooks);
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
    EXPECT_EQ(askedElsewhere.load(), 0) << "the render's check asked off its caller's thread";
  }
}

// Two frames rendered at once on one host, each with hooks of its own: the
// one whose check asks to stop stops before its first row; the other renders
// whole, its bands handed to its own hook alone; the settings' hook sees none.
TEST(Abort, RendersAtOnceOnOneHostKeepTheirOwnHooks) {
  constexpr A_long kWidth = 300, kHeight = 500;
  Host host(PRISMDRIFTER_MODULE_PATH);
  PF_OutData out{};
  ASSERT_EQ(host.GlobalSetup(out), PF_Err_NONE);
  ASSERT_EQ(host.ParamsSetup(out), PF_Err_NONE);
  host.settings.threads = 4;
  std::atomic<int> settingsBands{0};
  host.settings.rowsDone = [&](const PF_EffectWorld&, const PF_Rect&) { ++settingsBands; };
  const host_runtime::Frame frame{kWidth, kHeight};
  World layer(kWidth, kHeight, Depth::k8);
  layer.Fill({255, 0, 0, 0});
  struct Render {
    explicit Render(bool stop) : stops(stop) {
      output.Fill(kUntouched);
      hooks.abortWanted = [this] { return stops; };
      hooks.rowsDone = [this](const PF_EffectWorld& destination, const PF_Rect& done) {
        if (&destination != output.def()) ++foreign;
        rows += done.bottom - done.top;
      };
    }
    const bool stops;
    World output{kWidth, kHeight, Depth::k8};
    host_runtime::RenderHooks hooks;
    std::atomic<A_long> rows{0};
    std::atomic<int> foreign{0};
    PF_Err err = PF_Err_NONE;
  };
  Render stopping(true), whole(false);
  const host_runtime::ParamValues values = host.DefaultValues(frame);
  auto render = [&](Render& r) {
    r.err = host.RenderPlain(frame, values, layer, r.output, {}, r.hooks);
  };
  std::thread other(render, std::ref(stopping));
  render(whole);
  other.join();
  EXPECT_EQ(stopping.err, PF_Interrupt_CANCEL);
  EXPECT_EQ(UntouchedRows(stopping.output), kHeight);
  EXPECT_EQ(stopping.rows.load(), 0);
  EXPECT_EQ(whole.err, PF_Err_NONE);
  EXPECT_EQ(UntouchedRows(whole.output), 0);
  EXPECT_EQ(whole.rows.load(), kHeight);
  EXPECT_EQ(whole.foreign.load() + stopping.foreign.load(), 0);
  EXPECT_EQ(settingsBands.load(), 0);
  EXPECT_EQ(host.SuitesHeld(), 0);
}

}  // namespace
