// Animated parameters: the value at a time, and what the module receives
// through checkout_param and the plain render's params at a frame's time.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "host_runtime/host.h"

namespace {

using host_runtime::Depth;
using host_runtime::HostTime;
using host_runtime::ParamKey;
using host_runtime::ParamKeys;
using host_runtime::ValueAt;

constexpr PF_Fixed Fixed(double degrees) { return static_cast<PF_Fixed>(degrees * 65536); }

PF_ParamDef OfType(PF_ParamType type) {
  PF_ParamDef def;
  std::memset(&def, 0, sizeof def);
  def.param_type = type;
  return def;
}

ParamKey SliderKey(A_long time, double value) {
  ParamKey key{{time, 24}, OfType(PF_Param_FLOAT_SLIDER)};
  key.def.u.fs_d.value = value;
  return key;
}
ParamKey AngleKey(A_long time, double degrees) {
  ParamKey key{{time, 24}, OfType(PF_Param_ANGLE)};
  key.def.u.ad.value = Fixed(degrees);
  return key;
}
ParamKey PopupKey(A_long time, A_long item) {
  ParamKey key{{time, 24}, OfType(PF_Param_POPUP)};
  key.def.u.pd.value = item;
  return key;
}
ParamKey PointKey(A_long time, PF_Fixed x, PF_Fixed y) {
  ParamKey key{{time, 24}, OfType(PF_Param_POINT)};
  key.def.u.td.x_value = x;
  key.def.u.td.y_value = y;
  return key;
}

TEST(KeyframeValue, SlidersAreLinearBetweenKeysAndHeldOutside) {
  PF_ParamDef stored = OfType(PF_Param_FLOAT_SLIDER);
  stored.u.fs_d.value = 100;
  stored.u.fs_d.valid_max = 30000;
  const std::vector<ParamKey> keys = {SliderKey(24, 0), SliderKey(48, 40), SliderKey(96, 10)};
  const struct {
    HostTime time;
    double expected;
  } cases[] = {
      {{-5, 24}, 0},                         // before the first key: held
      {{24, 24}, 0},                         // on a key
      {{36, 24}, 20},                        // half way
      {{72000, 48000}, 20},                  // the same instant at another scale
      {{1, 1}, 0},                           // one second is the first key, whatever the scale
      {{30, 24}, 10},                        // a quarter
      {{48, 24}, 40},       {{72, 24}, 25},  // falling
      {{96, 24}, 10},       {{2147483647, 24}, 10},  // long after the last key: held
  };
  for (const auto& c : cases) {
    const PF_ParamDef value = ValueAt(stored, keys, c.time);
    EXPECT_EQ(value.u.fs_d.value, c.expected) << c.time.value << "/" << c.time.scale;
    EXPECT_EQ(value.u.fs_d.valid_max, 30000) << "only the value is animated";
  }
  // Without keys the stored value stands.
  EXPECT_EQ(ValueAt(stored, {}, {7, 24}).u.fs_d.value, 100);
}

TEST(KeyframeValue, AKeysOwnTimeGivesItsValueExactly) {
  // 0.2 + (0.9 - 0.2) * 1 is 0.8999999999999999: the segment's formula must
  // not be what answers at the key.
  const std::vector<ParamKey> keys = {SliderKey(0, 0.2), SliderKey(24, 0.9), SliderKey(48, 0.3)};
  const PF_ParamDef stored = OfType(PF_Param_FLOAT_SLIDER);
  EXPECT_EQ(ValueAt(stored, keys, {24, 24}).u.fs_d.value, 0.9);
  EXPECT_EQ(ValueAt(stored, keys, {4, 2}).u.fs_d.value, 0.3);  // 2 s
  // A third of the way is a fraction no double holds: it is rounded once.
  EXPECT_EQ(ValueAt(stored, keys, {8, 24}).u.fs_d.value, 0.2 + (0.9 - 0.2) * (1.0 / 3.0));
  EXPECT_EQ(ValueAt(stored, keys, {1, 3}).u.fs_d.value, 0.2 + (0.9 - 0.2) * (1.0 / 3.0));
}

TEST(KeyframeValue, AnglesPointsAndPopups) {
  const struct {
    const char* what;
    std::vector<ParamKey> keys;
    A_long time;
    PF_ParamDef expected;
  } cases[] = {
      // Angles are numbers of degrees: 170° to -170° turns back through 0°,
      // 170° to 190° passes 180°, as the values say.
      {"170 to -170, half way", {AngleKey(0, 170), AngleKey(24, -170)}, 12, AngleKey(0, 0).def},
      {"170 to -170, a quarter", {AngleKey(0, 170), AngleKey(24, -170)}, 6, AngleKey(0, 85).def},
      {"170 to 190, half way", {AngleKey(0, 170), AngleKey(24, 190)}, 12, AngleKey(0, 180).def},
      {"-180 to 180, a quarter", {AngleKey(0, -180), AngleKey(24, 180)}, 6, AngleKey(0, -90).def},
      {"angle after the last key", {AngleKey(0, 10), AngleKey(24, 720)}, 30, AngleKey(0, 720).def},
      {"point, each axis",
       {PointKey(0, Fixed(100), Fixed(200)), PointKey(24, Fixed(300), Fixed(100))},
       12,
       PointKey(0, Fixed(200), Fixed(150)).def},
      // Half a 16.16 unit rounds away from zero.
      {"point, odd units", {PointKey(0, 0, 0), PointKey(24, 3, -3)}, 12, PointKey(0, 2, -2).def},
      {"point before the first key",
       {PointKey(10, 5, 6), PointKey(24, 50, 60)},
       0,
       PointKey(0, 5, 6).def},
      // Popups hold each key's item until the next key.
      {"popup just before a key",
       {PopupKey(0, 1), PopupKey(24, 2), PopupKey(48, 1)},
       23,
       PopupKey(0, 1).def},
      {"popup on a key",
       {PopupKey(0, 1), PopupKey(24, 2), PopupKey(48, 1)},
       24,
       PopupKey(0, 2).def},
      {"popup after the last key", {PopupKey(0, 1), PopupKey(24, 2)}, 1000, PopupKey(0, 2).def},
  };
  for (const auto& c : cases) {
    const PF_ParamDef value = ValueAt(OfType(c.expected.param_type), c.keys, {c.time, 24});
    EXPECT_EQ(std::memcmp(&value.u, &c.expected.u, sizeof value.u), 0) << c.what;
  }
}

TEST(KeyframeValue, RefusesKeysOutOfOrderAndTimeScaleZero) {
  const PF_ParamDef stored = OfType(PF_Param_FLOAT_SLIDER);
  EXPECT_THROW(ValueAt(stored, {SliderKey(0, 1)}, {0, 0}), std::invalid_argument);
  EXPECT_THROW(host_runtime::CheckKeys({{3, {SliderKey(24, 1), SliderKey(24, 2)}}}),
               std::invalid_argument);
  EXPECT_THROW(host_runtime::CheckKeys({{3, {SliderKey(48, 1), SliderKey(24, 2)}}}),
               std::invalid_argument);
  ParamKey noScale = SliderKey(0, 1);
  noScale.time.scale = 0;
  EXPECT_THROW(host_runtime::CheckKeys({{3, {noScale}}}), std::invalid_argument);
  // 1/24 s and 2/48 s are one time.
  ParamKey same = SliderKey(2, 2);
  same.time.scale = 48;
  EXPECT_THROW(host_runtime::CheckKeys({{3, {SliderKey(1, 1), same}}}), std::invalid_argument);
  EXPECT_NO_THROW(host_runtime::CheckKeys({{3, {SliderKey(1, 1), SliderKey(2, 2)}}}));
}

// The module renders a frame with animated Distance (3) and Hue Shift (13):
// on both paths it must see the values at the frame's time, and only them.
class AnimatedRender : public ::testing::Test {
 protected:
  void SetUp() override {
    PF_OutData out{};
    ASSERT_EQ(host_.ParamsSetup(out), PF_Err_NONE);
    frame_.fullWidth = 24;
    frame_.fullHeight = 16;
    frame_.timeScale = 24000;
    frame_.timeStep = 1001;
    values_ = host_.DefaultValues(frame_);
    for (A_long y = 0; y < layer_.height(); ++y)
      for (A_long x = 0; x < layer_.width(); ++x)
        layer_.Set(x, y, {255, double(x * 10 % 256), double(y * 15), double((x + y) * 7 % 256)});
    ParamKey distance0 = {{0, 24000}, values_[3]}, distance1 = {{48048, 24000}, values_[3]};
    distance0.def.u.fs_d.value = 0;
    distance1.def.u.fs_d.value = 7.5;
    ParamKey hue0 = {{0, 1}, values_[13]}, hue1 = {{2, 1}, values_[13]};
    hue1.def.u.ad.value = Fixed(270);
    keys_ = {{3, {distance0, distance1}}, {13, {hue0, hue1}}};
  }

  host_runtime::World Plain(const host_runtime::ParamValues& values, const ParamKeys& keys) {
    host_runtime::World output(layer_.width(), layer_.height(), Depth::k8);
    EXPECT_EQ(host_.RenderPlain(frame_, values, layer_, output, keys), PF_Err_NONE);
    return output;
  }
  host_runtime::World Smart(const host_runtime::ParamValues& values, const ParamKeys& keys) {
    host_runtime::SmartResult result = host_.RenderSmart(
        frame_, values, layer_, PF_LRect{0, 0, layer_.width(), layer_.height()}, Depth::k8, keys);
    EXPECT_EQ(result.renderErr, PF_Err_NONE);
    return result.output ? *result.output : host_runtime::World(1, 1, Depth::k8);
  }

  host_runtime::Host host_{PRISMDRIFTER_MODULE_PATH};
  host_runtime::Frame frame_;
  host_runtime::World layer_{24, 16, Depth::k8};
  host_runtime::ParamValues values_;
  ParamKeys keys_;
};

TEST_F(AnimatedRender, BothPathsSeeTheValuesAtTheFramesTime) {
  for (A_long frame : {0, 7, 24, 48, 60}) {
    frame_.currentTime = frame * frame_.timeStep;
    const host_runtime::ParamValues atTime =
        host_runtime::ValuesAt(values_, keys_, HostTime{frame_.currentTime, frame_.timeScale});
    const host_runtime::World expected = Plain(atTime, {});
    EXPECT_TRUE(Plain(values_, keys_).SamePixels(expected)) << "plain, frame " << frame;
    EXPECT_TRUE(Smart(values_, keys_).SamePixels(expected)) << "smart, frame " << frame;
  }
  // The frames differ: the keys are at work.
  frame_.currentTime = 12 * frame_.timeStep;
  const host_runtime::World middle = Smart(values_, keys_);
  frame_.currentTime = 36 * frame_.timeStep;
  EXPECT_FALSE(Smart(values_, keys_).SamePixels(middle));
}

TEST_F(AnimatedRender, CheckoutsNameTheFramesTime) {
  frame_.currentTime = 12 * frame_.timeStep;
  host_.ClearLog();
  Smart(values_, keys_);
  int checkouts = 0;
  for (const host_runtime::CallRecord& call : host_.Calls()) {
    if (call.call != "checkout_param") continue;
    ++checkouts;
    EXPECT_EQ(call.whatTime, 12 * 1001);
    EXPECT_EQ(call.timeScale, 24000u);
    EXPECT_EQ(call.returned, PF_Err_NONE);
  }
  EXPECT_EQ(checkouts, 15);
  EXPECT_EQ(host_.ParamCheckoutsHeld(), 0);
}

TEST_F(AnimatedRender, RefusesAFrameWithoutATimeScale) {
  frame_.timeScale = 0;
  host_runtime::World output(layer_.width(), layer_.height(), Depth::k8);
  EXPECT_THROW(host_.RenderPlain(frame_, values_, layer_, output, keys_), std::invalid_argument);
  // The smart render's animated checkouts fail, so the module refuses the frame.
  host_runtime::SmartResult result = host_.RenderSmart(
      frame_, values_, layer_, PF_LRect{0, 0, layer_.width(), layer_.height()}, Depth::k8, keys_);
  EXPECT_EQ(result.renderErr, PF_Err_INTERNAL_STRUCT_DAMAGED);
}

}  // namespace
