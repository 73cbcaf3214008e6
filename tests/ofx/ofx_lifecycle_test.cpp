// What the plug-in tells a host about itself, the errors it reports, values
// keyed by time, renders at once, and loading and unloading the bundle.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "../common/process_threads.h"
#include "ofx_names.h"
#include "ofx_test_host.h"

namespace {

using ofx_test::HostImage;
using ofx_test::MakeHostImage;
using ofx_test::TestHost;

// The sides differ, so an exchange of width and height changes the results.
constexpr int kWidth = 40;
constexpr int kHeight = 30;
const OfxRectD kRod{0, 0, kWidth, kHeight};

// Fills an image with a fixed byte pattern, so that two calls with the same arguments give the
// same picture. At byte depth each fourth byte is an alpha of 255; at the wider depths these are
// just raw bytes inside components, and the test that compares float frames writes its own values
// over them.
HostImage Source(const char* depth = ofx_name::kBitDepthByte, int width = kWidth,
                 int height = kHeight) {
  HostImage image = MakeHostImage(OfxRectI{0, 0, width, height}, depth, false, 0, 0);
  // The cast wraps at 256: byte 36 is 36 * 7 + 3 = 255 and byte 37 is 262 - 256 = 6.
  for (size_t i = 0; i < image.bytes.size(); ++i)
    image.bytes[i] = static_cast<unsigned char>(i * 7 + 3);
  for (size_t i = 3; i < image.bytes.size(); i += 4) image.bytes[i] = 255;
  return image;
}

// Asks for the full frame at the given time and leaves the render scale at the request's own
// default.
ofx_test::RenderRequest Whole(double time = 0) {
  ofx_test::RenderRequest request;
  request.time = time;
  request.window = {0, 0, kWidth, kHeight};
  return request;
}

TEST(OfxDescribeTest, ControlsCarryTheModulesUnitsDefaultsAndGroups) {
  TestHost host(PRISMDRIFTER_OFX_PATH);
  ASSERT_EQ(host.describeStatus(), ofx_status::kOk);
  const ofx_test::PropertySet& props = host.descriptor().props;
  EXPECT_EQ(props.Strings(ofx_name::kSupportedContexts),
            (std::vector<std::string>{ofx_name::kContextGeneral, ofx_name::kContextFilter}));
  EXPECT_EQ(props.Strings(ofx_name::kSupportedPixelDepths),
            (std::vector<std::string>{ofx_name::kBitDepthByte, ofx_name::kBitDepthShort,
                                      ofx_name::kBitDepthFloat}));
  EXPECT_EQ(props.String(ofx_name::kRenderThreadSafety), ofx_name::kRenderFullySafe);
  EXPECT_EQ(props.Int(ofx_name::kSupportsTiles), 0);

  HostImage source = Source();
  ASSERT_NE(host.CreateInstance(ofx_name::kContextGeneral, kRod, &source), nullptr);
  const ofx_test::Effect* described = host.ContextDescriptor(ofx_name::kContextGeneral);
  ASSERT_NE(described, nullptr);
  EXPECT_EQ(described->clips.count(ofx_name::kSourceClip), 1u);
  EXPECT_EQ(described->clips.count(ofx_name::kOutputClip), 1u);
  // One row for each parameter. The second default belongs to the two-dimensional anchor and is 0
  // elsewhere; min and max are compared for plain doubles alone, so the zeros in the other rows
  // are not checked.
  struct Expected {
    const char* name;
    const char* type;
    const char* parent;
    const char* doubleType;
    double dephault, dephaultY, min, max;
  };
  const Expected expected[] = {
      {"transform", ofx_name::kParamTypeGroup, "", "", 0, 0, 0, 0},
      {"anchor", ofx_name::kParamTypeDouble2D, "transform", ofx_name::kParamDoubleTypeXYAbsolute,
       0.5, 0.5, 0, 0},
      {"distance", ofx_name::kParamTypeDouble, "transform", ofx_name::kParamDoubleTypePlain, 100, 0,
       -30000, 30000},
      {"direction", ofx_name::kParamTypeDouble, "transform", ofx_name::kParamDoubleTypeAngle, 90, 0,
       -32767, 32767},
      {"scale", ofx_name::kParamTypeDouble, "transform", ofx_name::kParamDoubleTypePlain, 100, 0,
       10, 1000},
      {"rotation", ofx_name::kParamTypeDouble, "transform", ofx_name::kParamDoubleTypeAngle, 0, 0,
       -32767, 32767},
      {"weight", ofx_name::kParamTypeGroup, "", "", 0, 0, 0, 0},
      {"weightRed", ofx_name::kParamTypeDouble, "weight", ofx_name::kParamDoubleTypePlain, 100, 0,
       -1000, 1000},
      {"weightGreen", ofx_name::kParamTypeDouble, "weight", ofx_name::kParamDoubleTypePlain, 0, 0,
       -1000, 1000},
      {"weightBlue", ofx_name::kParamTypeDouble, "weight", ofx_name::kParamDoubleTypePlain, -100, 0,
       -1000, 1000},
      {"hueShift", ofx_name::kParamTypeDouble, "", ofx_name::kParamDoubleTypeAngle, 0, 0, -32767,
       32767},
      {"blendMethod", ofx_name::kParamTypeChoice, "", "", 0, 0, 0, 0},
      {"tiling", ofx_name::kParamTypeChoice, "", "", 2, 0, 0, 0},
  };
  // An assertion, because the loop indexes both lists by position and a shorter one would be read
  // past its end. Comparing by position also makes the order of the parameters part of the check.
  ASSERT_EQ(described->params.params.size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    const Expected& e = expected[i];
    const ofx_test::Param& p = *described->params.params[i];
    SCOPED_TRACE(e.name);
    EXPECT_EQ(p.name, e.name);
    EXPECT_EQ(p.type, e.type);
    EXPECT_EQ(p.props.String(ofx_name::kParamPropParent), e.parent);
    EXPECT_EQ(p.props.String(ofx_name::kParamPropDoubleType), e.doubleType);
    // A choice keeps its default as an integer index, while the doubles keep theirs as one or two
    // floating-point values. Groups have no default to compare.
    if (p.type == ofx_name::kParamTypeChoice) {
      EXPECT_EQ(p.props.Int(ofx_name::kParamPropDefault), e.dephault);
    } else if (p.type != ofx_name::kParamTypeGroup) {
      EXPECT_EQ(p.props.Double(ofx_name::kParamPropDefault, 0), e.dephault);
      EXPECT_EQ(p.props.Double(ofx_name::kParamPropDefault, 1), e.dephaultY);
    }
    if (p.type == ofx_name::kParamTypeDouble) {
      EXPECT_EQ(p.props.Double(ofx_name::kParamPropMin), e.min);
      EXPECT_EQ(p.props.Double(ofx_name::kParamPropMax), e.max);
      EXPECT_EQ(p.props.Int(ofx_name::kParamPropAnimates), 1);
    }
  }
  // The units a host shows beside the numbers.
  EXPECT_NE(described->params.Find("distance")
                ->props.String(ofx_name::kParamPropHint)
                .find("(pixels of the full-resolution frame)"),
            std::string::npos);
  EXPECT_NE(
      described->params.Find("weightRed")->props.String(ofx_name::kParamPropHint).find("(percent)"),
      std::string::npos);
  EXPECT_NE(
      described->params.Find("hueShift")->props.String(ofx_name::kParamPropHint).find("(degrees)"),
      std::string::npos);
  // The default is an index into this list, so the order counts as much as the labels: tiling's
  // default of 2 selects Mirror.
  EXPECT_EQ(described->params.Find("tiling")->props.Strings(ofx_name::kParamPropChoiceOption),
            (std::vector<std::string>{"Off", "Repeat", "Mirror", "Slide"}));
}

// A host before OpenFX 1.2 hands the normalised default over as it is; the
// plug-in moves that anchor to the frame's centre, where newer hosts put it.
TEST(OfxDescribeTest, TheAnchorStartsAtTheCentreOnOldAndNewHosts) {
  // One version before 1.2 and one after it; on both, the anchor has to end at 20, 15 in the 40 by
  // 30 frame.
  for (std::array<int, 2> version : {std::array<int, 2>{1, 0}, std::array<int, 2>{1, 4}}) {
    SCOPED_TRACE(std::to_string(version[0]) + "." + std::to_string(version[1]));
    TestHost host(PRISMDRIFTER_OFX_PATH, version);
    HostImage source = Source();
    ofx_test::Effect* instance = host.CreateInstance(ofx_name::kContextFilter, kRod, &source);
    ASSERT_NE(instance, nullptr);
    const ofx_test::Param* anchor = instance->params.Find("anchor");
    EXPECT_EQ(anchor->value[0], kWidth / 2.0);
    EXPECT_EQ(anchor->value[1], kHeight / 2.0);
  }
}

// What the plug-in cannot render fails the render with one message naming
// the cause, and leaves the output as the host handed it.
TEST(OfxErrorTest, RefusalsFailWithAMessageAndLeaveTheOutput) {
  struct Case {
    const char* what;
    const char* sourceDepth;
    const char* components;
    double distance;
    double scale;
    const char* message;  // a part of it
  };
  // Each row spoils one thing and keeps the rest renderable, so the message can be traced to a
  // single cause. The output is byte deep throughout, which makes the short source the one that
  // differs.
  const Case cases[] = {
      {"distance beyond its range", ofx_name::kBitDepthByte, ofx_name::kComponentRgba, 1e6, 1,
       "Distance 1000000 cannot be rendered: Distance takes a number from -30000 to 30000"},
      {"no alpha", ofx_name::kBitDepthByte, "OfxImageComponentRGB", 100, 1, "use RGBA"},
      {"depths differ", ofx_name::kBitDepthShort, ofx_name::kComponentRgba, 100, 1,
       "differ in depth"},
      {"render scale 0", ofx_name::kBitDepthByte, ofx_name::kComponentRgba, 100, 0, "render scale"},
  };
  TestHost host(PRISMDRIFTER_OFX_PATH);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HostImage source = Source(c.sourceDepth);
    source.components = c.components;
    // A new instance for each case keeps the count of messages at one; the host itself is shared,
    // so images left over from an earlier case would show as well.
    ofx_test::Effect* instance = host.CreateInstance(ofx_name::kContextFilter, kRod, &source);
    ASSERT_NE(instance, nullptr);
    // Written straight into the stored value, past the limits the parameter declares, so that the
    // number reaches the plug-in and is refused at the render.
    instance->params.Find("distance")->value[0] = c.distance;
    HostImage out =
        MakeHostImage(OfxRectI{0, 0, kWidth, kHeight}, ofx_name::kBitDepthByte, false, 0, 0x33);
    // Taken before the render, for the byte-by-byte comparison that shows a refusal wrote nothing,
    // not even a cleared frame.
    const std::vector<unsigned char> before = out.bytes;
    ofx_test::RenderRequest request = Whole();
    request.scaleX = request.scaleY = c.scale;
    EXPECT_EQ(host.Render(instance, request, out), ofx_status::kFailed);
    ASSERT_EQ(instance->messages.size(), 1u);
    EXPECT_NE(instance->messages[0].find(ofx_name::kMessageError), std::string::npos);
    EXPECT_NE(instance->messages[0].find(c.message), std::string::npos) << instance->messages[0];
    EXPECT_TRUE(out.bytes == before);
    // Images the plug-in fetched before it found the cause must be given back on the failing path
    // too.
    EXPECT_EQ(host.ImagesHeld(), 0);
    host.DestroyInstance(instance);
  }
}

// A host's abort stops the render: asked on the thread the host renders on,
// before the render and between its rows, it fails the render without a
// message (the host asked for it), stops it early, gives back every image,
// and leaves nothing that changes the instance's next render.
TEST(OfxAbortTest, AnAbortStopsTheRenderQuietlyAndTheNextOneIsWhole) {
  constexpr unsigned char kUntouched = 0x5a;
  struct Case {
    const char* what;
    int threads;
    int abortFrom;     // the host's abort answers yes from this call on
    int sideX, sideY;  // at this setting 5 ms or more of work a thread, the
                       // abort check's millisecond several times over
  };
  // Answering yes from the first call stops the render before it starts. Answering from the second
  // lets the first question pass, so rows are under way when the abort comes.
  const Case cases[] = {
      {"before the render", 1, 1, 960, 540},
      {"during the render, one thread", 1, 2, 960, 540},
      {"during the render, four threads", 4, 2, 1920, 1080},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const HostImage source = Source(ofx_name::kBitDepthByte, c.sideX, c.sideY);
    ofx_test::RenderRequest request;
    request.window = {0, 0, c.sideX, c.sideY};
    // The variable is present just while the host is built, so the plug-in has to take its thread
    // count during that time, and the setting does not reach later tests.
    setenv("PRISMDRIFTER_THREADS", std::to_string(c.threads).c_str(), 1);
    TestHost host(PRISMDRIFTER_OFX_PATH);
    unsetenv("PRISMDRIFTER_THREADS");
    ofx_test::Effect* instance = host.CreateInstance(
        ofx_name::kContextFilter, OfxRectD{0, 0, double(c.sideX), double(c.sideY)}, &source);
    ASSERT_NE(instance, nullptr);
    instance->params.Find("scale")->value[0] = 110;
    instance->params.Find("rotation")->value[0] = 5;
    // Makes a new output filled with the marker byte, by which rows that were not rendered can be
    // told afterwards.
    auto output = [&] {
      return MakeHostImage(OfxRectI{0, 0, c.sideX, c.sideY}, ofx_name::kBitDepthByte, false, 0,
                           kUntouched);
    };
    // An undisturbed render first: it gives the frame to compare with later and proves that the
    // plug-in asks about aborting at all. Without that, the abort below could not take effect.
    HostImage clean = output();
    ASSERT_EQ(host.Render(instance, request, clean), ofx_status::kOk);
    EXPECT_GT(instance->abortCalls.load(), 0) << "the render never asked";

    // Back to 0, so that abortFrom counts from the first question of the next render and not from
    // those already asked during the clean one.
    instance->abortCalls = 0;
    instance->abortFrom = c.abortFrom;
    HostImage aborted = output();
    EXPECT_EQ(host.Render(instance, request, aborted), ofx_status::kFailed);
    // The streamed text is evaluated on failure alone, when there is a first message to show.
    EXPECT_TRUE(instance->messages.empty()) << instance->messages.front();
    EXPECT_EQ(host.ImagesHeld(), 0);
    EXPECT_EQ(instance->abortCallsElsewhere.load(), 0) << "asked off the host's render thread";
    // Counts the rows in which each byte still has the marker's value; a row that was begun but
    // not finished does not count as untouched.
    int untouchedRows = 0;
    const size_t rowBytes = static_cast<size_t>(c.sideX) * 4;
    for (int y = 0; y < c.sideY; ++y) {
      const unsigned char* row = aborted.Pixel(0, y);
      untouchedRows +=
          std::all_of(row, row + rowBytes, [](unsigned char b) { return b == kUntouched; });
    }
    if (c.abortFrom == 1) {
      EXPECT_EQ(untouchedRows, c.sideY) << "nothing rendered";
    } else {
      // More than half of the rows must be untouched, that is over 270 of 540 or over 540 of 1080.
      // The rows already finished when the abort comes may stay in the output.
      EXPECT_GT(untouchedRows, c.sideY / 2) << "the render went on";
    }

    // 0 turns the abort off. The same instance renders again, so anything the aborted render left
    // behind in it would show against the clean frame.
    instance->abortFrom = 0;
    HostImage again = output();
    EXPECT_EQ(host.Render(instance, request, again), ofx_status::kOk);
    EXPECT_TRUE(again.bytes == clean.bytes);
    EXPECT_EQ(host.DestroyInstance(instance), ofx_status::kOk);
  }
}

// Renders the whole byte-deep frame at the given time. A failure is recorded without ending the
// test, so the caller still goes on to compare the returned image.
HostImage RenderAt(TestHost& host, ofx_test::Effect* instance, double time) {
  HostImage out =
      MakeHostImage(OfxRectI{0, 0, kWidth, kHeight}, ofx_name::kBitDepthByte, false, 0, 0);
  EXPECT_EQ(host.Render(instance, Whole(time), out), ofx_status::kOk);
  return out;
}

// The plug-in asks for each value at the render's time: a frame rendered at
// a key's time is the frame rendered with that key's values held.
TEST(OfxKeysTest, ValuesKeyedByTimeReachTheRenderAtThatTime) {
  TestHost host(PRISMDRIFTER_OFX_PATH);
  HostImage source = Source();
  ofx_test::Effect* keyed = host.CreateInstance(ofx_name::kContextFilter, kRod, &source);
  ofx_test::Effect* held = host.CreateInstance(ofx_name::kContextFilter, kRod, &source);
  ASSERT_TRUE(keyed && held);
  // Each key is a time and a pair of values, the second unused except by the anchor. Tiling goes
  // from 0, Off, to 3, Slide, so a choice is tested along with the numbers.
  keyed->params.Find("distance")->keys = {{3.0, {12, 0}}, {8.0, {-5, 0}}};
  keyed->params.Find("anchor")->keys = {{3.0, {10, 20}}, {8.0, {30, 5}}};
  keyed->params.Find("tiling")->keys = {{3.0, {0, 0}}, {8.0, {3, 0}}};
  const HostImage atThree = RenderAt(host, keyed, 3.0);
  const HostImage atEight = RenderAt(host, keyed, 8.0);
  // Were the two frames alike, the comparisons below could pass even if the time were ignored.
  EXPECT_FALSE(atThree.bytes == atEight.bytes);

  held->params.Find("distance")->value = {12, 0};
  held->params.Find("anchor")->value = {10, 20};
  held->params.Find("tiling")->value = {0, 0};
  // Rendered at time 0 and without keys: the match shows that the values fetched at time 3 make
  // the frame, and not the time itself.
  EXPECT_TRUE(RenderAt(host, held, 0.0).bytes == atThree.bytes);
  held->params.Find("distance")->value = {-5, 0};
  held->params.Find("anchor")->value = {30, 5};
  held->params.Find("tiling")->value = {3, 0};
  EXPECT_TRUE(RenderAt(host, held, 0.0).bytes == atEight.bytes);
}

// Declared fully safe: renders of one instance on several threads at once,
// each of a part of the frame, make the frame one render makes.
TEST(OfxThreadsTest, RendersAtOnceMakeTheSameFrame) {
  TestHost host(PRISMDRIFTER_OFX_PATH);
  HostImage source = Source(ofx_name::kBitDepthFloat);
  // Replaces the byte pattern with floats from 0 to 1, alpha included, stepping over the
  // components by their byte offset: at byte 100 the value is 3 / 96 = 0.03125. The copy by memcpy
  // avoids reading the byte buffer as floats.
  for (size_t i = 0; i < source.bytes.size(); i += 4) {
    const float v = static_cast<float>(i % 97) / 96.0f;
    std::memcpy(&source.bytes[i], &v, 4);
  }
  ofx_test::Effect* instance = host.CreateInstance(ofx_name::kContextGeneral, kRod, &source);
  ASSERT_NE(instance, nullptr);
  instance->params.Find("distance")->value = {6.5, 0};
  HostImage whole =
      MakeHostImage(OfxRectI{0, 0, kWidth, kHeight}, ofx_name::kBitDepthFloat, false, 0, 0);
  ASSERT_EQ(host.Render(instance, Whole(), whole), ofx_status::kOk);

  HostImage parts =
      MakeHostImage(OfxRectI{0, 0, kWidth, kHeight}, ofx_name::kBitDepthFloat, false, 0, 0);
  // Set before the threads start, so that the shared output agrees with the whole one in this
  // property from the beginning.
  parts.premultiplication = whole.premultiplication;
  constexpr int kThreads = 5;
  std::vector<std::thread> threads;
  // Sized in advance: each thread writes its own element, so the vector does not grow while they
  // run and needs no lock.
  std::vector<OfxStatus> results(kThreads, ofx_status::kErrUnknown);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      ofx_test::RenderRequest request = Whole();
      // Each band starts where the one before ends: the 30 rows split into 0 to 6, 6 to 12 and so
      // on up to 30. The threads share one image but write separate rows of it.
      request.window = {0, kHeight * t / kThreads, kWidth, kHeight * (t + 1) / kThreads};
      results[t] = host.Render(instance, request, parts);
    });
  }
  for (std::thread& t : threads) t.join();
  for (OfxStatus status : results) EXPECT_EQ(status, ofx_status::kOk);
  EXPECT_TRUE(parts.bytes == whole.bytes);
}

// An unload that comes while a render runs (a host that breaks the rule
// that instances go first) waits for nothing and breaks nothing: the render
// in progress keeps the module loaded and ends, later renders are refused,
// and the instance can still be destroyed.
TEST(OfxLoadTest, AnUnloadDuringARenderLeavesTheRenderWhole) {
  TestHost host(PRISMDRIFTER_OFX_PATH);
  constexpr int kSide = 300;
  HostImage source = Source(ofx_name::kBitDepthFloat, kSide, kSide);
  ofx_test::Effect* instance =
      host.CreateInstance(ofx_name::kContextFilter, OfxRectD{0, 0, kSide, kSide}, &source);
  ASSERT_NE(instance, nullptr);
  // Filled by the render thread alone and read after the join, so it needs no lock.
  std::vector<OfxStatus> results;
  std::thread renders([&] {
    for (int i = 0; i < 20; ++i) {
      HostImage out =
          MakeHostImage(OfxRectI{0, 0, kSide, kSide}, ofx_name::kBitDepthFloat, false, 0, 0);
      ofx_test::RenderRequest request;
      request.window = {0, 0, kSide, kSide};
      results.push_back(host.Render(instance, request, out));
    }
  });
  // Gives the thread time to get into a render. The exact moment is not fixed, so the unload may
  // fall inside a render or between two, and the loop below accepts success as well as refusal for
  // each of them.
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(host.Call(ofx_name::kActionUnload, nullptr, nullptr, nullptr), ofx_status::kOk);
  renders.join();
  for (OfxStatus status : results) {
    EXPECT_TRUE(status == ofx_status::kOk || status == ofx_status::kFailed) << status;
  }
  // The one render whose outcome is fixed: the test counts on twenty renders outlasting the 5 ms
  // wait, so the last begins after the unload and is refused.
  EXPECT_EQ(results.back(), ofx_status::kFailed);
  EXPECT_EQ(host.DestroyInstance(instance), ofx_status::kOk);
  EXPECT_EQ(host.ImagesHeld(), 0);
}

// Tells whether a binary is in the process without loading it: with RTLD_NOLOAD, dlopen gives a
// handle just for one that is already there. That handle adds a reference, so it is closed at
// once; otherwise the question itself would keep the binary loaded.
bool Mapped(const char* path) {
  void* handle = dlopen(path, RTLD_NOW | RTLD_NOLOAD);
  if (handle) dlclose(handle);
  return handle != nullptr;
}

// A host may load and unload the bundle again and again: each time every
// thread the plug-in started is gone and both binaries leave the process.
TEST(OfxLoadTest, LoadedAndUnloadedAHundredTimesLeavesNothingBehind) {
  // Called before the count is taken, so that threads it starts belong to the baseline and are not
  // mistaken for threads the plug-in left behind.
  StartRuntimeHelperThreads();
  const int threadsBefore = ThreadsOfThisProcess();
  // Large enough for the render to take more threads than the caller's.
  constexpr int kSide = 400;
  HostImage source = Source(ofx_name::kBitDepthByte, kSide, kSide);
  const OfxRectD rod{0, 0, kSide, kSide};
  HostImage first;
  int peakThreads = 0;
  for (int round = 0; round < 100; ++round) {
    {
      // The inner block ends the host's life before the checks that follow it, which look at the
      // process once the bundle is gone.
      TestHost host(PRISMDRIFTER_OFX_PATH);
      // Every tenth round the host closes the binary without unloading it.
      if (round % 10 == 9) host.SkipUnload();
      ASSERT_EQ(host.loadStatus(), ofx_status::kOk) << "round " << round;
      // Even rounds use the filter context and odd ones the general context; both must give the
      // frame of round 0.
      ofx_test::Effect* instance = host.CreateInstance(
          round % 2 ? ofx_name::kContextGeneral : ofx_name::kContextFilter, rod, &source);
      ASSERT_NE(instance, nullptr) << "round " << round;
      HostImage out =
          MakeHostImage(OfxRectI{0, 0, kSide, kSide}, ofx_name::kBitDepthByte, false, 0, 0);
      ofx_test::RenderRequest request;
      request.window = {0, 0, kSide, kSide};
      ASSERT_EQ(host.Render(instance, request, out), ofx_status::kOk);
      // Counted while the host is still alive, before its destruction ends the plug-in's threads.
      if (round == 0) peakThreads = ThreadsOfThisProcess();
      if (round == 0) first = out;
      ASSERT_TRUE(out.bytes == first.bytes) << "round " << round;
    }
    // With a single processor, or where the number is unknown and reported as 0, extra threads are
    // not expected.
    if (round == 0 && std::thread::hardware_concurrency() > 1) {
      EXPECT_GT(peakThreads, threadsBefore);
    }
    // These assertions stop at the first round that leaves something behind, so the round named is
    // where it began and later rounds do not repeat the failure.
    ASSERT_EQ(ThreadsOfThisProcess(), threadsBefore) << "round " << round;
    ASSERT_FALSE(Mapped(PRISMDRIFTER_OFX_PATH)) << "round " << round;
    ASSERT_FALSE(Mapped(PRISMDRIFTER_OFX_MODULE_PATH)) << "round " << round;
  }
}

}  // namespace
