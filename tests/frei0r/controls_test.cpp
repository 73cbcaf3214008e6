// The filter's mapping from frei0r values to the effect's parameters,
// hostile values included.
#include "controls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace prismdrifter_frei0r {
namespace {

// A fixture loads the effect module through the host runtime, keeps its declared default values
// and finds which stored value each control drives. Most tests then change one control in a
// ControlValues, run it through Applied and compare the resulting PF_ParamDef with a value worked
// out by hand. The last test needs no module, because the host controls are read straight from the
// ControlValues.
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// A 16.16 fixed-point number reaches just under 32768, so angles and anchors beyond that end at
// these limits: Rotation 100.0 would be 36000 degrees and stores kFixedMax.
constexpr PF_Fixed kFixedMin = std::numeric_limits<PF_Fixed>::min();
constexpr PF_Fixed kFixedMax = std::numeric_limits<PF_Fixed>::max();
// Width and height differ so that a swapped axis shows: Anchor X 0.25 is 10 pixels of 40, while
// Anchor Y 1.0 is 30.
constexpr A_long kWidth = 40;
constexpr A_long kHeight = 30;

// An unknown name fails the test but does not stop it; the caller carries on with control 0, so
// later mismatches may only follow from that.
int ControlIndex(const std::string& name) {
  for (int i = 0; i < kControlCount; ++i) {
    if (name == Controls()[i].name) return i;
  }
  ADD_FAILURE() << "no control " << name;
  return 0;
}

class ControlsTest : public ::testing::Test {
 protected:
  // A fatal failure here keeps GoogleTest from running the test body, so the tests can use
  // declared_ and targets_ without checking them again.
  void SetUp() override {
    PF_OutData out{};
    ASSERT_EQ(host_.GlobalSetup(out), PF_Err_NONE);
    ASSERT_EQ(host_.ParamsSetup(out), PF_Err_NONE);
    host_runtime::Frame frame;
    frame.fullWidth = kWidth;
    frame.fullHeight = kHeight;
    declared_ = host_.DefaultValues(frame);
    std::string missing;
    ASSERT_TRUE(FindControlTargets(host_.AddedParams(), targets_, missing)) << missing;
  }

  // The stored values after the controls are applied.
  host_runtime::ParamValues Applied(const ControlValues& controls) const {
    // Working on a copy leaves declared_ as the untouched baseline for the next call.
    host_runtime::ParamValues params = declared_;
    ApplyControls(controls, targets_, kWidth, kHeight, params);
    return params;
  }

  host_runtime::Host host_{PRISMDRIFTER_MODULE_PATH};
  host_runtime::ParamValues declared_;
  // Indexed by control, giving a position in the ParamValues; 0 marks a host control, which has no
  // effect parameter.
  ControlTargets targets_{};
};

TEST_F(ControlsTest, DefaultsGiveTheEffectsDefaultsExactly) {
  host_runtime::ParamValues params = Applied(DefaultControlValues());
  for (size_t i = 0; i < params.size(); ++i) {
    // Comparing whole structures, not just values, also catches a write to a field or parameter
    // that should have stayed as declared.
    EXPECT_EQ(std::memcmp(&params[i], &declared_[i], sizeof(PF_ParamDef)), 0) << "index " << i;
  }
}

// Each control finds its parameter by name and kind wherever the module
// declares it; a module without one is named, not guessed at.
TEST_F(ControlsTest, TargetsAreFoundByNameAndKind) {
  std::vector<host_runtime::AddedParam> declared = host_.AddedParams();
  std::reverse(declared.begin(), declared.end());
  ControlTargets reversed{};
  std::string missing;
  ASSERT_TRUE(FindControlTargets(declared, reversed, missing));
  for (int i = 0; i < kControlCount; ++i) {
    if (Controls()[i].kind == ControlKind::kHost) {
      EXPECT_EQ(reversed[i], 0) << i;  // sets no effect parameter
      continue;
    }
    // Positions count from 1, so reversing the list mirrors them around its size plus one: among
    // five parameters, position 2 becomes 4.
    EXPECT_EQ(reversed[i], static_cast<int>(declared.size()) + 1 - targets_[i]) << i;
  }

  std::vector<host_runtime::AddedParam> retyped = host_.AddedParams();
  for (host_runtime::AddedParam& param : retyped) {
    // The name stays and only the kind changes, so a lookup by name alone would wrongly succeed.
    if (std::strcmp(param.def.name, "Scale") == 0) param.def.param_type = PF_Param_ANGLE;
  }
  EXPECT_FALSE(FindControlTargets(retyped, reversed, missing));
  EXPECT_EQ(missing, "Scale");
}

// The value each kind of control stores for a fraction x, from inside the
// range out to infinities: sliders, angles and the anchor clamp at the ends.
TEST_F(ControlsTest, NumbersMapLinearlyAndClampToTheEffectsRange) {
  struct Case {
    const char* control;
    double x;
    double expected;  // slider value, or 16.16 fixed point for angles and the anchor
  };
  // clang-format off
  const Case cases[] = {
      {"Distance", 0.25, 125.0},        {"Distance", 60.0, 30000.0},
      {"Distance", 61.0, 30000.0},      {"Distance", -1e300, -30000.0},
      {"Distance", kInf, 30000.0},      {"Distance", -kInf, -30000.0},
      {"Distance", kNaN, 100.0},        {"Scale", 0.75, 150.0},
      {"Scale", 0.0, 10.0},             {"Scale", 1e308, 1000.0},
      {"Weight Red", 0.0, -200.0},      {"Weight Red", 1.0, 200.0},
      {"Weight Green", 3.5, 1000.0},    {"Weight Blue", -kInf, -1000.0},
      {"Weight Blue", kNaN, -100.0},    {"Direction", 0.5, 180.0 * 65536},
      {"Direction", -0.125, -45.0 * 65536}, {"Rotation", 100.0, kFixedMax},
      {"Hue Shift", -kInf, kFixedMin},  {"Hue Shift", 0.75, 270.0 * 65536},
      {"Direction", kNaN, 90.0 * 65536}, {"Anchor X", 0.25, 10.0 * 65536},
      {"Anchor Y", 1.0, 30.0 * 65536},  {"Anchor X", -0.5, -20.0 * 65536},
      {"Anchor Y", 1e10, kFixedMax},    {"Anchor X", kNaN, 20.0 * 65536},
  };
  // clang-format on
  for (const Case& c : cases) {
    const int index = ControlIndex(c.control);
    ControlValues controls = DefaultControlValues();
    // Distance is x times 500, so 0.25 gives 125. Weights run from -200 to 200 over 0..1, so 3.5
    // would give 1200 and is clamped to 1000. NaN falls back to the control's default, 0.2 or 100
    // for Distance.
    SetNumber(controls, index, c.x);
    const host_runtime::ParamValues params = Applied(controls);
    const PF_ParamDef& param = params[targets_[index]];
    // A double holds every 32-bit fixed-point value exactly, so one exact comparison serves all
    // kinds.
    double stored = 0;
    switch (Controls()[index].kind) {
      case ControlKind::kSlider:
        stored = param.u.fs_d.value;
        break;
      case ControlKind::kAngle:
        stored = param.u.ad.value;
        break;
      case ControlKind::kAnchorX:
        stored = param.u.td.x_value;
        break;
      case ControlKind::kAnchorY:
        stored = param.u.td.y_value;
        break;
      // These kinds store no number, so a case that names one is a mistake in the table.
      case ControlKind::kPopup:
      case ControlKind::kHost:
        ADD_FAILURE();
        break;
    }
    EXPECT_EQ(stored, c.expected) << c.control << " = " << c.x;
  }
}

TEST_F(ControlsTest, PopupTextNamesAnItemOrGivesTheDefault) {
  struct Case {
    const char* control;
    const char* text;
    // Popup values count from 1.
    A_long expected;
  };
  // clang-format off
  const Case cases[] = {
      {"Blend Method", "Negative Add", 2}, {"Blend Method", "negative ADD", 2},
      {"Blend Method", "2", 2},            {"Blend Method", "Add", 1},
      {"Blend Method", "3", 1},            {"Blend Method", "Negative", 1},
      {"Blend Method", nullptr, 1},        {"Tiling", "off", 1},
      {"Tiling", "Repeat", 2},             {"Tiling", "4", 4},
      {"Tiling", "0", 3},                  {"Tiling", "Mirorr", 3},
      {"Tiling", "", 3},                   {"Tiling", " Slide", 3},
      {"Tiling", "-1", 3},                 {"Tiling", "99999999999999999999", 3},
  };
  // clang-format on
  for (const Case& c : cases) {
    const int index = ControlIndex(c.control);
    ControlValues controls = DefaultControlValues();
    // An earlier choice must not linger.
    SetChoice(controls, index, std::to_string(Controls()[index].items.size()).c_str());
    // The choice just made is the last item, which is not the default of either popup, so a
    // rejected text that left it in place would fail.
    SetChoice(controls, index, c.text);
    EXPECT_EQ(Applied(controls)[targets_[index]].u.pd.value, c.expected)
        << c.control << " = " << (c.text ? c.text : "(null)");
    // The text reads back in the item's own spelling, so "negative ADD" returns "Negative Add";
    // items count from 0, hence the minus one.
    EXPECT_EQ(ChoiceText(controls, index), Controls()[index].items[c.expected - 1]);
  }
}

// The host controls: a reference width in whole pixels (below one pixel, so
// anything GStreamer can set, means none), and any MLT slice count of 0 or
// more meaning slices.
TEST(HostControls, ReadAsTheFilterUsesThem) {
  struct Case {
    double referenceWidth;
    double expectedWidth;
    double threads;
    bool expectedSlices;
  };
  const Case cases[] = {
      {0.0, 0.0, -1.0, false},       {1920.0, 1920.0, 0.0, true},  {0.5, 0.0, 2.0, true},
      {kNaN, 0.0, kNaN, false},      {1e12, 65536.0, -0.5, false}, {-5.0, 0.0, kInf, true},
      {kInf, 65536.0, -kInf, false},
  };
  for (const Case& c : cases) {
    ControlValues controls = DefaultControlValues();
    // With nothing set there is neither a reference width nor slicing.
    EXPECT_EQ(ReferenceWidth(controls), 0.0);
    EXPECT_FALSE(HostSlices(controls));
    SetNumber(controls, kReferenceWidthControl, c.referenceWidth);
    SetNumber(controls, kSliceThreadsControl, c.threads);
    // Huge and infinite widths are capped at 65536, while NaN and negative ones give 0.
    EXPECT_EQ(ReferenceWidth(controls), c.expectedWidth) << c.referenceWidth;
    EXPECT_EQ(HostSlices(controls), c.expectedSlices) << c.threads;
  }
}

}  // namespace
}  // namespace prismdrifter_frei0r
