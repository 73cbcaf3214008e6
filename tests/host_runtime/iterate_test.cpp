#include <gtest/gtest.h>

#if defined(__linux__)
#include <sched.h>
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "common/process_threads.h"
#include "host_runtime/host.h"
#include "host_runtime/thread_setting.h"
#include "iterate_suite_of.h"

namespace {

using host_runtime::CallScope;
using host_runtime::Depth;
using host_runtime::Host;
using host_runtime::World;

template <class Pixel>
using Iteration = IterateSuiteOf<Pixel>;

template <class Pixel>
using PixelFunc = PF_Err (*)(void*, A_long, A_long, Pixel*, Pixel*);

// Runs the host's iterate suite of the pixel's depth, as the module would.
template <class Pixel>
PF_Err IterateDefs(Host& host, PF_EffectWorld* src, const PF_Rect* area, void* refcon,
                   PixelFunc<Pixel> fn, PF_EffectWorld* dst, A_long base = 0, A_long final = 0) {
  CallScope scope(host);
  PF_InData in = host.MakeInData();
  const void* suite = nullptr;
  EXPECT_EQ(
      in.pica_basicP->AcquireSuite(Iteration<Pixel>::kName, Iteration<Pixel>::kVersion, &suite),
      kSPNoError);
  const PF_Err err = static_cast<const typename Iteration<Pixel>::Suite*>(suite)->iterate(
      &in, base, final, src, area, refcon, fn, dst);
  in.pica_basicP->ReleaseSuite(Iteration<Pixel>::kName, Iteration<Pixel>::kVersion);
  return err;
}

template <class Pixel>
PF_Err Iterate(Host& host, World* src, const PF_Rect* area, void* refcon, PixelFunc<Pixel> fn,
               World& dst, A_long base = 0, A_long final = 0) {
  return IterateDefs<Pixel>(host, src ? src->def() : nullptr, area, refcon, fn, dst.def(), base,
                            final);
}

struct VisitLog {
  VisitLog(const World* source, World& destination)
      : src(source), dst(destination), visits(size_t(dst.width()) * dst.height()) {}
  const World* src;
  World& dst;
  std::vector<std::atomic<int>> visits;
  std::atomic<int> wrong{0};
};

template <class Pixel>
PF_Err RecordVisit(void* refcon, A_long x, A_long y, Pixel* in, Pixel* out) {
  VisitLog& log = *static_cast<VisitLog*>(refcon);
  if (x < 0 || y < 0 || x >= log.dst.width() || y >= log.dst.height()) {
    ++log.wrong;
    return PF_Err_NONE;
  }
  Pixel* expectedOut = &log.dst.At<Pixel>(x, y);
  const Pixel* expectedIn = log.src ? &log.src->At<Pixel>(x, y) : expectedOut;
  if (out != expectedOut || in != expectedIn) ++log.wrong;
  ++log.visits[size_t(y) * log.dst.width() + x];
  return PF_Err_NONE;
}

template <class Pixel>
void VisitsEachPixelOnce() {
  constexpr Depth depth = Iteration<Pixel>::kDepth;
  const int component = host_runtime::PixelBytes(depth) / 4;
  struct Case {
    A_long padding;
    bool bottomUp;
    bool withSource;
    std::unique_ptr<PF_Rect> area;
  };
  std::vector<Case> cases;
  cases.push_back({0, false, true, nullptr});
  cases.push_back({4 * component, true, true, nullptr});
  cases.push_back({2 * component, true, false, nullptr});
  cases.push_back({0, true, true, std::make_unique<PF_Rect>(PF_Rect{-3, 2, 5, 100})});
  cases.push_back({component, false, false, std::make_unique<PF_Rect>(PF_Rect{4, 1, 4, 9})});
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << int(depth) << " bits, padding " << c.padding
                 << (c.bottomUp ? ", bottom up" : "") << (c.withSource ? ", source" : "")
                 << (c.area ? ", area" : ""));
    Host host;
    host.settings.threads = 3;
    const A_long width = 11, height = 9;
    World dst(width, height, depth, c.padding, c.bottomUp);
    World src(width, height, depth, c.padding ? 0 : 2 * component, !c.bottomUp);
    VisitLog log(c.withSource ? &src : nullptr, dst);
    ASSERT_EQ(Iterate<Pixel>(host, c.withSource ? &src : nullptr, c.area.get(), &log,
                             RecordVisit<Pixel>, dst),
              PF_Err_NONE);
    EXPECT_EQ(log.wrong, 0);
    const PF_Rect r =
        c.area ? PF_Rect{std::max(0, c.area->left), std::max(0, c.area->top),
                         std::min(width, c.area->right), std::min(height, c.area->bottom)}
               : PF_Rect{0, 0, width, height};
    for (A_long y = 0; y < height; ++y)
      for (A_long x = 0; x < width; ++x) {
        const bool inside = x >= r.left && x < r.right && y >= r.top && y < r.bottom;
        ASSERT_EQ(log.visits[size_t(y) * width + x], inside ? 1 : 0) << x << "," << y;
      }
  }
}

TEST(Iterate, VisitsEachPixelOnceWithItsOwnAddresses) {
  VisitsEachPixelOnce<PF_Pixel>();
  VisitsEachPixelOnce<PF_Pixel16>();
  VisitsEachPixelOnce<PF_PixelFloat>();
}

template <class Pixel>
PF_Err Pattern(void*, A_long x, A_long y, Pixel* in, Pixel* out) {
  using Component = decltype(out->red);
  out->alpha = Component((x * 7 + y * 3) % 200);
  out->red = Component(in->green + Component(x % 5));
  out->green = Component(y % 11);
  out->blue = Component((x ^ y) % 13);
  return PF_Err_NONE;
}

template <class Pixel>
void SameBitsOnAnyThreadCount() {
  constexpr Depth depth = Iteration<Pixel>::kDepth;
  World source(61, 47, depth);
  source.Fill({1, 2, 3, 4});
  World single(61, 47, depth);
  Host host;
  host.settings.threads = 1;
  ASSERT_EQ(Iterate<Pixel>(host, &source, nullptr, nullptr, Pattern<Pixel>, single), PF_Err_NONE);
  for (const int threads : {0, 2, 7, 100}) {
    SCOPED_TRACE(threads);
    host.settings.threads = threads;
    World many(61, 47, depth, 4 * host_runtime::PixelBytes(depth), true);
    ASSERT_EQ(Iterate<Pixel>(host, &source, nullptr, nullptr, Pattern<Pixel>, many), PF_Err_NONE);
    EXPECT_TRUE(many.SamePixels(single));
  }
}

TEST(Iterate, GivesTheSameBitsOnAnyThreadCount) {
  SameBitsOnAnyThreadCount<PF_Pixel>();
  SameBitsOnAnyThreadCount<PF_Pixel16>();
  SameBitsOnAnyThreadCount<PF_PixelFloat>();
}

struct BandLog {
  explicit BandLog(A_long width, A_long height)
      : visits(size_t(width) * height), rowThread(size_t(height)) {}
  A_long width = 0;
  std::vector<std::atomic<int>> visits;
  std::vector<std::atomic<std::thread::id>> rowThread;  // who ran each row
  std::atomic<int> splitRows{0};
};

PF_Err RecordBand(void* refcon, A_long x, A_long y, PF_Pixel*, PF_Pixel*) {
  BandLog& log = *static_cast<BandLog*>(refcon);
  ++log.visits[size_t(y) * log.width + x];
  const std::thread::id self = std::this_thread::get_id();
  std::thread::id none;
  if (!log.rowThread[y].compare_exchange_strong(none, self) && none != self) ++log.splitRows;
  return PF_Err_NONE;
}

// Worlds large enough to be cut into several bands of rows: each row is run
// whole by one thread, each pixel once, and progress still counts every row.
TEST(Iterate, SharesBandsOfWholeRowsAmongThreads) {
  for (const int threads : {2, 3, 8}) {
    SCOPED_TRACE(threads);
    Host host;
    host.settings.threads = threads;
    std::vector<A_long> progress;
    host.settings.progress = [&](A_long current, A_long) { progress.push_back(current); };
    const A_long width = 300, height = 997;
    World world(width, height, Depth::k8);
    BandLog log(width, height);
    log.width = width;
    ASSERT_EQ(Iterate<PF_Pixel>(host, nullptr, nullptr, &log, RecordBand, world, 0, height),
              PF_Err_NONE);
    for (const std::atomic<int>& v : log.visits) ASSERT_EQ(v, 1);
    EXPECT_EQ(log.splitRows, 0);
    ASSERT_EQ(progress.size(), size_t(height) + 1);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_EQ(progress.back(), height);
  }
}

// The thread count follows the work: what the host is asked for, else one
// per core but none for less than 32768 pixels or, once a pixel's cost is
// known, less than a millisecond of work.
TEST(Iterate, ThreadCountFollowsTheWork) {
  struct Case {
    int asked;
    A_long rows, width;
    double secondsPerPixel;
    int expected;
  };
  const Case cases[] = {
      {3, 1080, 1920, 0.0, 3},    // asked
      {300, 10, 1920, 0.0, 10},   // no more threads than rows
      {0, 64, 64, 0.0, 1},        // 4096 pixels
      {0, 1080, 1920, 0.0, 15},   // cost unknown: every core
      {0, 1080, 1920, 3e-9, 6},   // the defaults' whole shifts: 6 ms of work
      {0, 1080, 1920, 2e-8, 15},  // a turned setting: 41 ms
      {0, 2160, 3840, 3e-9, 15},  // the defaults at 4K: 25 ms
      {0, 1080, 1920, 1e-12, 1},  // next to nothing
      {0, 1080, 1920, -1.0, 15},  // no cost known
      {0, 1080, 1920, std::numeric_limits<double>::quiet_NaN(), 15},
      {0, 1080, 1920, std::numeric_limits<double>::infinity(), 15},
  };
  for (const Case& c : cases) {
    host_runtime::Settings settings;
    settings.threads = c.asked;
    EXPECT_EQ(host_runtime::IterationThreads(settings, c.rows, c.width, c.secondsPerPixel, 15),
              c.expected)
        << c.asked << " asked, " << c.rows << "x" << c.width << ", " << c.secondsPerPixel;
  }
}

#if defined(__linux__)
// Left to the host, an iteration counts the cores this process may run on,
// not the machine's: under taskset or a container's cpuset more threads
// would only take turns on the same cores.
TEST(Iterate, LeftToTheHostRunsOnTheCoresThisProcessMayRunOn) {
  cpu_set_t saved;
  CPU_ZERO(&saved);
  ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
  int one = 0;
  while (!CPU_ISSET(one, &saved)) ++one;
  cpu_set_t single;
  CPU_ZERO(&single);
  CPU_SET(one, &single);
  struct Restore {
    cpu_set_t& set;
    ~Restore() { sched_setaffinity(0, sizeof set, &set); }
  } restore{saved};
  ASSERT_EQ(sched_setaffinity(0, sizeof single, &single), 0);
  EXPECT_EQ(host_runtime::CoresAvailable(), 1);
  Host host;
  World world(600, 600, Depth::k8);  // worth 10 threads where there are cores for them
  BandLog log(600, 600);
  log.width = 600;
  ASSERT_EQ(Iterate<PF_Pixel>(host, nullptr, nullptr, &log, RecordBand, world), PF_Err_NONE);
  EXPECT_EQ(host.TakeIterationThreads(), 1);
}
#endif

// A host program's own row work around a render takes the iteration's
// bands and threads: every row once, the threads for a frame an iteration
// would share out, the iteration's own kept threads (none more),
// and the calling thread alone where an iteration would use it alone.
TEST(Iterate, RunsAHostProgramsRowsInTheIterationsBands) {
  StartRuntimeHelperThreads();
  const int before = SteadyThreadsOfThisProcess();
  Host host;
  host.settings.threads = 4;
  const A_long width = 300, height = 997;
  std::vector<std::atomic<int>> visits(height);
  std::mutex mutex;
  std::vector<std::thread::id> threads;
  host.RunInBands(height, width, [&](A_long first, A_long end) {
    for (A_long y = first; y < end; ++y) ++visits[y];
    std::lock_guard<std::mutex> lock(mutex);
    if (std::find(threads.begin(), threads.end(), std::this_thread::get_id()) == threads.end()) {
      threads.push_back(std::this_thread::get_id());
    }
  });
  for (const std::atomic<int>& v : visits) ASSERT_EQ(v, 1);
  // (How many of them took a band depends on how soon they woke.)
  EXPECT_LE(threads.size(), 4u);
  EXPECT_EQ(ThreadsOfThisProcessOnceAt(before + 3), before + 3)
      << "the iteration's threads, started";
  World world(width, height, Depth::k8);
  BandLog log(width, height);
  log.width = width;
  ASSERT_EQ(Iterate<PF_Pixel>(host, nullptr, nullptr, &log, RecordBand, world), PF_Err_NONE);
  EXPECT_EQ(ThreadsOfThisProcessOnceAt(before + 3), before + 3)
      << "the iteration started threads of its own";

  host.settings.threads = 0;  // left to the host: 4096 pixels are not worth a thread
  std::vector<std::thread::id> smallThreads;
  int calls = 0;
  host.RunInBands(64, 64, [&](A_long first, A_long end) {
    EXPECT_EQ(first, 0);
    EXPECT_EQ(end, 64);
    ++calls;
    smallThreads.push_back(std::this_thread::get_id());
  });
  EXPECT_EQ(calls, 1);
  ASSERT_EQ(smallThreads.size(), 1u);
  EXPECT_EQ(smallThreads[0], std::this_thread::get_id());
  host.RunInBands(0, 64, [&](A_long, A_long) { ADD_FAILURE() << "a band of no rows"; });
}

// Where each thread started: the rows of its first band, once every thread
// has come (a while at most), so that none takes another's rows first.
struct FirstRows {
  explicit FirstRows(int count) : threads(count) {}
  const int threads;
  std::mutex mutex;
  std::condition_variable met;
  std::vector<std::pair<std::thread::id, A_long>> firsts;

  void Start(A_long row) {
    std::unique_lock<std::mutex> lock(mutex);
    const std::thread::id self = std::this_thread::get_id();
    for (const auto& first : firsts) {
      if (first.first == self) return;
    }
    firsts.emplace_back(self, row);
    met.notify_all();
    met.wait_for(lock, std::chrono::seconds(5), [&] { return int(firsts.size()) >= threads; });
  }
  std::vector<A_long> Rows() {
    std::vector<A_long> rows;
    for (const auto& first : firsts) rows.push_back(first.second);
    std::sort(rows.begin(), rows.end());
    return rows;
  }
  A_long RowOf(std::thread::id thread) {
    for (const auto& first : firsts) {
      if (first.first == thread) return first.second;
    }
    return -1;
  }
};

PF_Err StartRow(void* refcon, A_long x, A_long y, PF_Pixel*, PF_Pixel*) {
  if (x == 0) static_cast<FirstRows*>(refcon)->Start(y);
  return PF_Err_NONE;
}

// Each thread starts on a run of bands of its own, and the same thread on
// the same run for the host program's rows and for the iteration that
// follows, frame after frame: the rows it converts are the rows it renders.
TEST(Iterate, EachThreadKeepsItsOwnRunOfBands) {
  struct Case {
    int threads;
    A_long width, height;
    std::vector<A_long> runStarts;  // the first row of each thread's run
  };
  const Case cases[] = {
      // 110-row bands (32768 pixels and a row), ten of them: runs of 2, 3, 2, 3.
      {4, 300, 997, {0, 220, 550, 770}},
      {3, 300, 997, {0, 330, 660}},  // runs of 3, 3, 4
      // 67-row bands (an eighth of a thread's share), 17 of them: runs of 8, 9.
      {2, 1920, 1080, {0, 536}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.threads << " threads, " << c.width << "x" << c.height);
    Host host;
    host.settings.threads = c.threads;
    World world(c.width, c.height, Depth::k8);
    FirstRows firstFrame(c.threads);
    for (int frame = 0; frame < 3; ++frame) {
      SCOPED_TRACE(frame);
      FirstRows converted(c.threads);
      host.RunInBands(c.height, c.width, [&](A_long first, A_long) { converted.Start(first); });
      EXPECT_EQ(converted.Rows(), c.runStarts);
      FirstRows rendered(c.threads);
      ASSERT_EQ(Iterate<PF_Pixel>(host, nullptr, nullptr, &rendered, StartRow, world), PF_Err_NONE);
      EXPECT_EQ(rendered.Rows(), c.runStarts);
      for (const auto& first : converted.firsts) {
        EXPECT_EQ(rendered.RowOf(first.first), first.second) << "a thread changed runs";
        if (frame > 0) {
          EXPECT_EQ(firstFrame.RowOf(first.first), first.second) << "a thread changed runs";
        }
      }
      if (frame == 0) {
        for (const auto& first : converted.firsts) firstFrame.firsts.push_back(first);
      }
    }
  }
}

struct MeetLog {
  std::mutex mutex;
  std::condition_variable met;
  std::vector<std::thread::id> threads;
};

// The first pixel of each thread waits (a while at most) until two threads
// have come.
PF_Err WaitForASecondThread(void* refcon, A_long, A_long, PF_Pixel*, PF_Pixel*) {
  MeetLog& log = *static_cast<MeetLog*>(refcon);
  std::unique_lock<std::mutex> lock(log.mutex);
  const std::thread::id self = std::this_thread::get_id();
  if (std::find(log.threads.begin(), log.threads.end(), self) != log.threads.end()) {
    return PF_Err_NONE;
  }
  log.threads.push_back(self);
  log.met.notify_all();
  log.met.wait_for(lock, std::chrono::seconds(5), [&] { return log.threads.size() >= 2; });
  return PF_Err_NONE;
}

// The kept threads take the next iteration's bands whether it comes at once
// or after they have gone to sleep.
TEST(Iterate, KeptThreadsJoinTheNextIterationAwakeOrAsleep) {
  Host host;
  host.settings.threads = 2;
  World world(300, 997, Depth::k8);
  MeetLog first;
  ASSERT_EQ(Iterate<PF_Pixel>(host, nullptr, nullptr, &first, WaitForASecondThread, world),
            PF_Err_NONE);
  for (const int pauseMilliseconds : {0, 0, 50, 50}) {
    SCOPED_TRACE(pauseMilliseconds);
    std::this_thread::sleep_for(std::chrono::milliseconds(pauseMilliseconds));
    MeetLog log;
    ASSERT_EQ(Iterate<PF_Pixel>(host, nullptr, nullptr, &log, WaitForASecondThread, world),
              PF_Err_NONE);
    EXPECT_EQ(log.threads.size(), 2u);
  }
}

// A host's iteration threads are started once, kept for later iterations,
// and joined when the host goes, so a host inside a library that is then
// unloaded leaves nothing running. Left to the host, a small area is done on
// the calling thread alone.
TEST(Iterate, KeepsItsThreadsUntilTheHostGoes) {
  StartRuntimeHelperThreads();
  const int before = SteadyThreadsOfThisProcess();
  ASSERT_GT(before, 0);
  {
    Host host;
    World small(64, 64, Depth::k8);
    BandLog smallLog(64, 64);
    smallLog.width = 64;
    ASSERT_EQ(Iterate<PF_Pixel>(host, nullptr, nullptr, &smallLog, RecordBand, small), PF_Err_NONE);
    EXPECT_EQ(ThreadsOfThisProcessOnceAt(before), before) << "threads started for 4096 pixels";

    host.settings.threads = 4;
    const A_long width = 300, height = 997;
    World world(width, height, Depth::k8);
    for (int round = 0; round < 3; ++round) {
      BandLog log(width, height);
      log.width = width;
      ASSERT_EQ(Iterate<PF_Pixel>(host, nullptr, nullptr, &log, RecordBand, world), PF_Err_NONE);
      for (const std::atomic<int>& v : log.visits) ASSERT_EQ(v, 1);
      EXPECT_EQ(ThreadsOfThisProcessOnceAt(before + 3), before + 3) << "round " << round;
    }
  }
  EXPECT_EQ(ThreadsOfThisProcessOnceAt(before), before);
}

struct StopLog {
  A_long failX = 0, failY = 0;
  std::atomic<int> calls{0};
};

PF_Err FailAtOnePixel(void* refcon, A_long x, A_long y, PF_Pixel*, PF_Pixel*) {
  StopLog& log = *static_cast<StopLog*>(refcon);
  ++log.calls;
  return x == log.failX && y == log.failY ? 77 : PF_Err_NONE;
}

PF_Err FailEveryRowWithItsNumber(void* refcon, A_long, A_long y, PF_Pixel*, PF_Pixel*) {
  ++static_cast<StopLog*>(refcon)->calls;
  return 1000 + y;
}

TEST(Iterate, StopsAtTheFirstNonZeroCodeAndReturnsIt) {
  Host host;
  World world(20, 500, Depth::k8);
  {
    host.settings.threads = 1;
    StopLog log;
    log.failX = 3;
    log.failY = 5;
    EXPECT_EQ(Iterate<PF_Pixel>(host, nullptr, nullptr, &log, FailAtOnePixel, world), 77);
    EXPECT_EQ(log.calls, 5 * 20 + 4) << "nothing after the failing pixel";
  }
  {
    host.settings.threads = 4;
    StopLog log;
    const PF_Err err =
        Iterate<PF_Pixel>(host, nullptr, nullptr, &log, FailEveryRowWithItsNumber, world);
    EXPECT_GE(err, 1000);
    EXPECT_LT(err, 1000 + 4) << "one row per thread at most";
    EXPECT_LE(log.calls, 4) << "each thread stops at its first failure";
  }
}

// Each band of rows goes to the host program on the thread that ran it, as
// soon as every pixel of it is done: every row of the area once, with the
// area's columns; a band with a failing pixel is not handed over.
TEST(Iterate, HandsEachFinishedBandOverOnTheThreadThatRanIt) {
  struct Band {
    PF_Rect done;
    bool rightWorld, ranHere, complete;
  };
  const A_long width = 300, height = 997;
  const PF_Rect area = {5, 3, 290, 990};
  for (const int threads : {1, 4}) {
    for (const bool failing : {false, true}) {
      SCOPED_TRACE(testing::Message() << threads << " threads" << (failing ? ", failing" : ""));
      Host host;
      host.settings.threads = threads;
      World world(width, height, Depth::k8);
      BandLog log(width, height);
      log.width = width;
      std::mutex mutex;
      std::vector<Band> bands;
      host.settings.rowsDone = [&](const PF_EffectWorld& destination, const PF_Rect& done) {
        Band band{done, &destination == world.def(), true, true};
        for (A_long y = done.top; y < done.bottom; ++y) {
          if (log.rowThread[y].load() != std::this_thread::get_id()) band.ranHere = false;
          for (A_long x = area.left; x < area.right; ++x) {
            if (log.visits[size_t(y) * width + x] != 1) band.complete = false;
          }
        }
        std::lock_guard<std::mutex> lock(mutex);
        bands.push_back(band);
      };
      StopLog stop;
      stop.failX = 100;
      stop.failY = 700;
      const PF_Err err = failing
                             ? Iterate<PF_Pixel>(host, nullptr, &area, &stop, FailAtOnePixel, world)
                             : Iterate<PF_Pixel>(host, nullptr, &area, &log, RecordBand, world);
      ASSERT_EQ(err, failing ? 77 : PF_Err_NONE);
      std::vector<int> handed(size_t(height), 0);
      for (const Band& band : bands) {
        EXPECT_TRUE(band.rightWorld);
        EXPECT_EQ(band.done.left, area.left);
        EXPECT_EQ(band.done.right, area.right);
        ASSERT_LE(area.top, band.done.top);
        ASSERT_LT(band.done.top, band.done.bottom);
        ASSERT_LE(band.done.bottom, area.bottom);
        if (failing) {
          EXPECT_FALSE(band.done.top <= stop.failY && stop.failY < band.done.bottom)
              << "the failing row's band was handed over";
          continue;
        }
        EXPECT_TRUE(band.ranHere) << "rows " << band.done.top << " to " << band.done.bottom;
        EXPECT_TRUE(band.complete) << "rows " << band.done.top << " to " << band.done.bottom;
        for (A_long y = band.done.top; y < band.done.bottom; ++y) ++handed[y];
      }
      if (failing) {
        if (threads == 1) {
          // In order on one thread: every band above the failing row, none after.
          A_long end = area.top;
          for (const Band& band : bands) {
            EXPECT_EQ(band.done.top, end);
            end = band.done.bottom;
          }
          EXPECT_LE(end, stop.failY);
          EXPECT_GT(end, area.top) << "the bands before the failure";
        }
        continue;
      }
      for (A_long y = 0; y < height; ++y) {
        ASSERT_EQ(handed[y], y >= area.top && y < area.bottom ? 1 : 0) << "row " << y;
      }
    }
  }
}

PF_Err Nothing(void*, A_long, A_long, PF_Pixel16*, PF_Pixel16*) { return PF_Err_NONE; }

TEST(Iterate, ReportsProgressFromBaseToFinalOneCallAtATime) {
  struct Progress {
    std::mutex mutex;
    std::vector<std::pair<A_long, A_long>> reports;
    std::atomic<int> inside{0};
    std::atomic<bool> overlapped{false};
  } progress;
  Host host;
  host.settings.threads = 4;
  host.settings.progress = [&](A_long current, A_long total) {
    if (progress.inside.fetch_add(1) != 0) progress.overlapped = true;
    {
      std::lock_guard<std::mutex> lock(progress.mutex);
      progress.reports.emplace_back(current, total);
    }
    progress.inside.fetch_sub(1);
  };
  World world(3, 7, Depth::k16);
  const PF_Rect area = {0, 0, 3, 7};
  ASSERT_EQ(Iterate<PF_Pixel16>(host, nullptr, &area, nullptr, Nothing, world, 10, 110),
            PF_Err_NONE);
  EXPECT_FALSE(progress.overlapped);
  ASSERT_EQ(progress.reports.size(), 8u) << "once at the start, then once per row";
  EXPECT_EQ(progress.reports.front().first, 10);
  EXPECT_EQ(progress.reports.back().first, 110);
  for (size_t i = 0; i < progress.reports.size(); ++i) {
    EXPECT_EQ(progress.reports[i].second, 110);
    if (i > 0) {
      EXPECT_LE(progress.reports[i - 1].first, progress.reports[i].first);
    }
  }
}

template <class Pixel>
PF_Err CountCall(void* refcon, A_long, A_long, Pixel*, Pixel*) {
  ++*static_cast<std::atomic<int>*>(refcon);
  return PF_Err_NONE;
}

TEST(Iterate, RefusesWorldsTooSmallForItsPixelsAndAnswersFaults) {
  Host host;
  std::atomic<int> calls{0};
  World narrow(4, 3, Depth::k8);
  EXPECT_EQ(Iterate<PF_Pixel16>(host, nullptr, nullptr, &calls, CountCall<PF_Pixel16>, narrow),
            PF_Err_BAD_CALLBACK_PARAM);
  World wide(4, 3, Depth::k16);
  World smallSource(2, 3, Depth::k16);
  EXPECT_EQ(Iterate<PF_Pixel16>(host, &smallSource, nullptr, &calls, CountCall<PF_Pixel16>, wide),
            PF_Err_BAD_CALLBACK_PARAM);
  EXPECT_EQ(calls, 0);
  // A narrower pixel on a deeper world stays inside it.
  EXPECT_EQ(Iterate<PF_Pixel>(host, nullptr, nullptr, &calls, CountCall<PF_Pixel>, wide),
            PF_Err_NONE);
  EXPECT_EQ(calls, 12);

  // A view of part of a stand-in world is iterated; one reaching past it is not.
  PF_LayerDef view = *wide.def();
  view.data = reinterpret_cast<PF_Pixel*>(&wide.At<PF_Pixel16>(1, 1));
  view.width = 3;
  view.height = 2;
  calls = 0;
  EXPECT_EQ(IterateDefs<PF_Pixel16>(host, nullptr, nullptr, &calls, CountCall<PF_Pixel16>, &view),
            PF_Err_NONE);
  EXPECT_EQ(calls, 6);
  view.height = 3;
  EXPECT_EQ(IterateDefs<PF_Pixel16>(host, nullptr, nullptr, &calls, CountCall<PF_Pixel16>, &view),
            PF_Err_BAD_CALLBACK_PARAM);
  view.height = 2;
  view.rowbytes = 4;  // rows overlapping each other
  EXPECT_EQ(IterateDefs<PF_Pixel16>(host, nullptr, nullptr, &calls, CountCall<PF_Pixel16>, &view),
            PF_Err_BAD_CALLBACK_PARAM);
  EXPECT_EQ(calls, 6);

  host_runtime::CallFault fault;
  fault.call = "iterate";
  fault.nth = 2;
  fault.code = 99;
  host.faults.calls.push_back(fault);
  host.ClearLog();
  World world(5, 5, Depth::k32);
  calls = 0;
  EXPECT_EQ(Iterate<PF_PixelFloat>(host, nullptr, nullptr, &calls, CountCall<PF_PixelFloat>, world),
            PF_Err_NONE);
  EXPECT_EQ(Iterate<PF_PixelFloat>(host, nullptr, nullptr, &calls, CountCall<PF_PixelFloat>, world),
            99);
  EXPECT_EQ(calls, 25);
  const std::vector<host_runtime::CallRecord> records = host.Calls();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[1].call, "iterate");
  EXPECT_EQ(records[1].returned, 99);
}

}  // namespace
