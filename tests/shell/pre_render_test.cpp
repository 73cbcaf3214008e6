// Smart pre-render: the layer size at the render's downsampling, the result
// rectangle, and the request made of the host, with a recording host callback.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "shell/commands.h"
#include "shell/pre_render_data.h"

namespace {

// Calls SmartPreRender directly on hand-built records, without a host or a loaded module. The
// checkout callback finds this recorder through effect_ref, notes what was asked and answers with
// a fixed rectangle. The tests can thus follow the request on its way out and the delivered
// rectangle on its way into the pre-render data. That data is freed when the fixture goes, through
// the function the call left in the output.
struct Recorder {
  int calls = 0;
  PF_ParamIndex index = -1;
  A_long checkoutId = -1;
  PF_RenderRequest request{};
  A_long whatTime = 0, timeStep = 0;
  A_u_long timeScale = 0;
  PF_LRect delivers{3, 4, 5, 6};
};

// The request is copied by value, as it need not outlive the call. Of the result, only the
// rectangle is filled in.
PF_Err RecordCheckout(PF_ProgPtr effect_ref, PF_ParamIndex index, A_long checkoutId,
                      const PF_RenderRequest* req, A_long whatTime, A_long timeStep,
                      A_u_long timeScale, PF_CheckoutResult* result) {
  Recorder& r = *reinterpret_cast<Recorder*>(effect_ref);
  ++r.calls;
  r.index = index;
  r.checkoutId = checkoutId;
  r.request = *req;
  r.whatTime = whatTime;
  r.timeStep = timeStep;
  r.timeScale = timeScale;
  result->result_rect = r.delivers;
  return PF_Err_NONE;
}

// The records point at each other inside this object, and effect_ref points at its recorder, so it
// must not be copied or moved.
struct PreRender {
  Recorder recorder;
  PF_InData in{};
  PF_PreRenderInput input{};
  PF_PreRenderOutput output{};
  PF_PreRenderCallbacks cb{RecordCheckout};
  PF_PreRenderExtra extra{&input, &output, &cb};

  PreRender(A_long width, A_long height, PF_RationalScale dsx, PF_RationalScale dsy,
            PF_LRect request) {
    in.effect_ref = reinterpret_cast<PF_ProgPtr>(&recorder);
    in.width = width;
    in.height = height;
    in.downsample_x = dsx;
    in.downsample_y = dsy;
    in.current_time = 48;
    in.time_step = 2;
    in.time_scale = 24;
    input.output_request.rect = request;
    input.output_request.field = 1;
    input.output_request.channel_mask = 0xF;
    input.output_request.preserve_rgb_of_zero_alpha = 1;
    output.flags = 0x40;
  }
  // With the two middle arguments null, the call has to work from the input record and the extra
  // record alone.
  PF_Err Run() { return SmartPreRender(&in, nullptr, nullptr, &extra); }
  ~PreRender() {
    // The output starts zeroed, so if the call stops before setting the function there is nothing
    // to free.
    if (output.delete_pre_render_data_func)
      output.delete_pre_render_data_func(output.pre_render_data);
  }
};

void ExpectRect(const PF_LRect& r, A_long l, A_long t, A_long rt, A_long b) {
  EXPECT_EQ(r.left, l);
  EXPECT_EQ(r.top, t);
  EXPECT_EQ(r.right, rt);
  EXPECT_EQ(r.bottom, b);
}

TEST(SmartPreRender, SizesRectanglesAndRequest) {
  struct Case {
    const char* what;
    A_long width, height;
    PF_RationalScale dsx, dsy;
    PF_LRect request;
    // The size is multiplied by the scale and rounded up: 1921 at 1/2 is 960.5, giving 961, and
    // 1000 at 2/3 gives 667. Products beyond 32 bits stop at 2147483647.
    A_long w, h;  // layer at the render's downsampling
    // The request cut to the layer: left and top are raised to 0, right and bottom lowered to the
    // size. A request from 150 to 200 on a layer 100 wide keeps left 150 and gets right 100, which
    // is an empty rectangle.
    PF_LRect resultRect;
  };
  // clang-format off
  const std::vector<Case> cases = {
      {"full resolution", 1920, 1080, {1, 1}, {1, 1}, {-10, -10, 2000, 1100}, 1920, 1080,
       {0, 0, 1920, 1080}},
      {"half, odd size rounds up", 1921, 1081, {1, 2}, {1, 2}, {0, 0, 961, 541}, 961, 541,
       {0, 0, 961, 541}},
      {"quarter of one pixel is one", 1, 1, {1, 4}, {1, 4}, {0, 0, 1, 1}, 1, 1, {0, 0, 1, 1}},
      {"two thirds", 1000, 1000, {2, 3}, {2, 3}, {100, 200, 300, 900}, 667, 667,
       {100, 200, 300, 667}},
      {"zero denominator counts as one", 640, 480, {1, 0}, {1, 0}, {0, 0, 640, 480}, 640, 480,
       {0, 0, 640, 480}},
      {"request right of the layer", 100, 50, {1, 1}, {1, 1}, {150, 10, 200, 20}, 100, 50,
       {150, 10, 100, 20}},
      {"huge scale saturates", 2000000000, 10, {2000000000, 1}, {1, 1}, {0, 0, 5, 5},
       2147483647, 10, {0, 0, 5, 5}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PreRender pre(c.width, c.height, c.dsx, c.dsy, c.request);
    ASSERT_EQ(pre.Run(), PF_Err_NONE);
    ExpectRect(pre.output.result_rect, c.resultRect.left, c.resultRect.top, c.resultRect.right,
               c.resultRect.bottom);
    // The largest result is the whole layer, whatever part was requested.
    ExpectRect(pre.output.max_result_rect, 0, 0, c.w, c.h);
    EXPECT_FALSE(pre.output.solid);
    EXPECT_EQ(pre.output.flags, 0x40) << "left as the host set them";

    ASSERT_EQ(pre.recorder.calls, 1);
    EXPECT_EQ(pre.recorder.index, 0);
    EXPECT_EQ(pre.recorder.checkoutId, 0);
    // The whole layer is asked for even when less output is wanted: the two-thirds case outputs
    // columns 100 to 300 but requests 0 to 667.
    ExpectRect(pre.recorder.request.rect, 0, 0, c.w, c.h);
    EXPECT_EQ(pre.recorder.request.field, 1) << "the rest of the request is copied";
    EXPECT_EQ(pre.recorder.request.channel_mask, 0xF);
    EXPECT_EQ(pre.recorder.request.preserve_rgb_of_zero_alpha, 1);

    ASSERT_NE(pre.output.pre_render_data, nullptr);
    EXPECT_EQ(pre.output.delete_pre_render_data_func, &DeletePreRenderData);
    const auto& data = *static_cast<const PreRenderData*>(pre.output.pre_render_data);
    // Holds the rectangle the host delivered, not the one requested; 3, 4, 5, 6 matches no
    // computed rectangle, so the two cannot be confused.
    ExpectRect(data.inputRect, 3, 4, 5, 6);
    EXPECT_EQ(data.layerWidth, c.w);
    EXPECT_EQ(data.layerHeight, c.h);
  }
}

TEST(SmartPreRender, AsksForAtLeastOneTimeStep) {
  // Zero and negative steps are raised to 1, while 5 passes unchanged. Time and scale are
  // forwarded as they are.
  for (const auto& [given, asked] :
       std::vector<std::pair<A_long, A_long>>{{0, 1}, {-4, 1}, {5, 5}}) {
    SCOPED_TRACE(given);
    PreRender pre(10, 10, {1, 1}, {1, 1}, {0, 0, 10, 10});
    pre.in.time_step = given;
    ASSERT_EQ(pre.Run(), PF_Err_NONE);
    EXPECT_EQ(pre.recorder.timeStep, asked);
    EXPECT_EQ(pre.recorder.whatTime, 48);
    EXPECT_EQ(pre.recorder.timeScale, 24u);
  }
}

// Passes if the call returns without crashing.
TEST(DeletePreRenderData, AcceptsNull) { DeletePreRenderData(nullptr); }

}  // namespace
