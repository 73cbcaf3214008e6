// The three iterate suites: the per-pixel function runs for every pixel of
// the destination, bands of rows shared out over the host's kept threads.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <thread>

#include "host_runtime/thread_setting.h"
#include "host_state.h"
#include "worker_pool.h"

namespace host_runtime {
namespace {

template <class Pixel>
using PixelFunc = PF_Err (*)(void* refcon, A_long x, A_long y, Pixel* in, Pixel* out);

template <class Pixel>
Pixel* RowOf(const PF_EffectWorld* world, A_long y) {
  return reinterpret_cast<Pixel*>(reinterpret_cast<unsigned char*>(world->data) +
                                  static_cast<ptrdiff_t>(y) * world->rowbytes);
}

// Whether every pixel of `world`, read as `Pixel`, lies inside its memory,
// aligned, with rows that do not overlap. For a stand-in world (or a view of
// part of one) that is known exactly; for another, rowbytes must hold a row.
template <class Pixel>
bool HoldsPixels(const PF_EffectWorld& world) {
  if (world.width < 0 || world.height < 0) return false;
  if (world.width == 0 || world.height == 0) return true;
  if (!world.data) return false;
  if (reinterpret_cast<uintptr_t>(world.data) % alignof(Pixel) != 0 ||
      world.rowbytes % static_cast<A_long>(alignof(Pixel)) != 0)
    return false;
  const long long rowBytes = static_cast<long long>(world.width) * sizeof(Pixel);
  if (world.height > 1 && std::llabs(static_cast<long long>(world.rowbytes)) < rowBytes)
    return false;
  const World* owner = FindWorld(&world);
  if (!owner) return true;
  if (PixelBytes(owner->depth()) < static_cast<int>(sizeof(Pixel))) return false;
  const intptr_t storage = reinterpret_cast<intptr_t>(owner->Bytes().data());
  const long long first = reinterpret_cast<intptr_t>(world.data) - storage;
  const long long size = static_cast<long long>(owner->Bytes().size());
  for (const A_long y : {A_long{0}, world.height - 1}) {
    const long long start = first + static_cast<long long>(y) * world.rowbytes;
    if (start < 0 || start + rowBytes > size) return false;
  }
  return true;
}

// Rows per band handed to a thread: enough pixels to outweigh handing it
// out, and several bands per thread so that a thread slowed by other work
// on the machine is caught up by the others.
A_long BandRows(A_long rows, A_long width, int threads) {
  constexpr long long kBandsPerThread = 8;
  const long long fewestRows = kFewestThreadPixels / std::max<A_long>(width, 1) + 1;
  const long long even = rows / (kBandsPerThread * threads);
  return static_cast<A_long>(std::clamp<long long>(std::max(even, fewestRows), 1, rows));
}

// The threads of an iteration on this machine.
int ThreadCount(const Settings* settings, A_long rows, A_long width, double secondsPerPixel) {
  return IterationThreads(settings ? *settings : Settings{}, rows, width, secondsPerPixel,
                          CoresAvailable());
}

// The next band of one thread's run of bands, in a cache line of its own.
struct alignas(64) NextBand {
  std::atomic<long long> band{0};
};

// Runs band(first, end) over [top, bottom) in bands of bandRows rows on
// `threads` threads, the caller's among them; answers how many ran. Thread
// n first takes the bands of the n-th of `threads` even runs of bands, in
// order, then what is left of the runs after its own: the same rows, width
// and thread count give each thread the same rows every time, so that a
// host program's work on a frame's rows around a render (and the next
// frame's) finds them in the caches of the thread that renders them, and a
// thread slowed by other work on the machine is still caught up by the
// others.
template <class Band>
int RunBands(WorkerPool& pool, A_long top, A_long bottom, A_long bandRows, int threads,
             Band& band) {
  const long long bands = (static_cast<long long>(bottom) - top + bandRows - 1) / bandRows;
  auto runStart = [&](int run) { return bands * run / threads; };
  const std::unique_ptr<NextBand[]> next(new (std::nothrow) NextBand[static_cast<size_t>(threads)]);
  if (!next) {
    band(top, bottom);
    return 1;
  }
  for (int run = 0; run < threads; ++run) next[run].band = runStart(run);
  return pool.Run(threads, [&](int index) {
    for (int k = 0; k < threads; ++k) {
      const int run = (index + k) % threads;
      const long long end = runStart(run + 1);
      for (long long b = next[run].band.fetch_add(1); b < end; b = next[run].band.fetch_add(1)) {
        const long long first = top + b * bandRows;
        band(static_cast<A_long>(first),
             static_cast<A_long>(std::min<long long>(bottom, first + bandRows)));
      }
    }
  });
}

template <class Pixel>
PF_Err RunIteration(Host::State* state, const CommandContext* context, A_long progressBase,
                    A_long progressFinal, const PF_EffectWorld* src, const PF_Rect* area,
                    void* refcon, PixelFunc<Pixel> fn, const PF_EffectWorld* dst) {
  if (!dst || !fn || !HoldsPixels<Pixel>(*dst)) return PF_Err_BAD_CALLBACK_PARAM;
  PF_Rect rect = {0, 0, dst->width, dst->height};
  if (area) {
    rect.left = std::max(rect.left, area->left);
    rect.top = std::max(rect.top, area->top);
    rect.right = std::min(rect.right, area->right);
    rect.bottom = std::min(rect.bottom, area->bottom);
  }
  const bool empty = rect.right <= rect.left || rect.bottom <= rect.top;
  if (src && src != dst && !empty &&
      (!HoldsPixels<Pixel>(*src) || rect.right > src->width || rect.bottom > src->height))
    return PF_Err_BAD_CALLBACK_PARAM;  // the source must cover every pixel visited

  const Settings* settings = state ? &state->host.settings : nullptr;
  const bool reportsProgress = settings && settings->progress;
  std::mutex localProgressMutex;
  std::mutex& progressMutex = state ? state->progressMutex : localProgressMutex;
  const A_long rows = empty ? 0 : rect.bottom - rect.top;
  long long rowsReported = 0;
  auto report = [&](long long done) {  // with progressMutex held
    const long long span = static_cast<long long>(progressFinal) - progressBase;
    const long long current = rows ? progressBase + span * done / rows : progressFinal;
    settings->progress(static_cast<A_long>(current), progressFinal);
  };

  // Checked once per row; pixels run without any shared write.
  std::atomic<bool> stop{false};
  // Read once: the embedder may set the flag, not swap it, while this runs.
  const std::shared_ptr<const std::atomic<bool>> abortRequest =
      settings ? settings->abortRequest : nullptr;
  // A render's own hooks over the settings'; its abort check is asked only
  // on the thread that called the render.
  const RenderHooks* hooks = context ? context->hooks : nullptr;
  const std::function<bool()>* abortWanted =
      hooks && hooks->abortWanted ? &hooks->abortWanted : nullptr;
  const std::thread::id caller = context ? context->caller : std::thread::id();
  auto askAbort = [&] {
    return abortWanted && std::this_thread::get_id() == caller && (*abortWanted)();
  };
  const std::function<void(const PF_EffectWorld&, const PF_Rect&)>* rowsDone =
      hooks && hooks->rowsDone         ? &hooks->rowsDone
      : settings && settings->rowsDone ? &settings->rowsDone
                                       : nullptr;
  std::atomic<bool> aborted{false};
  std::mutex resultMutex;
  PF_Err firstErr = PF_Err_NONE;
  std::exception_ptr thrown;
  // The bands' time summed over the threads: the iteration's work.
  std::atomic<long long> workNanoseconds{0};
  auto band = [&](A_long firstRow, A_long endRow) {
    const auto bandStart = std::chrono::steady_clock::now();
    struct AddTime {
      std::atomic<long long>& total;
      std::chrono::steady_clock::time_point start;
      ~AddTime() {
        total += std::chrono::duration_cast<std::chrono::nanoseconds>(
                     std::chrono::steady_clock::now() - start)
                     .count();
      }
    } addTime{workNanoseconds, bandStart};
    try {
      for (A_long y = firstRow; y < endRow; ++y) {
        if (stop.load(std::memory_order_relaxed)) return;
        if ((abortRequest && abortRequest->load(std::memory_order_relaxed)) || askAbort()) {
          aborted = true;
          stop = true;
          return;
        }
        Pixel* out = RowOf<Pixel>(dst, y);
        Pixel* in = src ? RowOf<Pixel>(src, y) : out;
        for (A_long x = rect.left; x < rect.right; ++x) {
          const PF_Err err = fn(refcon, x, y, in + x, out + x);
          if (err != PF_Err_NONE) {
            std::lock_guard<std::mutex> lock(resultMutex);
            if (firstErr == PF_Err_NONE && !thrown) firstErr = err;
            stop = true;
            return;
          }
        }
        if (reportsProgress) {
          std::lock_guard<std::mutex> lock(progressMutex);
          report(++rowsReported);
        }
      }
      if (rowsDone) (*rowsDone)(*dst, PF_Rect{rect.left, firstRow, rect.right, endRow});
    } catch (...) {
      std::lock_guard<std::mutex> lock(resultMutex);
      if (firstErr == PF_Err_NONE && !thrown) thrown = std::current_exception();
      stop = true;
    }
  };

  if (reportsProgress) {
    std::lock_guard<std::mutex> lock(progressMutex);
    report(0);
  }
  // Also asked before any band, as the other threads may take every band.
  if (!empty && askAbort()) {
    aborted = true;
    stop = true;
  }
  if (!empty) {
    const A_long width = rect.right - rect.left;
    const int threads =
        ThreadCount(settings, rows, width, state ? state->secondsPerPixel.load() : 0.0);
    int ran = 1;
    if (threads == 1 && !rowsDone) {
      band(rect.top, rect.bottom);
    } else if (threads == 1) {
      // In bands on one thread too, so that the host program takes each
      // while its rows are in this thread's caches.
      const long long bandRows = BandRows(rows, width, 1);
      for (long long first = rect.top; first < rect.bottom && !stop.load(); first += bandRows) {
        band(static_cast<A_long>(first),
             static_cast<A_long>(std::min<long long>(rect.bottom, first + bandRows)));
      }
    } else if (state) {
      ran = RunBands(state->pool, rect.top, rect.bottom, BandRows(rows, width, threads), threads,
                     band);
    } else {
      WorkerPool pool;  // no host serves this thread: threads for this call alone
      RunBands(pool, rect.top, rect.bottom, BandRows(rows, width, threads), threads, band);
    }
    if (state) {
      int most = state->iterationThreads.load();
      while (most < ran && !state->iterationThreads.compare_exchange_weak(most, ran)) {
      }
    }
    if (state && !stop.load()) {
      state->secondsPerPixel.store(1e-9 * static_cast<double>(workNanoseconds.load()) /
                                   (static_cast<double>(rows) * width));
    }
  } else if (reportsProgress) {
    std::lock_guard<std::mutex> lock(progressMutex);
    report(rows);
  }
  if (thrown) std::rethrow_exception(thrown);
  if (firstErr == PF_Err_NONE && aborted.load()) return PF_Interrupt_CANCEL;
  return firstErr;
}

template <class Pixel>
PF_Err Iterate(PF_InData* in_data, A_long progress_base, A_long progress_final, PF_EffectWorld* src,
               const PF_Rect* area, void* refcon, PixelFunc<Pixel> fn, PF_EffectWorld* dst) {
  CommandContext* context = in_data ? FindContext(in_data->effect_ref) : nullptr;
  Host::State* state = context ? &context->state : CurrentState();
  CallRecord record = NewCall("iterate");
  if (state) {
    if (const CallFault* fault = NextFault(*state, record.call))
      return ApplyFault(*state, record, *fault);
  }
  try {
    record.returned = RunIteration<Pixel>(state, context, progress_base, progress_final, src, area,
                                          refcon, fn, dst);
  } catch (...) {
    record.returned = PF_Err_INTERNAL_STRUCT_DAMAGED;
    if (state) Record(*state, record);
    throw;
  }
  if (state) Record(*state, record);
  return record.returned;
}

}  // namespace

const PF_Iterate8Suite2 kIterate8Suite = {Iterate<PF_Pixel>};
const PF_iterate16Suite2 kIterate16Suite = {Iterate<PF_Pixel16>};
const PF_iterateFloatSuite1 kIterateFloatSuite = {Iterate<PF_PixelFloat>};

// The least work worth another thread: less is done sooner by the threads
// already at it than another wakes, warms its caches and joins them. At
// the defaults a 1920x1080 frame is about 6 ms of work.
constexpr double kFewestThreadSeconds = 1e-3;

int IterationThreads(const Settings& settings, A_long rows, A_long width, double secondsPerPixel,
                     int cores) {
  long long threads = settings.threads;
  if (threads <= 0) {
    const long long pixels = static_cast<long long>(rows) * width;
    long long worthwhile = pixels / kFewestThreadPixels;
    if (secondsPerPixel > 0.0) {
      // Bounded while a double, so that the conversion is defined.
      const double paying =
          std::min(static_cast<double>(pixels) * secondsPerPixel / kFewestThreadSeconds, 1e6);
      worthwhile = std::min(worthwhile, static_cast<long long>(paying));
    }
    threads = std::min<long long>(std::max(1, cores), worthwhile);
  }
  return static_cast<int>(std::clamp<long long>(threads, 1, std::max<A_long>(rows, 1)));
}

int Host::TakeIterationThreads() { return state_->iterationThreads.exchange(0); }

void Host::RunInBands(A_long rows, A_long width, const std::function<void(A_long, A_long)>& band) {
  if (rows <= 0) return;
  const int threads = ThreadCount(&settings, rows, width, state_->secondsPerPixel.load());
  if (threads == 1) {
    band(0, rows);
    return;
  }
  RunBands(state_->pool, 0, rows, BandRows(rows, width, threads), threads, band);
}

}  // namespace host_runtime
