/*
 * Builds a table of control settings, registers one single-threaded render benchmark for each row
 * and depth, and lists the ratios to print from their times. UserSettings() is the one source of
 * rows: registration and ratios both walk it and both form names through UserSettingBenchName,
 * which is how a ratio finds its times. At run time RenderUserSetting writes a row's values over
 * those of a newly set up module and hands it to the timing loop.
 */
#include "user_settings_bench.h"

#include <optional>
#include <string>

#include "engine/modes.h"
#include "host_runtime/host.h"
#include "module_render_bench.h"
#include "shell/param_table.h"

namespace {

using host_runtime::Depth;

// One row: the controls it moves from their defaults. `plain` names the
// row without the Hue Shift, when it has one.
struct UserSetting {
  // An empty optional leaves the module's value alone, so a row states only what it changes. Both
  // names point at string literals, which outlive every copy of the row.
  const char* name = "";
  const char* plain = nullptr;
  std::optional<double> anchorX, anchorY;  // fractions of the frame
  std::optional<double> distance;
  std::optional<int> direction;  // degrees
  std::optional<double> scale;
  std::optional<int> rotation;  // degrees
  std::optional<double> weights[3];
  std::optional<int> hueShift;  // degrees
  std::optional<A_long> blend;
  std::optional<A_long> tiling;
};

// The off-centre setting of a user's shot: anchor away from the centre,
// a short oblique split, turned and scaled, uneven weights.
UserSetting OffCentre(const char* name) {
  UserSetting s;
  s.name = name;
  s.anchorX = 0.3;
  s.anchorY = 0.4;
  s.distance = 25.0;
  s.direction = 45;
  s.scale = 120.0;
  s.rotation = 18;
  s.weights[0] = 150.0;
  s.weights[1] = -50.0;
  s.weights[2] = -100.0;
  return s;
}

// The yardstick row: a mild scale and turn with the other controls untouched. UserSettingRatios
// looks it up by the name "General", so renaming the row means changing the strings there too.
UserSetting General(const char* name) {
  UserSetting s;
  s.name = name;
  s.scale = 110.0;
  s.rotation = 5;
  return s;
}

// Makes the shifted twin of a row. `plain` has to be the name of a row in the table, or the ratio
// against it finds no times. Apply this last: the other helpers keep `plain` and the shift as they
// find them.
UserSetting WithHue(UserSetting s, const char* name, const char* plain) {
  s.name = name;
  s.plain = plain;
  s.hueShift = 45;
  return s;
}

// Like the other helpers, takes the row by value, so the row passed in stays usable as a base for
// more variants.
UserSetting WithModes(UserSetting s, const char* name, A_long blend, A_long tiling) {
  s.name = name;
  s.blend = blend;
  s.tiling = tiling;
  return s;
}

UserSetting WithWeights(UserSetting s, const char* name, double red, double green, double blue) {
  s.name = name;
  s.weights[0] = red;
  s.weights[1] = green;
  s.weights[2] = blue;
  return s;
}

UserSetting Turned(UserSetting s, const char* name, double scale, int rotation) {
  s.name = name;
  s.scale = scale;
  s.rotation = rotation;
  return s;
}

// Chosen so that each tiling mode and each blend method is met with the
// shift on and off, on whole shifts and on turned maps, and equal weights
// (channels that share a map) with the shift on and off.
std::vector<UserSetting> UserSettings() {
  UserSetting defaults;
  defaults.name = "Defaults";
  const UserSetting general = General("General");
  const UserSetting offCentre = OffCentre("OffCentre");
  const UserSetting equal = WithWeights(general, "EqualWeights", 100.0, 100.0, 100.0);
  // Two channels have equal weights and the third the opposite one, which lies between all equal
  // and all different. The inner name "TwoEqual" is replaced at once and never reaches the table.
  const UserSetting twoEqual = WithModes(WithWeights(general, "TwoEqual", 100.0, 100.0, -100.0),
                                         "TwoEqualRepeat", kBlendAdd, kTilingRepeat);
  const UserSetting steep = Turned(general, "Steep", 70.0, 60);
  const UserSetting shifts = WithModes(defaults, "DefaultsNegOff", kBlendNegativeAdd, kTilingOff);
  const UserSetting slid = WithModes(defaults, "DefaultsNegSlide", kBlendNegativeAdd, kTilingSlide);
  const UserSetting genOff = WithModes(general, "GeneralOff", kBlendAdd, kTilingOff);
  const UserSetting genRepeat = WithModes(general, "GeneralRepeat", kBlendAdd, kTilingRepeat);
  const UserSetting genNegSlide =
      WithModes(general, "GeneralNegSlide", kBlendNegativeAdd, kTilingSlide);
  const UserSetting offNegRepeat =
      WithModes(offCentre, "OffCentreNegRepeat", kBlendNegativeAdd, kTilingRepeat);
  const UserSetting offNegOff =
      WithModes(offCentre, "OffCentreNegOff", kBlendNegativeAdd, kTilingOff);
  const UserSetting offSlide = WithModes(offCentre, "OffCentreSlide", kBlendAdd, kTilingSlide);
  // Fourteen rows, each followed by its shifted twin, make 28 rows and, at three depths, 84
  // benchmarks.
  return {defaults,     WithHue(defaults, "DefaultsHue", "Defaults"),
          shifts,       WithHue(shifts, "DefaultsNegOffHue", "DefaultsNegOff"),
          slid,         WithHue(slid, "DefaultsNegSlideHue", "DefaultsNegSlide"),
          general,      WithHue(general, "GeneralHue", "General"),
          genOff,       WithHue(genOff, "GeneralOffHue", "GeneralOff"),
          genRepeat,    WithHue(genRepeat, "GeneralRepeatHue", "GeneralRepeat"),
          genNegSlide,  WithHue(genNegSlide, "GeneralNegSlideHue", "GeneralNegSlide"),
          offCentre,    WithHue(offCentre, "OffCentreHue", "OffCentre"),
          offNegRepeat, WithHue(offNegRepeat, "OffCentreNegRepeatHue", "OffCentreNegRepeat"),
          offNegOff,    WithHue(offNegOff, "OffCentreNegOffHue", "OffCentreNegOff"),
          offSlide,     WithHue(offSlide, "OffCentreSlideHue", "OffCentreSlide"),
          equal,        WithHue(equal, "EqualWeightsHue", "EqualWeights"),
          twoEqual,     WithHue(twoEqual, "TwoEqualRepeatHue", "TwoEqualRepeat"),
          steep,        WithHue(steep, "SteepHue", "Steep")};
}

constexpr Depth kDepths[] = {Depth::k8, Depth::k16, Depth::k32};

void RenderUserSetting(benchmark::State& state, FrameStore* frames, UserSetting setting,
                       Depth depth) {
  const FrameSize size = kUserSettingsSize;
  BenchModule module = SetUpBenchModule(state, size);
  if (!module.host) return;
  // A reference, so that the values written below are the ones the module is rendered with.
  host_runtime::ParamValues& values = module.values;
  if (setting.anchorX) {
    // Fractions of the frame become pixels in 16.16 fixed point: 0.3 of a width of 1920 is 576
    // pixels, stored as 576 * 65536 = 37748736.
    values[kParamAnchor].u.td.x_value =
        static_cast<PF_Fixed>(*setting.anchorX * size.width * 65536);
  }
  if (setting.anchorY) {
    values[kParamAnchor].u.td.y_value =
        static_cast<PF_Fixed>(*setting.anchorY * size.height * 65536);
  }
  if (setting.distance) values[kParamDistance].u.fs_d.value = *setting.distance;
  // Angles are 16.16 fixed point degrees, so 45 is stored as 2949120; distance, scale and weights
  // are plain doubles.
  if (setting.direction) values[kParamDirection].u.ad.value = *setting.direction * 65536;
  if (setting.scale) values[kParamScale].u.fs_d.value = *setting.scale;
  if (setting.rotation) values[kParamRotation].u.ad.value = *setting.rotation * 65536;
  const int weightParams[3] = {kParamWeightRed, kParamWeightGreen, kParamWeightBlue};
  for (int k = 0; k < 3; ++k) {
    if (setting.weights[k]) values[weightParams[k]].u.fs_d.value = *setting.weights[k];
  }
  if (setting.hueShift) values[kParamHueShift].u.ad.value = *setting.hueShift * 65536;
  if (setting.blend) values[kParamBlendMethod].u.pd.value = *setting.blend;
  if (setting.tiling) values[kParamTiling].u.pd.value = *setting.tiling;
  // The closing 1 has to agree with the "threads:1" that UserSettingBenchName writes into the
  // name.
  TimePlainRenders(state, module, *frames, depth, size, 1);
}

}  // namespace

std::string UserSettingBenchName(const std::string& setting, Depth depth) {
  return "Users/" + setting + "/" + DepthName(depth) + "/" + kUserSettingsSize.name + "/threads:1";
}

void RegisterUserSettingRenders(FrameStore& frames) {
  for (const UserSetting& setting : UserSettings()) {
    for (Depth depth : kDepths) {
      // The row is copied into the benchmark, because the table built for this loop is gone by the
      // time the benchmarks run. The frame store is passed by pointer and has to outlive them.
      benchmark::RegisterBenchmark(UserSettingBenchName(setting.name, depth).c_str(),
                                   RenderUserSetting, &frames, setting, depth)
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime();
    }
  }
}

std::vector<Ratio> UserSettingRatios() {
  std::vector<Ratio> ratios;
  for (Depth depth : kDepths) {
    const std::string at = " at " + DepthName(depth);
    for (const UserSetting& setting : UserSettings()) {
      const std::string name = UserSettingBenchName(setting.name, depth);
      // The shifted twin of General would be set against General twice, under two targets; only
      // the stricter 1.15 below is kept for it.
      const bool againstGeneral = setting.plain && std::string(setting.plain) == "General";
      if (!againstGeneral) {
        ratios.push_back({std::string(setting.name) + " / General" + at, name,
                          UserSettingBenchName("General", depth), "<= 1.3"});
      }
      if (setting.plain) {
        ratios.push_back({std::string(setting.name) + " / " + setting.plain + at, name,
                          UserSettingBenchName(setting.plain, depth), "<= 1.15"});
      }
      // The cost of depth for the same row. Only 32 has a target here; the empty one for 16 prints
      // the ratio without a verdict.
      if (depth != Depth::k8) {
        ratios.push_back({std::string(setting.name) + " " + DepthName(depth) + " / the same at 8",
                          name, UserSettingBenchName(setting.name, Depth::k8),
                          depth == Depth::k32 ? "<= 1.3" : ""});
      }
    }
  }
  return ratios;
}
