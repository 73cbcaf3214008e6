// The built filter through its exported frei0r functions, as a host calls
// them, checked against renders of the same frame by the host runtime.
extern "C" {
#include <frei0r.h>
}
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "common/process_threads.h"
#include "controls.h"
#include "filter_exports.h"
#include "filter_instance.h"
#include "host_runtime/host.h"

namespace {

using Frame = std::vector<std::uint32_t>;

// The filter's exports and the binary that holds them.
struct Filter : FilterExports {
  void* handle = nullptr;
};

// A frame of varied colour and alpha, transparent pixels with colour included.
Frame TestFrame(int width, int height, int seed) {
  // Pixels are stored row by row without padding, which is the layout the filter's update call
  // reads and writes.
  Frame frame(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Bytes in memory order red, green, blue, alpha; the casts wrap the sums modulo 256. Alpha
      // is 0 wherever (x * y + seed * 31) is a multiple of 5: with seed 0 that covers all of row 0
      // and column 0, while the colour bytes there keep their values.
      const std::uint8_t bytes[4] = {
          static_cast<std::uint8_t>(x * 37 + seed * 11), static_cast<std::uint8_t>(y * 29 + x),
          static_cast<std::uint8_t>(seed * 53 + y * 7),
          static_cast<std::uint8_t>((x * y + seed * 31) % 5 == 0 ? 0 : x * 13 + y * 5 + seed)};
      // Copying the bytes keeps red first in memory whatever the processor's byte order; shifting
      // them into an integer would not.
      std::memcpy(&frame[static_cast<size_t>(y) * width + x], bytes, 4);
    }
  }
  return frame;
}

// Settings as the filter takes them and as the effect stores them.
// A frame's stored values by the parameter names the module declares.
struct NamedValues {
  host_runtime::ParamValues& values;
  const std::vector<host_runtime::AddedParam>& declared;

  // Slot 0 of the stored values is not a declared parameter, so declared parameter i is stored at
  // i + 1. After an unknown name the reference to slot 0 merely gives the caller something to
  // write to; the test has failed by then.
  PF_ParamDef& operator[](const char* name) const {
    for (size_t i = 0; i < declared.size(); ++i) {
      if (std::strcmp(declared[i].def.name, name) == 0) return values[i + 1];
    }
    ADD_FAILURE() << "the module declares no " << name;
    return values[0];
  }
};

// One control's setting. A non-null text makes it a popup choice and the fraction is ignored;
// otherwise the fraction is sent as it stands, which for Reference Width and threads is a plain
// number and not a share of a range.
struct Setting {
  const char* control;
  double fraction;
  const char* text;  // popups
};

class FilterApiTest : public ::testing::Test {
 protected:
  // Small odd sizes that still give exact anchors: a quarter of 23 is 5.75 and three quarters of
  // 17 is 12.75, both of which 16.16 fixed point holds without rounding.
  static constexpr int kWidth = 23;
  static constexpr int kHeight = 17;

  void SetUp() override {
    filter_.handle = dlopen(PRISMDRIFTER_FREI0R_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(filter_.handle, nullptr) << dlerror();
    const char* missing = ResolveExports(filter_.handle, filter_);
    ASSERT_EQ(missing, nullptr) << missing;
    ASSERT_EQ(filter_.init(), 1);
  }
  void TearDown() override {
    if (filter_.handle) dlclose(filter_.handle);
  }

  // Asks the loaded filter itself for its parameter names, so the tests set parameters by the
  // positions a host would see.
  int ParamIndex(const std::string& name) const {
    for (int i = 0; i < prismdrifter_frei0r::kControlCount; ++i) {
      f0r_param_info_t info{};
      filter_.paramInfo(&info, i);
      if (info.name == name) return i;
    }
    ADD_FAILURE() << "no parameter " << name;
    return 0;
  }

  // Sends settings in order through the filter's setter. Settings not listed keep their earlier
  // values, so a second Apply on the same instance changes only what it names.
  void Apply(f0r_instance_t instance, const std::vector<Setting>& settings) const {
    for (const Setting& s : settings) {
      if (s.text) {
        // frei0r passes every value by address, so a string goes as a pointer to a char pointer.
        // The cast is needed only because the API's string type is not const.
        f0r_param_string text = const_cast<char*>(s.text);
        filter_.set(instance, &text, ParamIndex(s.control));
      } else {
        double value = s.fraction;
        filter_.set(instance, &value, ParamIndex(s.control));
      }
    }
  }

  Frame Update(f0r_instance_t instance, double time, const Frame& input) const {
    // The output starts with a fixed pattern, so a pixel the filter leaves unwritten shows up in
    // the comparison and can't pass as a zero.
    Frame output(input.size(), 0xDEADBEEF);
    filter_.update(instance, time, input.data(), output.data());
    return output;
  }

  // The same frame through the host runtime's plain path, the values set
  // directly in the effect's units.
  // With `reduction` above 1, a host's request at 1/reduction of a layer
  // that many times the frame's size.
  static Frame Reference(const Frame& input, int width, int height, void (*set)(const NamedValues&),
                         int reduction = 1) {
    host_runtime::Host host(PRISMDRIFTER_MODULE_PATH);
    PF_OutData out{};
    EXPECT_EQ(host.GlobalSetup(out), PF_Err_NONE);
    EXPECT_EQ(host.ParamsSetup(out), PF_Err_NONE);
    host_runtime::Frame frame;
    frame.fullWidth = width * reduction;
    frame.fullHeight = height * reduction;
    frame.downsampleX = frame.downsampleY = {1, static_cast<A_u_long>(reduction)};
    host_runtime::ParamValues values = host.DefaultValues(frame);
    set(NamedValues{values, host.AddedParams()});
    host_runtime::World layer(width, height, host_runtime::Depth::k8);
    host_runtime::World result(width, height, host_runtime::Depth::k8);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        std::uint8_t b[4];
        std::memcpy(b, &input[static_cast<size_t>(y) * width + x], 4);
        layer.At<PF_Pixel>(x, y) = PF_Pixel{b[3], b[0], b[1], b[2]};
      }
    }
    EXPECT_EQ(host.RenderPlain(frame, values, layer, result), PF_Err_NONE);
    Frame output(input.size());
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const PF_Pixel& p = result.At<PF_Pixel>(x, y);
        const std::uint8_t b[4] = {p.red, p.green, p.blue, p.alpha};
        std::memcpy(&output[static_cast<size_t>(y) * width + x], b, 4);
      }
    }
    return output;
  }

  Filter filter_;
};

// Compares the whole set of dynamic symbols, so a missing export and an extra one, such as a
// leaked helper function, both fail.
TEST_F(FilterApiTest, ExportsExactlyTheNineFrei0rFunctions) {
  const std::string command =
      std::string("nm -D --defined-only '") + PRISMDRIFTER_FREI0R_PATH + "' 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::set<std::string> exported;
  char line[512];
  while (std::fgets(line, sizeof line, pipe)) {
    char type = 0;
    char name[400] = {};
    // Each line of nm holds an address, a type letter and a name. The address is read but not
    // assigned, so a full match counts 2. The 399 leaves room for the terminating zero in name.
    if (std::sscanf(line, "%*s %c %399s", &type, name) == 2) exported.insert(name);
  }
  // A failing nm would give an empty or partial list; its exit status tells that apart from a
  // filter with the wrong exports.
  ASSERT_EQ(pclose(pipe), 0);
  const std::set<std::string> expected = {
      "f0r_init",      "f0r_deinit",   "f0r_get_plugin_info", "f0r_get_param_info",
      "f0r_construct", "f0r_destruct", "f0r_set_param_value", "f0r_get_param_value",
      "f0r_update"};
  EXPECT_EQ(exported, expected);
}

TEST_F(FilterApiTest, DescribesAnRgbaFilterWithTheEffectsParameters) {
  f0r_plugin_info_t info{};
  filter_.pluginInfo(&info);
  EXPECT_STREQ(info.name, "prismdrifter");
  EXPECT_EQ(info.plugin_type, F0R_PLUGIN_TYPE_FILTER);
  EXPECT_EQ(info.color_model, F0R_COLOR_MODEL_RGBA8888);
  EXPECT_EQ(info.frei0r_version, FREI0R_MAJOR_VERSION);
  // Must stop the test on a mismatch, because the loop below indexes the names and defaults by
  // this count.
  ASSERT_EQ(info.num_params, 14);

  // The effect's parameters keep their positions; the host's come after.
  const char* names[] = {"Anchor X",        "Anchor Y",  "Distance",     "Direction",
                         "Scale",           "Rotation",  "Weight Red",   "Weight Green",
                         "Weight Blue",     "Hue Shift", "Blend Method", "Tiling",
                         "Reference Width", "threads"};
  // Fractions of each control's range, as hosts see them: 0.2 is a Distance of 100, 0.25 a
  // Direction of 90 degrees, 0.75 a Weight Red of 100. The zeros at 10 and 11 only hold the
  // popups' places and are not compared.
  const double defaults[] = {0.5, 0.5, 0.2, 0.25, 0.5, 0, 0.75, 0.5, 0.25, 0, 0, 0, 0, -1};
  f0r_instance_t instance = filter_.construct(kWidth, kHeight);
  ASSERT_NE(instance, nullptr);
  for (int i = 0; i < info.num_params; ++i) {
    f0r_param_info_t param{};
    filter_.paramInfo(&param, i);
    EXPECT_STREQ(param.name, names[i]);
    const bool popup = i == 10 || i == 11;
    EXPECT_EQ(param.type, popup ? F0R_PARAM_STRING : F0R_PARAM_DOUBLE) << names[i];
    if (!popup) {
      double value = -1;
      filter_.get(instance, &value, i);
      EXPECT_EQ(value, defaults[i]) << names[i];
    }
  }
  f0r_param_string text = nullptr;
  filter_.get(instance, &text, 10);
  EXPECT_STREQ(text, "Add");
  filter_.get(instance, &text, 11);
  EXPECT_STREQ(text, "Mirror");

  // What the host set reads back as set, infinities included; NaN reads as
  // the default it gave.
  for (double value : {7.5, std::numeric_limits<double>::infinity(), -1e300,
                       std::numeric_limits<double>::quiet_NaN()}) {
    filter_.set(instance, &value, 2);
    double read = 0;
    filter_.get(instance, &read, 2);
    // 7.5 and -1e300 lie outside the usual 0 to 1, so this also shows that the filter keeps the
    // raw number; limits apply only when it is turned into an effect value.
    EXPECT_EQ(read, std::isnan(value) ? 0.2 : value);
  }
  text = const_cast<char*>("slide");
  filter_.set(instance, &text, 11);
  filter_.get(instance, &text, 11);
  // The variable still held "slide" before the get, so the capital S shows that the filter wrote
  // its own item name into it.
  EXPECT_STREQ(text, "Slide");
  filter_.destruct(instance);
}

TEST_F(FilterApiTest, RendersWhatTheModuleRendersForTheSameValues) {
  // Each case gives the same look twice: as frei0r settings for the filter, and as a function
  // writing the effect's own units for the module. The two renders must agree in every byte.
  struct Case {
    const char* name;
    std::vector<Setting> settings;
    void (*effect)(const NamedValues&);
  };
  const Case cases[] = {
      {"defaults", {}, [](const NamedValues&) {}},
      {"negative add, repeat, hue shift, anchor off centre",
       {{"Distance", 0.0125, nullptr},
        {"Blend Method", 0, "Negative Add"},
        {"Tiling", 0, "Repeat"},
        {"Hue Shift", 0.125, nullptr},
        {"Anchor X", 0.25, nullptr},
        {"Anchor Y", 0.75, nullptr}},
       [](const NamedValues& v) {
         // 0.0125 of a control that covers 500 per unit.
         v["Distance"].u.fs_d.value = 6.25;
         v["Blend Method"].u.pd.value = 2;  // Negative Add
         v["Tiling"].u.pd.value = 2;        // Repeat
         // An eighth of a turn is 45 degrees, stored in 16.16 fixed point.
         v["Hue Shift"].u.ad.value = 45 * 65536;
         // A quarter of the width of 23; the line below is three quarters of the height of 17.
         v["Anchor"].u.td.x_value = llround(5.75 * 65536);
         v["Anchor"].u.td.y_value = llround(12.75 * 65536);
       }},
      {"off, rotation, scale, weights",
       {{"Tiling", 0, "1"},
        {"Rotation", -0.0625, nullptr},
        {"Scale", 0.625, nullptr},
        {"Weight Green", 0.625, nullptr},
        {"Distance", 0.005, nullptr}},
       [](const NamedValues& v) {
         v["Tiling"].u.pd.value = 1;  // Off
         // -0.0625 of a turn: 360 * -0.0625 = -22.5 degrees.
         v["Rotation"].u.ad.value = -22.5 * 65536;
         v["Scale"].u.fs_d.value = 125;
         // Weights run from -200 to 200, so 0.625 is 0.625 * 400 - 200 = 50.
         v["Weight Green"].u.fs_d.value = 50;
         // 0.005 has no exact binary form, so the product is written out to round here as a
         // multiplication by 500 does, instead of assuming 2.5.
         v["Distance"].u.fs_d.value = 0.005 * 500;
       }},
  };
  const Frame input = TestFrame(kWidth, kHeight, 3);
  for (const Case& c : cases) {
    f0r_instance_t instance = filter_.construct(kWidth, kHeight);
    ASSERT_NE(instance, nullptr);
    Apply(instance, c.settings);
    EXPECT_EQ(Update(instance, 0.04, input), Reference(input, kWidth, kHeight, c.effect)) << c.name;
    filter_.destruct(instance);
  }
}

// Renders three different settings one after another and then on three threads, an instance to
// each. State shared between instances would make the second set of frames differ from the first.
TEST_F(FilterApiTest, InstancesRenderIndependentlyOnThreadsAtOnce) {
  const std::vector<std::vector<Setting>> settings = {
      {{"Distance", 0.01, nullptr}},
      {{"Distance", 0.02, nullptr}, {"Tiling", 0, "Off"}},
      {{"Direction", 0.1, nullptr}, {"Blend Method", 0, "Negative Add"}},
  };
  std::vector<Frame> inputs;
  for (int seed = 0; seed < 3; ++seed) inputs.push_back(TestFrame(kWidth, kHeight, seed));
  // One thread at a time first, then all at once.
  std::vector<std::vector<Frame>> serial(settings.size()), parallel(settings.size());
  // Makes, uses and destroys its own instance, and appends only to the list it is given. The
  // settings and inputs are only read, and both lists have their full size before a thread starts,
  // so no lock is needed.
  auto run = [&](size_t which, std::vector<Frame>& outputs) {
    f0r_instance_t instance = filter_.construct(kWidth, kHeight);
    Apply(instance, settings[which]);
    for (size_t frame = 0; frame < inputs.size(); ++frame) {
      outputs.push_back(Update(instance, frame / 25.0, inputs[frame]));
    }
    filter_.destruct(instance);
  };
  for (size_t i = 0; i < settings.size(); ++i) run(i, serial[i]);
  std::vector<std::thread> threads;
  // std::thread copies its arguments, so std::ref is needed for the frames to reach this
  // function's own list.
  for (size_t i = 0; i < settings.size(); ++i) threads.emplace_back(run, i, std::ref(parallel[i]));
  for (std::thread& thread : threads) thread.join();
  for (size_t i = 0; i < settings.size(); ++i) {
    EXPECT_EQ(parallel[i], serial[i]) << "instance " << i;
    // Equality alone would also hold if both passes just copied the input.
    EXPECT_NE(serial[i][0], inputs[0]) << "instance " << i << " rendered nothing";
  }
}

// Frames of several bands on several threads: each band is written to the
// frame as soon as it is rendered, also over the input of an in-place
// update. A render the module did not hand over band by band is written
// whole afterwards; one that fails after some bands were written leaves the
// input as it came, in place too.
TEST_F(FilterApiTest, BandsWrittenAsTheyAreRenderedLeaveTheRenderOrTheInput) {
  constexpr int kBandsWidth = 256, kBandsHeight = 300;  // bands of 129 rows on 3 threads
  enum class Hand { kEveryBand, kNotTheFirst, kFailAfterTheFirst };
  struct Case {
    const char* name;
    Hand hand;
    bool inPlace;
  };
  const Case cases[] = {
      {"every band", Hand::kEveryBand, false},
      {"every band, in place", Hand::kEveryBand, true},
      {"the first band held back", Hand::kNotTheFirst, false},
      {"the first band held back, in place", Hand::kNotTheFirst, true},
      {"failing after the first band", Hand::kFailAfterTheFirst, false},
      {"failing after the first band, in place", Hand::kFailAfterTheFirst, true},
  };
  const Frame input = TestFrame(kBandsWidth, kBandsHeight, 5);
  const Frame rendered = Reference(input, kBandsWidth, kBandsHeight, [](const NamedValues&) {});
  ASSERT_NE(rendered, input);
  prismdrifter_frei0r::RowLayout layout;
  layout.rowPixels = kBandsWidth;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto instance =
        prismdrifter_frei0r::MakeInstance(kBandsWidth, kBandsHeight, PRISMDRIFTER_MODULE_PATH, 3);
    ASSERT_NE(instance, nullptr);
    const auto writeBack = instance->host->settings.rowsDone;
    std::atomic<int> bands{0};
    instance->host->settings.rowsDone = [&](const PF_EffectWorld& world, const PF_Rect& done) {
      const bool first = done.top == 0;
      if (!first || c.hand != Hand::kNotTheFirst) writeBack(world, done);
      ++bands;
      if (first && c.hand == Hand::kFailAfterTheFirst) throw std::runtime_error("a failed band");
    };
    Frame frame = input;
    Frame output(input.size(), 0xDEADBEEF);
    prismdrifter_frei0r::UpdateFrame(*instance, 0.0, frame.data(),
                                     c.inPlace ? frame.data() : output.data(), layout);
    EXPECT_GE(bands, c.hand == Hand::kFailAfterTheFirst ? 1 : 3);
    EXPECT_EQ(c.inPlace ? frame : output, c.hand == Hand::kFailAfterTheFirst ? input : rendered);
  }
}

// A refused slice: the input, its two outermost rows and columns opaque red.
Frame MarkedSlice(const Frame& input, int width, int height) {
  Frame marked = input;
  const std::uint8_t red[4] = {255, 0, 0, 255};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // For a slice of 23x8 this paints columns 0, 1, 21 and 22 and rows 0, 1, 6 and 7; the 19x4
      // pixels inside keep the input.
      if (y < 2 || y >= height - 2 || x < 2 || x >= width - 2) {
        std::memcpy(&marked[static_cast<size_t>(y) * width + x], red, 4);
      }
    }
  }
  return marked;
}

// MLT's slice threading: an instance made at the height of one slice, then
// updated once per slice with the rows of the next slice right after. Told by
// MLT's `threads` (which reaches the filter as a parameter of that name),
// every slice is refused from the first on; guessed from the buffers, from
// the second. A refused slice shows a red edge.
TEST_F(FilterApiTest, SlicesOfOneFrameAreRefusedVisibly) {
  // The instance is made for 8 rows while the buffers hold 16, so the second slice starts exactly
  // where the first ends, 184 pixels in.
  const int sliceHeight = 8;
  const Frame whole = TestFrame(kWidth, 2 * sliceHeight, 1);
  const size_t slicePixels = static_cast<size_t>(kWidth) * sliceHeight;
  const Frame top(whole.begin(), whole.begin() + slicePixels);
  const Frame bottom(whole.begin() + slicePixels, whole.end());
  for (bool told : {true, false}) {
    f0r_instance_t instance = filter_.construct(kWidth, sliceHeight);
    ASSERT_NE(instance, nullptr);
    // Any thread count of 0 or more announces slices; the default of -1 does not.
    if (told) Apply(instance, {{"threads", 0.0, nullptr}});
    Frame output(whole.size());
    // Calls the filter directly, since the Update helper gives each call a separate output buffer
    // and the guess depends on slices lying next to each other in memory.
    filter_.update(instance, 0.0, whole.data(), output.data());
    if (told) {
      // Without being told, the filter has seen one ordinary update so far, so nothing is expected
      // of the first slice in that round.
      EXPECT_EQ(Frame(output.begin(), output.begin() + slicePixels),
                MarkedSlice(top, kWidth, sliceHeight));
    }
    // The same time as before, with the input starting right after the rows of the last call: this
    // is what gives slicing away.
    filter_.update(instance, 0.0, whole.data() + slicePixels, output.data() + slicePixels);
    EXPECT_EQ(Frame(output.begin() + slicePixels, output.end()),
              MarkedSlice(bottom, kWidth, sliceHeight))
        << (told ? "told" : "guessed");
    // Slicing stays refused: the next frame is refused from its first slice.
    filter_.update(instance, 0.04, whole.data(), output.data());
    // In the guessed round this slice comes at a new time and would look ordinary by itself; it is
    // refused because of the slices seen before.
    EXPECT_EQ(Frame(output.begin(), output.begin() + slicePixels),
              MarkedSlice(top, kWidth, sliceHeight));
    filter_.destruct(instance);
  }
}

// A preview: the frame at half the size the values are meant for (Reference
// Width) renders as the module renders a host's request at downsample 1/2.
TEST_F(FilterApiTest, AFrameNarrowerThanTheReferenceRendersAsADownsampledRequest) {
  const Frame input = TestFrame(kWidth, kHeight, 4);
  f0r_instance_t instance = filter_.construct(kWidth, kHeight);
  ASSERT_NE(instance, nullptr);
  // A reference of 46 against a frame of 23 makes the ratio 1/2.
  Apply(instance, {{"Distance", 0.03, nullptr},
                   {"Scale", 0.6, nullptr},
                   {"Anchor X", 0.25, nullptr},
                   {"Reference Width", 2.0 * kWidth, nullptr}});
  const Frame preview = Update(instance, 0.0, input);
  EXPECT_EQ(preview, Reference(
                         input, kWidth, kHeight,
                         [](const NamedValues& v) {
                           // 0.03 * 500 = 15, given at full size; the module shortens it for the
                           // downsampled request. The anchor below is instead a share of the 23
                           // pixels rendered, so it is not doubled.
                           v["Distance"].u.fs_d.value = 15;  // full-resolution pixels
                           v["Scale"].u.fs_d.value = 120;
                           v["Anchor"].u.td.x_value = llround(5.75 * 65536);  // render pixels
                         },
                         2));
  // At or below the frame's width the reference changes nothing.
  for (double width : {0.0, static_cast<double>(kWidth), 10.0}) {
    // Only the reference changes; Distance, Scale and the anchor stay as set above. This covers no
    // reference, one equal to the frame and one smaller than it.
    Apply(instance, {{"Reference Width", width, nullptr}});
    EXPECT_EQ(Update(instance, 0.0, input), Reference(input, kWidth, kHeight,
                                                      [](const NamedValues& v) {
                                                        v["Distance"].u.fs_d.value = 15;
                                                        v["Scale"].u.fs_d.value = 120;
                                                        v["Anchor"].u.td.x_value =
                                                            llround(5.75 * 65536);
                                                      }))
        << width;
  }
  filter_.destruct(instance);
}

TEST_F(FilterApiTest, RepeatedTimesAndBuffersAreNotMistakenForSlices) {
  const Frame first = TestFrame(kWidth, kHeight, 1);
  const Frame second = TestFrame(kWidth, kHeight, 2);
  f0r_instance_t instance = filter_.construct(kWidth, kHeight);
  ASSERT_NE(instance, nullptr);
  const Frame rendered = Update(instance, 0.12, first);
  // Shows that the filter rendered at all; the comparisons that follow would mean little if it
  // returned its input.
  EXPECT_NE(rendered, first);
  EXPECT_EQ(Update(instance, 0.12, first), rendered);  // a host rendering a frame again
  EXPECT_NE(Update(instance, 0.12, second), second);   // another buffer at the same time
  // A refusal lasts for the life of the instance, so getting the first result again also shows
  // that the other buffer was not taken for a slice.
  EXPECT_EQ(Update(instance, 0.12, first), rendered);
  filter_.destruct(instance);
}

// Enters twice without leaving in between, which stands for two threads inside one instance at
// once. The second entry is refused whatever its buffer, and each entry needs its own leave,
// refused or not.
TEST(SliceWatchTest, TwoUpdatesAtOnceOnOneInstanceAreSlices) {
  prismdrifter_frei0r::SliceWatch watch;
  const std::vector<char> a(64), b(64);
  EXPECT_TRUE(prismdrifter_frei0r::EnterUpdate(watch, 1.0, a.data(), a.size()));
  EXPECT_FALSE(prismdrifter_frei0r::EnterUpdate(watch, 1.0, b.data(), b.size()));
  prismdrifter_frei0r::LeaveUpdate(watch);
  prismdrifter_frei0r::LeaveUpdate(watch);
  // No other update is inside by now and the time is new, yet it is refused: once slices are seen,
  // the watch keeps refusing.
  EXPECT_FALSE(prismdrifter_frei0r::EnterUpdate(watch, 2.0, a.data(), a.size()));
  prismdrifter_frei0r::LeaveUpdate(watch);
}

// Calls a careless host might make. Sizes the filter won't take give no instance, and null
// pointers or parameter numbers out of range leave everything as it was.
TEST_F(FilterApiTest, HostileCallsHaveDefinedResults) {
  EXPECT_EQ(filter_.construct(0, 10), nullptr);
  EXPECT_EQ(filter_.construct(10, 0), nullptr);
  EXPECT_EQ(filter_.construct(100000, 10), nullptr);
  EXPECT_EQ(filter_.construct(std::numeric_limits<unsigned>::max(), 1), nullptr);

  const Frame input = TestFrame(kWidth, kHeight, 4);
  Frame output(input.size());
  // The calls with a null instance, input or output have no result to compare; the test is that
  // they return.
  filter_.update(nullptr, 0, input.data(), output.data());
  f0r_instance_t instance = filter_.construct(kWidth, kHeight);
  ASSERT_NE(instance, nullptr);
  filter_.update(instance, 0, nullptr, output.data());
  filter_.update(instance, 0, input.data(), nullptr);
  double value = 3;
  filter_.set(instance, &value, -1);
  const int pastTheLast = prismdrifter_frei0r::kControlCount;
  filter_.set(instance, &value, pastTheLast);
  filter_.set(instance, nullptr, 2);
  filter_.get(instance, &value, pastTheLast);
  // value held 3 before the get, so it shows that nothing is written for a number past the last
  // parameter.
  EXPECT_EQ(value, 3);
  f0r_param_info_t info{};
  filter_.paramInfo(&info, pastTheLast);
  // The struct was zeroed, so a null name means the filter left it untouched.
  EXPECT_EQ(info.name, nullptr);

  // The effect keeps no time of its own: any time renders the frame at 0.
  const Frame atZero = Update(instance, 0, input);
  // NaN, an infinity and times far beyond the host's millisecond range must neither fail nor
  // change the picture.
  for (double time : {std::numeric_limits<double>::quiet_NaN(),
                      -std::numeric_limits<double>::infinity(), 1e300, -3.7e20}) {
    EXPECT_EQ(Update(instance, time, input), atZero) << time;
  }
  filter_.destruct(instance);
  // Destroying a null instance must do nothing, as a host may do so after a failed construct.
  filter_.destruct(nullptr);
}

// Seconds become whole milliseconds, held to the range of A_long, with NaN read as 0. The last
// case lands exactly on the largest value, where a result one short or an overflow would show.
TEST(FilterInstanceTest, HostTimeIsMillisecondsClampedToTheHostsRange) {
  using prismdrifter_frei0r::HostTime;
  EXPECT_EQ(HostTime(0.04), 40);
  EXPECT_EQ(HostTime(-1.5), -1500);
  EXPECT_EQ(HostTime(std::numeric_limits<double>::quiet_NaN()), 0);
  EXPECT_EQ(HostTime(1e300), std::numeric_limits<A_long>::max());
  EXPECT_EQ(HostTime(-std::numeric_limits<double>::infinity()), std::numeric_limits<A_long>::min());
  EXPECT_EQ(HostTime(2147483.647), 2147483647);
}

// Without the effect module there is nothing to render with, so the caller gets a null pointer and
// not a half-made instance.
TEST(FilterInstanceTest, AMissingModuleGivesNoInstance) {
  EXPECT_EQ(prismdrifter_frei0r::MakeInstance(8, 8, "/nonexistent/QZ_Prismdrifter.so"), nullptr);
}

// A copy of the filter where no module is: no instance, and one line on
// stderr naming every place the filter looked.
TEST(FilterInstanceTest, WithoutTheModuleTheFilterNamesEachPlaceItLooked) {
  char folder[] = "/tmp/prismdrifter-frei0r-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string copy = std::string(folder) + "/prismdrifter.so";
  {
    std::ifstream from(PRISMDRIFTER_FREI0R_PATH, std::ios::binary);
    std::ofstream(copy, std::ios::binary) << from.rdbuf();
  }
  void* handle = dlopen(copy.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(handle, nullptr) << dlerror();
  FilterExports filter;
  const char* missing = ResolveExports(handle, filter);
  ASSERT_EQ(missing, nullptr) << missing;
  const std::string errPath = std::string(folder) + "/err.txt";
  std::fflush(stderr);
  const int savedErr = dup(STDERR_FILENO);
  const int errFd = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  dup2(errFd, STDERR_FILENO);
  close(errFd);
  EXPECT_EQ(filter.init(), 1);
  EXPECT_EQ(filter.construct(8, 8), nullptr);
  filter.deinit();
  std::fflush(stderr);
  dup2(savedErr, STDERR_FILENO);
  close(savedErr);
  dlclose(handle);
  std::stringstream said;
  said << std::ifstream(errPath).rdbuf();
  const std::string dir = folder;
  EXPECT_EQ(said.str(), "prismdrifter (frei0r): found no effect module: looked for " + dir +
                            "/QZ_Prismdrifter.so, " + dir + "/../QZ_Prismdrifter.so and " + dir +
                            "/../prismdrifter/QZ_Prismdrifter.so\n");
  std::remove(errPath.c_str());
  std::remove(copy.c_str());
  rmdir(folder);
}

// As ffmpeg does with every filter graph it frees: load the filter, render
// with it on several threads, destroy the instance, unload the filter; again
// and again. Each time the filter must really go, leave no thread of its own
// behind, and render the same frame as the first time.
TEST(FilterLifetimeTest, LoadRenderUnloadManyTimesLeavesNoThreadBehind) {
  constexpr int kWidth = 160, kHeight = 90;
  setenv("PRISMDRIFTER_THREADS", "3", 1);
  const Frame input = TestFrame(kWidth, kHeight, 6);
  StartRuntimeHelperThreads();
  const int threadsBefore = ThreadsOfThisProcess();
  Frame first;
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    void* handle = dlopen(PRISMDRIFTER_FREI0R_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    FilterExports filter;
    const char* missing = ResolveExports(handle, filter);
    ASSERT_EQ(missing, nullptr) << missing;
    ASSERT_EQ(filter.init(), 1);
    f0r_instance_t instance = filter.construct(kWidth, kHeight);
    ASSERT_NE(instance, nullptr);
    Frame output(input.size());
    for (int frame = 0; frame < 2; ++frame) {
      filter.update(instance, frame / 25.0, input.data(), output.data());
    }
    EXPECT_GT(ThreadsOfThisProcess(), threadsBefore) << "rendered on one thread only";
    filter.destruct(instance);
    filter.deinit();
    ASSERT_EQ(dlclose(handle), 0);
    EXPECT_EQ(dlopen(PRISMDRIFTER_FREI0R_PATH, RTLD_NOW | RTLD_NOLOAD), nullptr)
        << "the filter stayed loaded";
    EXPECT_EQ(ThreadsOfThisProcess(), threadsBefore);
    if (round == 0) {
      EXPECT_NE(output, input);
      first = output;
    }
    EXPECT_EQ(output, first);
  }
  unsetenv("PRISMDRIFTER_THREADS");
}

}  // namespace
