// Random settings rendered at every depth through the fast paths (the row
// server on the host runtime's threaded iterate, the row filler's runs, the
// planned samplers) and through the plain reference, compared bit for bit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <future>
#include <limits>
#include <mutex>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/channel_sampler.h"
#include "engine/fast/iteration_plan.h"
#include "engine/fast/kernels/lane_backend.h"
#include "engine/fast/lane_roads.h"
#include "engine/fast/planned_sampler.h"
#include "engine/fast/rows/inside_span.h"
#include "engine/fast/rows/lane_compositor.h"
#include "engine/fast/rows/row_filler.h"
#include "engine/fast/rows/row_server.h"
#include "engine/hue_mix.h"
#include "engine/pixel_iteration.h"
#include "host_runtime/host.h"
#include "host_runtime/world.h"
#include "plain_reference.h"
#include "same_bits.h"
#include "split_controls.h"
#include "test_world.h"

namespace {

using Random = std::mt19937;

double Uniform(Random& random, double low, double high) {
  return std::uniform_real_distribution<double>(low, high)(random);
}
int Whole(Random& random, int low, int high) {
  return std::uniform_int_distribution<int>(low, high)(random);
}
bool Chance(Random& random, double p) { return Uniform(random, 0, 1) < p; }
PF_Fixed Degrees(double degrees) { return static_cast<PF_Fixed>(std::lround(degrees * 65536)); }

// Whole shifts, quarter turns and neutral values often, so that every road
// of the planned function is taken; anything within the ranges otherwise.
SplitControls RandomControls(Random& random, A_long layerWidth, A_long layerHeight) {
  SplitControls c;
  const PF_RationalScale scales[] = {{1, 1}, {1, 2}, {2, 3}, {1, 3}};
  c.downsampleX = scales[Whole(random, 0, 3)];
  c.downsampleY = Chance(random, 0.7) ? c.downsampleX : scales[Whole(random, 0, 3)];
  c.anchorX =
      Chance(random, 0.5) ? Whole(random, 0, layerWidth) << 16 : Whole(random, 0, layerWidth << 16);
  c.anchorY = Chance(random, 0.5) ? Whole(random, 0, layerHeight) << 16
                                  : Whole(random, 0, layerHeight << 16);
  c.distance = Chance(random, 0.6) ? Whole(random, -30, 30) : Uniform(random, -50, 50);
  c.direction = Chance(random, 0.6) ? Degrees(90.0 * Whole(random, -4, 4))
                                    : Degrees(Uniform(random, -720, 720));
  // Halving and doubling land coordinates on whole numbers, the edges of
  // the inside tests.
  const double exactScales[] = {50.0, 200.0, 25.0};
  c.scale = Chance(random, 0.5)   ? 100.0
            : Chance(random, 0.1) ? 0.0
            : Chance(random, 0.3) ? exactScales[Whole(random, 0, 2)]
                                  : Uniform(random, 10, 400);
  c.rotation = Chance(random, 0.5) ? 0 : Degrees(Uniform(random, -400, 400));
  const double weights[] = {0, 100, -100, 50, -37.5, 250};
  for (double& w : c.weights) {
    w = Chance(random, 0.7) ? weights[Whole(random, 0, 5)] : Uniform(random, -1000, 1000);
  }
  if (Chance(random, 0.2)) c.weights[Whole(random, 1, 2)] = c.weights[0];
  c.hueShift = Chance(random, 0.4)   ? 0
               : Chance(random, 0.2) ? Degrees(360.0 * Whole(random, -2, 2))
                                     : Degrees(Uniform(random, -400, 400));
  c.blendMethod = Whole(random, 1, 2);
  c.tiling = Whole(random, 0, 5);  // 0 and 5 act as Off
  if (Chance(random, 0.3)) {       // the default's kind: every channel moved by whole pixels
    c.downsampleX = c.downsampleY = {1, 1};
    c.distance = Whole(random, -30, 30);
    c.direction = Degrees(90.0 * Whole(random, -4, 4));
    c.scale = 100.0;
    c.rotation = 0;
    c.hueShift = Degrees(360.0 * Whole(random, -1, 1));
    const double wholeWeights[] = {0, 100, -100, 200};
    for (double& w : c.weights) w = wholeWeights[Whole(random, 0, 3)];
  }
  return c;
}

// Transparent, partly transparent, nearly opaque and opaque pixels; floats
// also outside 0..1, tiny, negative zero, NaN and infinities.
template <class Pixel>
void FillSource(TestWorld<Pixel>& world, Random& random) {
  const bool opaque = Chance(random, 0.3);
  for (A_long y = 0; y < world.def()->height; ++y) {
    for (A_long x = 0; x < world.def()->width; ++x) {
      Pixel& p = world.At(x, y);
      const int kind = opaque ? 5 : Whole(random, 0, 9);
      if constexpr (sizeof(Pixel) == 16) {
        p = {kind < 2   ? 0.0f
             : kind < 6 ? 1.0f
             : kind < 7 ? std::nextafter(1.0f, 0.0f)
                        : float(Uniform(random, -0.2, 1.3)),
             float(Uniform(random, -0.2, 1.3)), float(Uniform(random, 0, 1)),
             float(Uniform(random, 0, 2))};
        if (Chance(random, 0.05)) p.green = float(Uniform(random, -1e-12, 1e-12));
        if (Chance(random, 0.03)) p.blue = -0.0f;
        if (Chance(random, 0.03)) p.red = std::numeric_limits<float>::infinity();
        if (Chance(random, 0.03)) p.green = std::numeric_limits<float>::quiet_NaN();
        if (Chance(random, 0.02)) p.alpha = -std::numeric_limits<float>::infinity();
      } else {
        using C = decltype(p.alpha);
        const int full = sizeof(Pixel) == 8 ? 32768 : 255;
        const int top = sizeof(Pixel) == 8 ? 65535 : 255;
        p = {C(kind < 2   ? 0
               : kind < 6 ? full
               : kind < 7 ? full - 1
                          : Whole(random, 0, top)),
             C(Whole(random, 0, top)), C(Whole(random, 0, top)), C(Whole(random, 0, top))};
      }
    }
  }
}

// Which roads the cases took, so that a change of the plan that starves one
// is seen.
struct RoadsTaken {
  std::set<ChannelRoute> routes;
  std::set<int> components;
  int onlyShifts = 0;
  int ownSums = 0;
};

// One random render: layer, source world and its place, plan.
template <class Pixel>
struct RandomCase {
  RandomCase(Random& random)
      : layerWidth(Whole(random, 1, 40)),
        layerHeight(Whole(random, 1, 40)),
        controls(RandomControls(random, layerWidth, layerHeight)),
        sourceRect(RandomSourceRect(random, layerWidth, layerHeight)),
        source(sourceRect.right - sourceRect.left, sourceRect.bottom - sourceRect.top,
               Chance(random, 0.5) ? 16 : 0, Chance(random, 0.3)) {
    FillSource(source, random);
    const bool noSource = Chance(random, 0.05);
    info = BuildPlanAt(controls, noSource ? nullptr : source.def(), sourceRect, layerWidth,
                       layerHeight);
    info.outputOrigin = {Whole(random, -8, 8), Whole(random, -8, 8)};
  }

  static PF_LRect RandomSourceRect(Random& random, A_long width, A_long height) {
    if (Chance(random, 0.6)) return {0, 0, width, height};
    PF_LRect r{Whole(random, -4, 6), Whole(random, -4, 6), 0, 0};
    r.right = r.left + Whole(random, 1, width + 4);
    r.bottom = r.top + Whole(random, 1, height + 4);
    return r;
  }

  A_long layerWidth, layerHeight;
  SplitControls controls;
  PF_LRect sourceRect;
  TestWorld<Pixel> source;
  SplitInfo info;
};

template <class Pixel, int kComponent>
void SampleByPlan(const IterationPlan& plan, int k, int64_t px, int64_t py, ChannelSample& s) {
  const double X = static_cast<double>(px) + 0.5, Y = static_cast<double>(py) + 0.5;
  if (plan.channel[k].route == ChannelRoute::kWholeShift) {
    SampleShifted<Pixel, kComponent>(plan, plan.channel[k], px, py, s);
  } else {
    SampleMapped<Pixel, kComponent>(plan, plan.info->channel[k], X, Y, s);
  }
}

std::string RoadName(const LaneBackend* road) { return road->name; }

// The lane sampler's roads to try: every one the processor has
// (lane_roads.h), each instruction set's with and without gathers, the
// two-lane one always among them.
std::vector<const LaneBackend*> LaneRoads() { return LaneRoadsOfThisProcessor(); }

void TakeRoad(IterationPlan& plan, const LaneBackend* road) { plan.lanes = road; }

// Every planned road gathers the sums it keeps, alpha and its colour, to
// the bit: checked on the doubles, before any rounding to the output hides
// a last-place difference.
template <class Pixel>
void CompareRandomSamples() {
  Random random(7 + sizeof(Pixel));
  for (int n = 0; n < 300; ++n) {
    RandomCase<Pixel> c(random);
    const IterationPlan plan = MakeIterationPlan(c.info);
    for (int k = 0; k < 3; ++k) {
      const ChannelPlan& channel = plan.channel[k];
      if (channel.route == ChannelRoute::kCopy) continue;
      for (int64_t py = -6; py < c.layerHeight + 6; ++py) {
        for (int64_t px = -6; px < c.layerWidth + 6; ++px) {
          ChannelSample expected{}, got{};
          SampleChannel<Pixel>(c.info, c.info.channel[k], px + 0.5, py + 0.5, expected);
          switch (channel.component) {
            case 0:
              SampleByPlan<Pixel, 0>(plan, k, px, py, got);
              break;
            case 1:
              SampleByPlan<Pixel, 1>(plan, k, px, py, got);
              break;
            case 2:
              SampleByPlan<Pixel, 2>(plan, k, px, py, got);
              break;
            default:
              SampleByPlan<Pixel, kAllComponents>(plan, k, px, py, got);
              break;
          }
          ASSERT_TRUE(SameKeptSums(got, expected, channel.component))
              << "case " << n << ", channel " << k << ", at " << px << "," << py;
        }
      }
    }
  }
}

// The same for the row filler's runs of samples, on every vector width the
// processor has.
template <class Pixel>
void CompareRandomRunSamples() {
  Random random(11 + sizeof(Pixel));
  for (int n = 0; n < 200; ++n) {
    RandomCase<Pixel> c(random);
    IterationPlan plan = MakeIterationPlan(c.info);
    for (const LaneBackend* road : LaneRoads()) {
      TakeRoad(plan, road);
      for (int k = 0; k < 3; ++k) {
        const ChannelPlan& channel = plan.channel[k];
        if (channel.route == ChannelRoute::kCopy) continue;
        for (int64_t py = -6; py < c.layerHeight + 6; ++py) {
          for (int64_t firstX = -6; firstX < c.layerWidth + 6; firstX += kPlannedRun) {
            const int64_t count = std::min<int64_t>(kPlannedRun, c.layerWidth + 6 - firstX);
            PlannedRunSamples run;
            SamplePlannedRun<Pixel>(plan, k, firstX, py, count, run);
            for (int64_t i = 0; i < count; ++i) {
              ChannelSample expected{};
              SampleChannel<Pixel>(c.info, c.info.channel[k], firstX + i + 0.5, py + 0.5, expected);
              ASSERT_TRUE(SameKeptSums(run[i][k], expected, channel.component))
                  << "case " << n << ", channel " << k << ", at " << firstX + i << "," << py << ", "
                  << RoadName(road);
            }
          }
        }
      }
    }
  }
}

TEST(FastPathRandom, PlannedSamplesMatchThePlainSamplerToTheBit) {
  CompareRandomSamples<PF_Pixel>();
  CompareRandomSamples<PF_Pixel16>();
  CompareRandomSamples<PF_PixelFloat>();
  CompareRandomRunSamples<PF_Pixel>();
  CompareRandomRunSamples<PF_Pixel16>();
  CompareRandomRunSamples<PF_PixelFloat>();
}

// A row's map and readable area: mostly ordinary, sometimes a coefficient
// zero, tiny, huge, infinite or NaN, or the area empty.
AffineRow RandomAffineRow(Random& random) {
  auto coefficient = [&](double range) {
    switch (Whole(random, 0, 12)) {
      case 0:
        return 0.0;
      case 1:
        return Uniform(random, -1e-12, 1e-12);
      case 2:
        return Uniform(random, -1e12, 1e12);
      case 3:
        return Chance(random, 0.5) ? std::numeric_limits<double>::infinity()
                                   : -std::numeric_limits<double>::infinity();
      case 4:
        return std::numeric_limits<double>::quiet_NaN();
      default:
        return Uniform(random, -range, range);
    }
  };
  const double left = Whole(random, 0, 20), top = Whole(random, 0, 20);
  const double lastLeft = Chance(random, 0.05) ? left - 1 : left + Whole(random, 0, 60);
  const double lastTop = top + Whole(random, 0, 60);
  if (Chance(random, 0.2)) {
    // Whole-pixel coordinates, so that some land exactly on the area's last
    // column or row, whose right or lower neighbour lies outside it.
    return {Chance(random, 0.5) ? 1.0 : -1.0,
            static_cast<double>(Whole(random, -40, 80)),
            0.0,
            0.0,
            static_cast<double>(Whole(random, -20, 80)),
            Chance(random, 0.5) ? 0.5 : 0.0,
            left,
            lastLeft,
            top,
            lastTop};
  }
  return {coefficient(2.0),
          coefficient(80.0),
          coefficient(80.0),
          coefficient(2.0),
          coefficient(80.0),
          coefficient(80.0),
          left,
          lastLeft,
          top,
          lastTop};
}

// InsideColumns gives exactly the columns that pass the lanes' inside
// test, or none; and none only where few pass or a coefficient is not
// finite, so the lanes do skip the test where they can.
TEST(FastPathRandom, InsideSpanIsExactlyTheColumnsThatPassTheInsideTest) {
  Random random(3);
  for (int n = 0; n < 20000; ++n) {
    const AffineRow row = RandomAffineRow(random);
    const int64_t first = Whole(random, -100, 100);
    const int64_t end = first + Whole(random, 0, 120);
    const InsideSpan span = InsideColumns(row, first, end);
    int64_t passing = 0;
    for (int64_t x = first; x < end; ++x) {
      passing += FourTapsInside(row, x);
      if (span.first < span.end) {
        ASSERT_EQ(FourTapsInside(row, x), x >= span.first && x < span.end)
            << "case " << n << ", column " << x << ", span " << span.first << ".." << span.end;
      }
      if (x >= span.first && x < span.end) {
        // Both columns and both rows of the four taps lie in the area.
        const double X = PixelCentre(x);
        const double sx = SourceCoordinate(row.m00, X, row.m01Y, row.tx);
        const double sy = SourceCoordinate(row.m10, X, row.m11Y, row.ty);
        ASSERT_TRUE(std::floor(sx) >= row.left && std::floor(sx) + 1 <= row.lastLeft &&
                    std::floor(sy) >= row.top && std::floor(sy) + 1 <= row.lastTop)
            << "case " << n << ", column " << x << " at " << sx << ", " << sy;
      }
    }
    bool finite = true;
    for (double c : {row.m00, row.m01Y, row.tx, row.m10, row.m11Y, row.ty}) {
      finite = finite && std::isfinite(c);
    }
    if (finite && passing >= 3) {
      EXPECT_LT(span.first, span.end) << "case " << n << ": " << passing << " columns pass";
    }
  }
}

// A group of lanes reads its taps directly exactly when each of its columns
// passes the column test, on every road the processor has: a lane let in
// at the area's last column or row would read a neighbour outside it.
TEST(FastPathRandom, LanesInsideTestIsTheColumnTest) {
  Random random(5);
  const std::vector<const LaneBackend*> roads = LaneRoads();
  for (int n = 0; n < 20000; ++n) {
    const AffineRow row = RandomAffineRow(random);
    const int64_t first = Whole(random, -100, 100);
    for (const LaneBackend* road : roads) {
      bool allPass = true;
      for (int lane = 0; lane < road->lanes; ++lane) allPass &= FourTapsInside(row, first + lane);
      ASSERT_EQ(road->lanesInside(row, first), allPass) << "case " << n << ", " << RoadName(road);
    }
  }
}

// A sum the compositor may meet, rare ones often: alphas at and around the
// empty threshold, exactly 1 and just above, signed zeros, infinities, NaN,
// colours beyond 0..1.
double RandomSum(Random& random) {
  switch (Whole(random, 0, 11)) {
    case 0:
      return 0.0;
    case 1:
      return -0.0;
    case 2:
      return 1.0;
    case 3:
      return std::nextafter(1.0, 2.0);
    case 4:
      return kEmptyAlpha;
    case 5:
      return std::nextafter(kEmptyAlpha, 1.0);
    case 6:
      return std::numeric_limits<double>::quiet_NaN();
    case 7:
      return Chance(random, 0.5) ? std::numeric_limits<double>::infinity()
                                 : -std::numeric_limits<double>::infinity();
    default:
      return Uniform(random, -0.3, 1.3);
  }
}

// The compositor's lanes give each pixel of a run the scalar compositor's
// bits, at every vector width the processor has, for both blends, with and
// without a hue mix.
template <class Pixel>
void CompareLaneCompositor() {
  Random random(41 + sizeof(Pixel));
  const std::vector<const LaneBackend*> roads = LaneRoads();
  for (int n = 0; n < 400; ++n) {
    SplitInfo info;
    std::memset(&info, 0, sizeof info);
    BuildHueMix(Chance(random, 0.5) ? 0 : Degrees(Uniform(random, -400, 400)), info);
    info.negative = Chance(random, 0.5);
    PlannedRunSamples samples;
    RunSums sums;
    for (int64_t i = 0; i < kPlannedRun; ++i) {
      for (int k = 0; k < 3; ++k) {
        ChannelSample& s = samples[i][k];
        const bool opaque = Chance(random, 0.3);
        s = {RandomSum(random), RandomSum(random), RandomSum(random),
             opaque ? 1.0 : RandomSum(random)};
        sums.colour[k][0][i] = s.red;
        sums.colour[k][1][i] = s.green;
        sums.colour[k][2][i] = s.blue;
        sums.alpha[k][i] = s.alpha;
      }
    }
    const int64_t count = Whole(random, 1, int(kPlannedRun));
    for (const LaneBackend* road : roads) {
      Pixel out[kPlannedRun];
      road->Of<Pixel>().compositeRun(info, sums, count, out);
      for (int64_t i = 0; i < count; ++i) {
        Pixel expected;
        CompositePixel(info, samples[i], expected);
        ASSERT_TRUE(SameBits(out[i], expected))
            << "case " << n << ", pixel " << i << ", " << RoadName(road);
      }
    }
  }
}

TEST(FastPathRandom, LaneCompositorMatchesTheScalarCompositor) {
  CompareLaneCompositor<PF_Pixel>();
  CompareLaneCompositor<PF_Pixel16>();
  CompareLaneCompositor<PF_PixelFloat>();
}

template <class Pixel>
void CompareRandomRenders(host_runtime::Depth depth, RoadsTaken& roads) {
  Random random(20261216 + static_cast<int>(depth));
  host_runtime::Host host;
  host.settings.threads = 2;
  for (int n = 0; n < 150; ++n) {
    RandomCase<Pixel> c(random);
    const IterationPlan plan = MakeIterationPlan(c.info);
    for (const ChannelPlan& channel : plan.channel) {
      roads.routes.insert(channel.route);
      if (channel.route != ChannelRoute::kCopy) roads.components.insert(channel.component);
    }
    const bool onlyShifts = plan.wholeShifts && c.info.hueIdentity;
    roads.onlyShifts += onlyShifts;
    roads.ownSums += plan.ownSums && !onlyShifts;

    // Wide outputs too: rows are filled in runs of 64 pixels.
    const A_long width =
        Chance(random, 0.3) ? Whole(random, 60, 200) : Whole(random, 1, c.layerWidth + 12);
    host_runtime::World output(width, Whole(random, 1, c.layerHeight + 12), depth,
                               Chance(random, 0.5) ? 32 : 0, Chance(random, 0.3));
    {
      host_runtime::CallScope scope(host);
      PF_InData in = host.MakeInData();
      ASSERT_EQ(IteratePixels(&in, c.info, output.def()), PF_Err_NONE);
    }
    int mismatches = 0;
    for (A_long y = 0; y < output.height(); ++y) {
      for (A_long x = 0; x < output.width(); ++x) {
        const Pixel expected = plain::Render<Pixel>(c.info, x, y);
        if (!SameBits(output.At<Pixel>(x, y), expected) && ++mismatches <= 3) {
          ADD_FAILURE() << "case " << n << ", depth " << int(depth) << ", pixel " << x << "," << y;
        }
      }
    }
    ASSERT_EQ(mismatches, 0) << "case " << n;
  }
}

TEST(FastPathRandom, EveryDepthMatchesThePlainReferenceBitForBit) {
  RoadsTaken roads;
  CompareRandomRenders<PF_Pixel>(host_runtime::Depth::k8, roads);
  CompareRandomRenders<PF_Pixel16>(host_runtime::Depth::k16, roads);
  CompareRandomRenders<PF_PixelFloat>(host_runtime::Depth::k32, roads);
  EXPECT_EQ(roads.routes, (std::set<ChannelRoute>{ChannelRoute::kCopy, ChannelRoute::kWholeShift,
                                                  ChannelRoute::kAffine}));
  EXPECT_EQ(roads.components, (std::set<int>{kAllComponents, 0, 1, 2}));
  EXPECT_GE(roads.onlyShifts, 30) << "cases of whole shifts only";
  EXPECT_GE(roads.ownSums, 30) << "cases sampled into own sums";
}

using CallOrder = std::vector<std::pair<A_long, A_long>>;

// The orders in which a host might call the per-pixel function: the
// iterate's (rows from their first pixel), rows backwards, columns first,
// rows from their second pixel, and no order at all.
std::vector<CallOrder> CallOrders(A_long width, A_long height, Random& random) {
  std::vector<CallOrder> orders(5);
  for (A_long y = 0; y < height; ++y) {
    for (A_long x = 0; x < width; ++x) {
      orders[0].push_back({x, y});
      orders[1].push_back({width - 1 - x, y});
      orders[3].push_back({(x + 1) % width, y});
    }
  }
  for (A_long x = 0; x < width; ++x) {
    for (A_long y = 0; y < height; ++y) orders[2].push_back({x, y});
  }
  orders[4] = orders[0];
  std::shuffle(orders[4].begin(), orders[4].end(), random);
  return orders;
}

// A frame served by a fresh row server on every road in each order: every
// pixel the plain reference's bits.
template <class Pixel>
void ExpectServedInEveryOrder(IterationPlan& plan, const SplitInfo& info, A_long width,
                              A_long height, A_long stretch, TileShape tiles,
                              const std::vector<CallOrder>& orders, int n) {
  for (const LaneBackend* road : LaneRoads()) {
    TakeRoad(plan, road);
    int order = 0;
    for (const auto& calls : orders) {
      RowServer<Pixel> server{&plan, width, height, stretch, tiles, {}, {}};
      std::vector<Pixel> output(static_cast<size_t>(width) * height);
      for (const auto& [x, y] : calls) {
        RowServedFillFunc<Pixel>(&server, x, y, nullptr, &output[size_t(y) * width + x]);
      }
      for (A_long y = 0; y < height; ++y) {
        for (A_long x = 0; x < width; ++x) {
          ASSERT_TRUE(SameBits(output[size_t(y) * width + x], plain::Render<Pixel>(info, x, y)))
              << "case " << n << ", order " << order << ", tiles " << tiles.rows << "x"
              << tiles.columns << ", pixel " << x << "," << y << ", " << RoadName(road);
        }
      }
      ++order;
    }
  }
}

// The row server gives every pixel the plain reference's bits whatever the
// order of the calls: rows it fills at their first pixel, and pixels it
// computes one by one.
template <class Pixel>
void CompareCallOrders() {
  Random random(99 + sizeof(Pixel));
  for (int n = 0; n < 60; ++n) {
    RandomCase<Pixel> c(random);
    IterationPlan plan = MakeIterationPlan(c.info);
    // Wide outputs too: rows are filled in runs of 64 pixels.
    const A_long width =
        Chance(random, 0.3) ? Whole(random, 60, 200) : Whole(random, 1, c.layerWidth + 12);
    const A_long height = Whole(random, 1, c.layerHeight + 12);
    // Rows filled in stretches of any length too.
    const A_long stretch = Chance(random, 0.5) ? kRowStretch<Pixel> : Whole(random, 1, width + 2);
    const auto orders = CallOrders(width, height, random);
    ExpectServedInEveryOrder<Pixel>(plan, c.info, width, height, stretch, {1, width}, orders, n);
    if (testing::Test::HasFatalFailure()) return;
  }
}

TEST(FastPathRandom, RowServerMatchesThePlainReferenceInAnyCallOrder) {
  CompareCallOrders<PF_Pixel>();
  CompareCallOrders<PF_Pixel16>();
  CompareCallOrders<PF_PixelFloat>();
}

// A tile shape that cuts the output anywhere: rows beyond kTileRows too,
// columns of one pixel, a few, whole runs, and not a multiple of them.
TileShape RandomTiles(Random& random, A_long width) {
  const int64_t rows = Chance(random, 0.2) ? Whole(random, 2, kTileRows + 5) : Whole(random, 2, 5);
  const int64_t columns = Chance(random, 0.2)   ? 1
                          : Chance(random, 0.3) ? kPlannedRun * Whole(random, 1, 2)
                                                : Whole(random, 1, width + 2);
  return {rows, columns};
}

// The row filler's blocks, tile by tile, give every pixel the plain
// reference's bits: widths not a multiple of the tile, the last tile
// partial, one column and one row, on every road.
template <class Pixel>
void CompareTiles() {
  Random random(123 + sizeof(Pixel));
  for (int n = 0; n < 80; ++n) {
    RandomCase<Pixel> c(random);
    IterationPlan plan = MakeIterationPlan(c.info);
    const A_long width = Chance(random, 0.3)   ? Whole(random, 60, 200)
                         : Chance(random, 0.2) ? 1
                                               : Whole(random, 1, c.layerWidth + 12);
    const A_long firstX = Whole(random, -6, 6), y = Whole(random, -6, c.layerHeight);
    const TileShape tiles = Chance(random, 0.1) ? TileShape{1, width} : RandomTiles(random, width);
    for (const LaneBackend* road : LaneRoads()) {
      TakeRoad(plan, road);
      std::vector<Pixel> block(static_cast<size_t>(width * tiles.rows));
      FillPlannedTiles(plan, firstX + c.info.outputOrigin.x, y + c.info.outputOrigin.y, width,
                       tiles, block.data());
      for (int64_t r = 0; r < tiles.rows; ++r) {
        for (A_long x = 0; x < width; ++x) {
          ASSERT_TRUE(SameBits(block[size_t(r * width + x)],
                               plain::Render<Pixel>(c.info, firstX + x, A_long(y + r))))
              << "case " << n << ", tiles " << tiles.rows << "x" << tiles.columns << ", pixel " << x
              << "," << r << ", " << RoadName(road);
        }
      }
    }
  }
}

TEST(FastPathRandom, RowFillerTilesMatchThePlainReference) {
  CompareTiles<PF_Pixel>();
  CompareTiles<PF_Pixel16>();
  CompareTiles<PF_PixelFloat>();
}

// A row server that fills blocks of rows tile by tile gives every pixel the
// plain reference's bits in any call order, on frames whose height is not
// a multiple of the block, one pixel wide or one row high.
template <class Pixel>
void CompareTiledCallOrders() {
  Random random(77 + sizeof(Pixel));
  for (int n = 0; n < 40; ++n) {
    RandomCase<Pixel> c(random);
    IterationPlan plan = MakeIterationPlan(c.info);
    const A_long width = Chance(random, 0.2)   ? 1
                         : Chance(random, 0.3) ? Whole(random, 60, 150)
                                               : Whole(random, 1, c.layerWidth + 12);
    const A_long height = Chance(random, 0.2) ? 1 : Whole(random, 1, c.layerHeight + 12);
    const TileShape tiles = RandomTiles(random, width);
    const auto orders = CallOrders(width, height, random);
    ExpectServedInEveryOrder<Pixel>(plan, c.info, width, height, kRowStretch<Pixel>, tiles, orders,
                                    n);
    if (testing::Test::HasFatalFailure()) return;
  }
}

TEST(FastPathRandom, TiledRowServerMatchesThePlainReferenceInAnyCallOrder) {
  CompareTiledCallOrders<PF_Pixel>();
  CompareTiledCallOrders<PF_Pixel16>();
  CompareTiledCallOrders<PF_PixelFloat>();
}

// Threads that each walk bands of rows, as a host hands them out, bands
// that start and end inside blocks: every pixel the plain reference's.
template <class Pixel>
void CompareTiledBands() {
  Random random(88 + sizeof(Pixel));
  for (int n = 0; n < 12; ++n) {
    RandomCase<Pixel> c(random);
    const IterationPlan plan = MakeIterationPlan(c.info);
    const A_long width = Whole(random, 1, c.layerWidth + 70);
    const A_long height = Whole(random, 1, c.layerHeight + 30);
    const TileShape tiles = RandomTiles(random, width);
    const A_long bandRows = Whole(random, 1, 2 * int(tiles.rows) + 1);
    RowServer<Pixel> server{&plan, width, height, kRowStretch<Pixel>, tiles, {}, {}};
    std::vector<Pixel> output(static_cast<size_t>(width) * height);
    std::atomic<A_long> nextBand{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t) {
      threads.emplace_back([&] {
        for (A_long first = nextBand.fetch_add(bandRows); first < height;
             first = nextBand.fetch_add(bandRows)) {
          for (A_long y = first; y < std::min(height, first + bandRows); ++y) {
            for (A_long x = 0; x < width; ++x) {
              RowServedFillFunc<Pixel>(&server, x, y, nullptr, &output[size_t(y) * width + x]);
            }
          }
        }
      });
    }
    for (std::thread& thread : threads) thread.join();
    for (A_long y = 0; y < height; ++y) {
      for (A_long x = 0; x < width; ++x) {
        ASSERT_TRUE(SameBits(output[size_t(y) * width + x], plain::Render<Pixel>(c.info, x, y)))
            << "case " << n << ", bands of " << bandRows << ", tiles " << tiles.rows << "x"
            << tiles.columns << ", pixel " << x << "," << y;
      }
    }
  }
}

TEST(FastPathRandom, TiledRowServerMatchesThePlainReferenceOnThreadBands) {
  CompareTiledBands<PF_Pixel>();
  CompareTiledBands<PF_Pixel16>();
  CompareTiledBands<PF_PixelFloat>();
}

// Rows are filled ahead only for a thread that walks down its rows, and
// never into a row where another thread began its own: a host's bands
// are each filled once.
TEST(FastPathRandom, TiledRowServerFillsNoRowOfAnotherBand) {
  Random random(3);
  SplitControls controls;
  controls.scale = 110.0;
  controls.rotation = Degrees(5.0);
  TestWorld<PF_Pixel> source(40, 30);
  FillSource(source, random);
  SplitInfo info = BuildPlanAt(controls, source.def(), {0, 0, 40, 30}, 40, 30);
  const IterationPlan plan = MakeIterationPlan(info);
  RowServer<PF_Pixel> server{&plan, 40, 30, kRowStretch<PF_Pixel>, {8, 16}, {}, {}};
  const RowSlot<PF_Pixel>& slot = server.slots[0];
  auto walk = [&](A_long y) {
    for (A_long x = 0; x < 40; ++x) {
      PF_Pixel out{};
      RowServedFillFunc<PF_Pixel>(&server, x, y, nullptr, &out);
      ASSERT_TRUE(SameBits(out, plain::Render<PF_Pixel>(info, x, y))) << x << "," << y;
    }
  };
  walk(5);  // another band's first row
  EXPECT_EQ(slot.rows, 1) << "a row not walked into";
  walk(0);
  EXPECT_EQ(slot.rows, 1);
  walk(1);
  EXPECT_EQ(slot.top, 1);
  EXPECT_EQ(slot.rows, 4) << "rows 1 to 4, short of row 5";
  for (A_long y = 2; y < 5; ++y) walk(y);
  EXPECT_EQ(slot.top, 1) << "rows 2 to 4 from the block";
  walk(6);
  EXPECT_EQ(slot.rows, 1) << "a run begun after a gap";
  walk(7);
  EXPECT_EQ(slot.top, 7);
  EXPECT_EQ(slot.rows, 8);
  walk(24);
  walk(25);
  EXPECT_EQ(slot.top, 25);
  EXPECT_EQ(slot.rows, 5) << "the world's last rows";
}

// A row's later pixels come from the row filled at its first pixel: a
// pixel planted in the thread's row after the fill is what the host gets.
TEST(FastPathRandom, RowServerServesLaterPixelsFromTheFilledRow) {
  Random random(5);
  RandomCase<PF_Pixel> c(random);
  const IterationPlan plan = MakeIterationPlan(c.info);
  RowServer<PF_Pixel> server{&plan, 4, 3, kRowStretch<PF_Pixel>, {1, 4}, {}, {}};
  PF_Pixel first{}, last{};
  RowServedFillFunc<PF_Pixel>(&server, 0, 2, nullptr, &first);
  RowSlot<PF_Pixel>& slot = server.slots[0];  // the first thread's
  ASSERT_TRUE(slot.pixels);
  const PF_Pixel planted{7, 8, 9, 10};
  slot.pixels[3] = planted;
  RowServedFillFunc<PF_Pixel>(&server, 3, 2, nullptr, &last);
  EXPECT_TRUE(SameBits(last, planted));
  // Another row, not started at its first pixel, is computed directly.
  RowServedFillFunc<PF_Pixel>(&server, 3, 1, nullptr, &last);
  EXPECT_TRUE(SameBits(last, plain::Render<PF_Pixel>(c.info, 3, 1)));
}

// Every pixel of the output, called in the iterate's order from this thread,
// checked against the plain reference.
template <class Pixel>
void ExpectServedFrameIsPlain(RowServer<Pixel>& server, const SplitInfo& info, A_long height) {
  for (A_long y = 0; y < height; ++y) {
    for (A_long x = 0; x < server.width; ++x) {
      Pixel out{};
      RowServedFillFunc<Pixel>(&server, x, y, nullptr, &out);
      ASSERT_TRUE(SameBits(out, plain::Render<Pixel>(info, x, y))) << "pixel " << x << "," << y;
    }
  }
}

// The row server's fallbacks compute each pixel by itself, with the plain
// reference's bits: a thread that finds every slot held by other live
// threads, and a thread whose slot has no buffer (new gave none).
template <class Pixel>
void CompareFallbacks() {
  Random random(31 + sizeof(Pixel));
  for (int n = 0; n < 4; ++n) {
    RandomCase<Pixel> c(random);
    const IterationPlan plan = MakeIterationPlan(c.info);
    const A_long width = c.layerWidth + 4, height = c.layerHeight + 2;
    {
      RowServer<Pixel> server{&plan, width, height, kRowStretch<Pixel>, {1, width}, {}, {}};
      std::mutex mutex;
      std::condition_variable changed;
      int holding = 0;
      bool release = false;
      std::vector<std::thread> holders;
      for (int t = 0; t < kRowSlots; ++t) {
        holders.emplace_back([&] {
          Pixel out{};
          RowServedFillFunc<Pixel>(&server, 0, 0, nullptr, &out);  // claims a slot
          std::unique_lock<std::mutex> lock(mutex);
          ++holding;
          changed.notify_all();
          changed.wait(lock, [&] { return release; });
        });
      }
      {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return holding == kRowSlots; });
      }
      ExpectServedFrameIsPlain(server, c.info, height);
      for (const std::atomic<ThreadKey>& owner : server.owners) {
        EXPECT_NE(owner.load(), ThisThreadKey()) << "case " << n << ": a 65th slot";
      }
      {
        std::lock_guard<std::mutex> lock(mutex);
        release = true;
      }
      changed.notify_all();
      for (std::thread& holder : holders) holder.join();
      if (testing::Test::HasFailure()) return;
    }
    {
      RowServer<Pixel> server{&plan, width, height, kRowStretch<Pixel>, {1, width}, {}, {}};
      RowSlot<Pixel>& home = server.slots[0];
      server.owners[0].store(ThisThreadKey());  // claimed, and its buffer is null
      ExpectServedFrameIsPlain(server, c.info, height);
      EXPECT_FALSE(home.pixels);
      EXPECT_EQ(home.row.load(), RowSlot<Pixel>::kNoRow) << "case " << n;
      if (testing::Test::HasFailure()) return;
    }
  }
}

TEST(FastPathRandom, RowServerFallbacksMatchThePlainReference) {
  CompareFallbacks<PF_Pixel>();
  CompareFallbacks<PF_Pixel16>();
  CompareFallbacks<PF_PixelFloat>();
}

// A thread whose first and home slots belong to other threads, each of them
// keeping row 0 of pixels that are not the render's: it claims a slot past
// its home, serves the frame from it with the plain reference's bits, and
// never serves the other threads' pixels.
template <class Pixel>
void CompareTakenHomes() {
  Random random(47 + sizeof(Pixel));
  for (int n = 0; n < 3; ++n) {
    RandomCase<Pixel> c(random);
    const IterationPlan plan = MakeIterationPlan(c.info);
    const A_long width = c.layerWidth + 4, height = c.layerHeight + 2;
    RowServer<Pixel> server{&plan, width, height, kRowStretch<Pixel>, {1, width}, {}, {}};
    // Two live threads' keys: a thread's key may be given again once it ends.
    std::promise<void> done;
    std::shared_future<void> release = done.get_future().share();
    std::promise<ThreadKey> keys[2];
    std::vector<std::thread> holders;
    for (std::promise<ThreadKey>& key : keys) {
      holders.emplace_back([&key, release] {
        key.set_value(ThisThreadKey());
        release.wait();
      });
    }
    const ThreadKey others[2] = {keys[0].get_future().get(), keys[1].get_future().get()};
    done.set_value();
    for (std::thread& holder : holders) holder.join();
    const ThreadKey self = ThisThreadKey();
    const size_t home = HomeSlot(self);
    const size_t taken[2] = {0, home};
    for (int t = 0; t < 2; ++t) {
      RowSlot<Pixel>& slot = server.slots[taken[t]];
      server.owners[taken[t]].store(others[t]);
      slot.pixels.reset(new Pixel[size_t(width)]);
      std::fill_n(slot.pixels.get(), width, Pixel{1, 2, 3, 4});
      slot.first = 0;
      slot.count = width;
      slot.served = slot.pixels.get();
      slot.top = 0;
      slot.rows = 1;
      slot.row.store(0);
    }
    ExpectServedFrameIsPlain(server, c.info, height);
    // The first slot past the home, the first slot (taken) passed over.
    const size_t own = std::max<size_t>(1, (home + 1) % kRowSlots);
    EXPECT_EQ(server.owners[own].load(), self) << "case " << n;
    EXPECT_EQ(server.slots[own].row.load(), height - 1) << "case " << n;
    if (testing::Test::HasFailure()) return;
  }
}

TEST(FastPathRandom, RowServerServesAThreadWhoseHomeIsTakenFromItsOwnSlot) {
  CompareTakenHomes<PF_Pixel>();
  CompareTakenHomes<PF_Pixel16>();
  CompareTakenHomes<PF_PixelFloat>();
}

SplitControls GeneralControls() {
  SplitControls controls;
  controls.scale = 110.0;
  controls.rotation = Degrees(5.0);
  return controls;
}

// Settings as users set them (Scale and Rotation set, taps beyond the frame
// tiled) at real frame sizes, one width not a multiple of 16, through the
// host's threaded iterate: the lanes' directly read and located taps and
// their edges, as a render meets them. With `centred` the anchor is set at
// the frame's centre.
template <class Pixel>
void CompareRealSizeRender(A_long width, A_long height, host_runtime::Depth depth,
                           SplitControls controls = GeneralControls(), bool centred = true) {
  Random random(width + height);
  TestWorld<Pixel> source(width, height);
  FillSource(source, random);
  if (centred) {
    controls.anchorX = (width / 2) << 16;
    controls.anchorY = (height / 2) << 16;
  }
  SplitInfo info = BuildPlanAt(controls, source.def(), {0, 0, width, height}, width, height);
  host_runtime::Host host;
  host.settings.threads = 2;
  host_runtime::World output(width, height, depth);
  {
    host_runtime::CallScope scope(host);
    PF_InData in = host.MakeInData();
    ASSERT_EQ(IteratePixels(&in, info, output.def()), PF_Err_NONE);
  }
  int mismatches = 0;
  for (A_long y = 0; y < height; ++y) {
    for (A_long x = 0; x < width; ++x) {
      if (!SameBits(output.At<Pixel>(x, y), plain::Render<Pixel>(info, x, y)) &&
          ++mismatches <= 3) {
        ADD_FAILURE() << width << "x" << height << ", pixel " << x << "," << y;
      }
    }
  }
  EXPECT_EQ(mismatches, 0) << width << "x" << height << ", depth " << int(depth);
}

// Repeat and Mirror renders filled row by row on every road, at each
// depth: a small scale that reads many periods away, a large one about an
// off-centre anchor with uneven weights (one negative, so a channel is
// mirrored about it), a source world that holds a part of the layer off
// its origin, and a layer of one column. Each group of lanes with a tap
// beyond the readable area locates its taps on whole lanes.
template <class Pixel>
void CompareTiledRenders(A_long tiling) {
  Random random(5 + tiling + sizeof(Pixel));
  SplitControls far = GeneralControls();
  far.scale = 13.0;
  far.rotation = Degrees(-33.0);
  SplitControls near = GeneralControls();
  near.anchorX = 17 << 16;
  near.anchorY = (61 << 16) + 4321;
  near.scale = 240.0;
  near.rotation = Degrees(18.0);
  near.weights[0] = 150.0;
  near.weights[1] = -50.0;
  near.weights[2] = -100.0;
  struct Case {
    SplitControls controls;
    A_long layerWidth, layerHeight;
    PF_LRect sourceRect;
  };
  const Case cases[] = {{far, 203, 117, {0, 0, 203, 117}},
                        {near, 203, 117, {0, 0, 203, 117}},
                        {far, 203, 117, {31, -6, 150, 80}},
                        {near, 1, 117, {0, 0, 1, 117}}};
  for (const Case& c : cases) {
    SplitControls controls = c.controls;
    controls.tiling = tiling;
    TestWorld<Pixel> source(c.sourceRect.right - c.sourceRect.left,
                            c.sourceRect.bottom - c.sourceRect.top, 8);
    FillSource(source, random);
    const SplitInfo info =
        BuildPlanAt(controls, source.def(), c.sourceRect, c.layerWidth, c.layerHeight);
    IterationPlan plan = MakeIterationPlan(info);
    const A_long width = 211, height = 125;
    for (const LaneBackend* road : LaneRoads()) {
      TakeRoad(plan, road);
      const TileShape tiles = TileShapeOf(plan, sizeof(Pixel), width);
      RowServer<Pixel> server{&plan, width, height, kRowStretch<Pixel>, tiles, {}, {}};
      std::vector<Pixel> output(static_cast<size_t>(width) * height);
      int mismatches = 0;
      for (A_long y = 0; y < height; ++y) {
        for (A_long x = 0; x < width; ++x) {
          Pixel& out = output[size_t(y) * width + x];
          RowServedFillFunc<Pixel>(&server, x, y, nullptr, &out);
          if (!SameBits(out, plain::Render<Pixel>(info, x, y)) && ++mismatches <= 3) {
            ADD_FAILURE() << "tiling " << tiling << ", layer " << c.layerWidth << "x"
                          << c.layerHeight << ", scale " << controls.scale << ", pixel " << x << ","
                          << y << ", " << RoadName(road);
          }
        }
      }
      ASSERT_EQ(mismatches, 0) << RoadName(road);
    }
  }
}

TEST(FastPathRandom, RepeatAndMirrorRendersMatchThePlainReferenceOnEveryRoad) {
  for (A_long tiling : {kTilingRepeat, kTilingMirror}) {
    CompareTiledRenders<PF_Pixel>(tiling);
    CompareTiledRenders<PF_Pixel16>(tiling);
    CompareTiledRenders<PF_PixelFloat>(tiling);
  }
}

TEST(FastPathRandom, RealSizeGeneralRenderMatchesThePlainReference) {
  CompareRealSizeRender<PF_Pixel>(1920, 1080, host_runtime::Depth::k8);
  CompareRealSizeRender<PF_Pixel16>(1283, 721, host_runtime::Depth::k16);
  CompareRealSizeRender<PF_PixelFloat>(1283, 721, host_runtime::Depth::k32);
}

// The same with a Hue Shift, an off-centre anchor, every colour of every
// channel summed, shared maps and each blend and tiling mode: the lanes
// that sum three colours and the mixing compositor at real sizes.
TEST(FastPathRandom, RealSizeUsersSettingsMatchThePlainReference) {
  SplitControls hue = GeneralControls();
  hue.hueShift = Degrees(45.0);
  hue.blendMethod = kBlendNegativeAdd;
  SplitControls offCentre = hue;
  offCentre.anchorX = 301 << 16;
  offCentre.anchorY = (173 << 16) + 12345;
  offCentre.distance = 25.0;
  offCentre.direction = Degrees(45.0);
  offCentre.scale = 120.0;
  offCentre.rotation = Degrees(18.0);
  offCentre.weights[0] = 150.0;
  offCentre.weights[1] = -50.0;
  offCentre.weights[2] = -100.0;
  offCentre.tiling = kTilingRepeat;
  SplitControls shared = GeneralControls();
  shared.weights[1] = shared.weights[0];
  shared.tiling = kTilingSlide;
  SplitControls wholeHue;  // the defaults' whole shifts, through the hue mix
  wholeHue.hueShift = Degrees(-120.0);
  wholeHue.tiling = kTilingOff;
  const std::pair<SplitControls, bool> cases[] = {
      {hue, true}, {offCentre, false}, {shared, true}, {wholeHue, true}};
  for (const auto& [controls, centred] : cases) {
    CompareRealSizeRender<PF_Pixel>(1283, 721, host_runtime::Depth::k8, controls, centred);
    CompareRealSizeRender<PF_Pixel16>(1283, 721, host_runtime::Depth::k16, controls, centred);
    CompareRealSizeRender<PF_PixelFloat>(1283, 721, host_runtime::Depth::k32, controls, centred);
  }
}

}  // namespace
