// Plain and smart renders end to end through the host runtime and the real
// module: what is checked out and back in, what is returned, what is drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host_runtime/host.h"
#include "shell/param_table.h"

namespace {

using host_runtime::Argb;
using host_runtime::CallFault;
using host_runtime::Depth;
using host_runtime::Frame;
using host_runtime::Host;
using host_runtime::ParamValues;
using host_runtime::World;

constexpr A_long kWidth = 12;
constexpr A_long kHeight = 9;

// The value of a full channel. 16-bit channels run to 32768, not 65535, and 32-bit ones are floats
// with 1 as full.
double Full(Depth depth) {
  switch (depth) {
    case Depth::k8:
      return 255;
    case Depth::k16:
      return 32768;
    case Depth::k32:
      return 1;
  }
  return 1;
}

// Opaque and translucent pixels of varied colour, so any misplaced sample shows.
std::unique_ptr<World> Layer(Depth depth, A_long width = kWidth, A_long height = kHeight) {
  auto world = std::make_unique<World>(width, height, depth);
  const double full = Full(depth);
  const bool integral = depth != Depth::k32;
  // The remainder runs from 0 to 96, so dividing by 96 can reach both zero and full. Integer
  // depths are cut to whole levels: at 8 bits, 40 gives 255 * 40 / 96 = 106.25, stored as 106.
  auto level = [&](unsigned v) {
    const double x = full * (v % 97) / 96.0;
    return integral ? static_cast<double>(static_cast<long>(x)) : x;
  };
  for (A_long y = 0; y < height; ++y) {
    for (A_long x = 0; x < width; ++x) {
      const unsigned seed = static_cast<unsigned>(x * 31 + y * 17);
      // Alpha comes first. It is full except where x + y is a multiple of 3, so the pixel at (0,
      // 0) takes level(40) instead.
      world->Set(x, y,
                 {(x + y) % 3 ? full : level(seed * 5 + 40), level(seed * 7 + 3),
                  level(seed * 11 + 50), level(seed * 13 + 20)});
    }
  }
  return world;
}

Frame LayerFrame(A_long width = kWidth, A_long height = kHeight) {
  Frame frame;
  frame.fullWidth = width;
  frame.fullHeight = height;
  return frame;
}

// Defaults with a short move, so that a 12-pixel layer shows the split.
ParamValues Values(Host& host, const Frame& frame) {
  ParamValues values = host.DefaultValues(frame);
  values[kParamDistance].u.fs_d.value = 2.5;
  values[kParamRotation].u.ad.value = 10 << 16;
  values[kParamTiling].u.pd.value = kTilingRepeat;
  return values;
}

std::unique_ptr<Host> SetUpHost() {
  auto host = std::make_unique<Host>(PRISMDRIFTER_MODULE_PATH);
  PF_OutData out{};
  // A non-fatal check, since gtest's ASSERT macros return void and cannot stand in a function that
  // returns a value.
  EXPECT_EQ(host->ParamsSetup(out), PF_Err_NONE);
  // Drops the setup's own calls, so that tests which count or list calls see those of the render
  // alone.
  host->ClearLog();
  return host;
}

int CountCalls(const Host& host, const std::string& name) {
  int n = 0;
  for (const host_runtime::CallRecord& call : host.Calls()) n += call.call == name;
  return n;
}

bool AllZero(const World& world) {
  for (A_long y = 0; y < world.height(); ++y)
    for (A_long x = 0; x < world.width(); ++x)
      if (!(world.Get(x, y) == Argb{0, 0, 0, 0})) return false;
  return true;
}

// Right and bottom are exclusive, so this spans exactly the layer's pixels.
const PF_LRect kWholeLayer{0, 0, kWidth, kHeight};

TEST(Render, PlainAndSmartPathsDrawTheSamePixels) {
  for (const Depth depth : {Depth::k8, Depth::k16, Depth::k32}) {
    SCOPED_TRACE(static_cast<int>(depth));
    auto host = SetUpHost();
    const Frame frame = LayerFrame();
    const ParamValues values = Values(*host, frame);
    auto layer = Layer(depth);
    World plain(kWidth, kHeight, depth);
    ASSERT_EQ(host->RenderPlain(frame, values, *layer, plain), PF_Err_NONE);
    // Two blank worlds would match too, so the plain render must have drawn something before it
    // serves as the reference.
    EXPECT_FALSE(AllZero(plain));

    host_runtime::SmartResult smart = host->RenderSmart(frame, values, *layer, kWholeLayer, depth);
    ASSERT_EQ(smart.renderErr, PF_Err_NONE);
    ASSERT_TRUE(smart.rendered);
    EXPECT_TRUE(smart.output->SamePixels(plain));
    // Checked after both renders, so anything still held by either path shows here.
    EXPECT_EQ(host->SuitesHeld(), 0);
    EXPECT_EQ(host->ParamCheckoutsHeld(), 0);
    EXPECT_EQ(host->LayerCheckoutsHeld(), 0);
    EXPECT_TRUE(smart.preRenderDataDeleted);
  }
}

// The output world's first pixel sits at the clamped request corner.
TEST(Render, ARegionIsTheSameCropOfTheWholeRender) {
  auto host = SetUpHost();
  const Frame frame = LayerFrame();
  const ParamValues values = Values(*host, frame);
  auto layer = Layer(Depth::k16);
  host_runtime::SmartResult whole =
      host->RenderSmart(frame, values, *layer, kWholeLayer, Depth::k16);
  ASSERT_TRUE(whole.rendered);
  for (const PF_LRect& region :
       {PF_LRect{-20, 7, 5, 9}, PF_LRect{3, 2, 11, 6}, PF_LRect{4, -3, 40, 30}}) {
    SCOPED_TRACE(std::to_string(region.left) + "," + std::to_string(region.top));
    host_runtime::SmartResult part = host->RenderSmart(frame, values, *layer, region, Depth::k16);
    ASSERT_TRUE(part.rendered);
    ASSERT_EQ(part.renderErr, PF_Err_NONE);
    // The request is clamped to the layer, and each pixel is compared with the whole render at the
    // clamped offset. {-20, 7, 5, 9} becomes left 0 and top 7, 5 wide and 2 high, so its pixel (0,
    // 0) must equal (0, 7) of the whole.
    const A_long left = std::max<A_long>(region.left, 0), top = std::max<A_long>(region.top, 0);
    // The size checks are fatal because these sizes bound the reads from the whole render below.
    ASSERT_EQ(part.output->width(), std::min<A_long>(region.right, kWidth) - left);
    ASSERT_EQ(part.output->height(), std::min<A_long>(region.bottom, kHeight) - top);
    for (A_long y = 0; y < part.output->height(); ++y)
      for (A_long x = 0; x < part.output->width(); ++x)
        ASSERT_EQ(part.output->Get(x, y), whole.output->Get(x + left, y + top)) << x << "," << y;
  }
}

// A step below 1 is raised to 1 for the layer and the parameters alike, and a larger one passes
// unchanged. Each pair holds the frame's step and the step the host must be asked for.
TEST(SmartRender, AsksForParametersAtLeastOneTimeStepApart) {
  for (const auto& [given, asked] :
       std::vector<std::pair<A_long, A_long>>{{0, 1}, {-3, 1}, {5, 5}}) {
    SCOPED_TRACE(given);
    auto host = SetUpHost();
    Frame frame = LayerFrame();
    frame.timeStep = given;
    frame.currentTime = 10;
    auto layer = Layer(Depth::k8);
    host_runtime::SmartResult result =
        host->RenderSmart(frame, Values(*host, frame), *layer, kWholeLayer, Depth::k8);
    ASSERT_EQ(result.renderErr, PF_Err_NONE);
    std::vector<A_long> indices;
    for (const host_runtime::CallRecord& call : host->Calls()) {
      if (call.call == "checkout_layer") {
        EXPECT_EQ(call.timeStep, asked);
      }
      // Layer checkouts are tested for their step only. The list holds parameters 1 to 15 in the
      // order they were asked for, since index 0 is the input layer.
      if (call.call != "checkout_param") continue;
      indices.push_back(call.index);
      EXPECT_EQ(call.timeStep, asked);
      EXPECT_EQ(call.whatTime, 10);
    }
    EXPECT_EQ(indices, (std::vector<A_long>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}));
  }
}

// Each case injects one fault and checks the error, the check-ins and the pixels that follow.
// Without an output world there are no parameter check-ins. An unavailable layer still counts as
// success and leaves the output transparent. When parameter 12 fails, the other fourteen are
// checked in and the render returns 512, not the 7 that the host gave.
TEST(SmartRender, FailuresGiveEverythingBackAsTheHostExpects) {
  enum class Output { kUntouched, kTransparent };
  const Argb marker{1, 2, 3, 4};
  struct Case {
    const char* what;
    std::function<void(host_runtime::FaultPlan&)> fault;
    PF_Err returned;
    Output output;
    int paramCheckins;    // of 15
    // A checkout that failed must not be checked in, whereas one that succeeded without giving a
    // world must be.
    bool layerCheckedIn;  // after a successful layer checkout
    int layerCheckoutsHeld;
  };
  // The inner lambda copies what it captures, because name and code end with this call while the
  // fault is applied later.
  auto call = [](const char* name, PF_Err code, bool noWorld = false) {
    return [=](host_runtime::FaultPlan& plan) {
      CallFault fault;
      fault.call = name;
      fault.code = code;
      fault.noWorld = noWorld;
      plan.calls.push_back(fault);
    };
  };
  // clang-format off
  const std::vector<Case> cases = {
      {"output checkout fails", call("checkout_output", 521), 521, Output::kUntouched, 0, true, 0},
      {"output checkout gives no world", call("checkout_output", 0, true), 0, Output::kUntouched,
       0, true, 0},
      {"layer checkout fails", call("checkout_layer_pixels", 522), 0, Output::kTransparent, 15,
       false, 0},
      {"layer checkout gives no world", call("checkout_layer_pixels", 0, true), 0,
       Output::kTransparent, 15, true, 0},
      {"parameter 12 fails", [](host_runtime::FaultPlan& p) { p.failedParamCheckouts[12] = 7; }, 512,
       Output::kUntouched, 14, true, 0},
      {"no pre-render record", [](host_runtime::FaultPlan& p) { p.withholdPreRenderData = true; }, 512,
       Output::kUntouched, 15, true, 0},
      {"iteration fails", call("iterate", PF_Interrupt_CANCEL), PF_Interrupt_CANCEL,
       Output::kUntouched, 15, true, 0},
      {"iterate suite missing", [](host_runtime::FaultPlan& p) { p.refusedSuites.insert("PF iterate16 Suite"); },
       PF_Err_BAD_CALLBACK_PARAM, Output::kUntouched, 15, false, 1},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto host = SetUpHost();
    const Frame frame = LayerFrame();
    const ParamValues values = Values(*host, frame);
    auto layer = Layer(Depth::k16);
    // A non-zero fill tells an output that was left alone from one that was cleared.
    host->settings.outputFill = marker;
    // The fault goes in after the setup, so it meets the render and not the add calls. Each case
    // has its own host, so no fault carries over to the next.
    c.fault(host->faults);
    host_runtime::SmartResult result =
        host->RenderSmart(frame, values, *layer, kWholeLayer, Depth::k16);
    EXPECT_EQ(result.renderErr, c.returned);
    EXPECT_EQ(CountCalls(*host, "checkin_param"), c.paramCheckins);
    EXPECT_EQ(CountCalls(*host, "checkin_layer_pixels"), c.layerCheckedIn ? 1 : 0);
    EXPECT_EQ(host->ParamCheckoutsHeld(), 0);
    EXPECT_EQ(host->LayerCheckoutsHeld(), c.layerCheckoutsHeld);
    EXPECT_EQ(host->SuitesHeld(), 0);
    EXPECT_TRUE(result.preRenderDataDeleted);
    if (!result.output) continue;  // no world was handed out
    const Argb expected = c.output == Output::kUntouched ? marker : Argb{0, 0, 0, 0};
    for (A_long y = 0; y < result.output->height(); ++y)
      for (A_long x = 0; x < result.output->width(); ++x)
        ASSERT_EQ(result.output->Get(x, y), expected) << x << "," << y;
  }
}

}  // namespace
