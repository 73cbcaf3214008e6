// The per-pixel function IteratePixels hands the host. The host calls it
// one pixel at a time, but hands each row to one thread from its first pixel
// to its last: so at a row's first pixel the thread fills a stretch of the
// row into a buffer of its own, serves the next pixels from it, and fills the
// next stretch at the pixel after it. A stretch, not the whole row, so that
// the buffer stays in the first-level cache. Where the plan's taps read
// more of the source along a row than that cache keeps, a thread that has
// walked into a row from the row above fills a block of rows at once, tile
// by tile (the row filler's TileShapeOf), and serves the block's rows as
// the host calls them. Calls in any other order are computed one by one.
// Either way each pixel has the planned per-pixel function's bits.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <thread>

#include "engine/fast/iteration_plan.h"
#include "engine/fast/rows/row_filler.h"

// Names the calling thread among the threads alive: its thread pointer
// where the compiler can read it in one instruction, else its id.
#if defined(__has_builtin) && __has_builtin(__builtin_thread_pointer)
using ThreadKey = const void*;
inline ThreadKey ThisThreadKey() { return __builtin_thread_pointer(); }
#else
using ThreadKey = std::thread::id;
inline ThreadKey ThisThreadKey() { return std::this_thread::get_id(); }
#endif

// A cache line: slots of different threads never share one, so that a
// thread filling its stretch does not take the line from under another
// thread reading its own slot on every pixel.
constexpr size_t kSlotAlignment = 64;

// One thread's block of rows (one row where rows are filled one by one):
// read and written by the thread that owns it alone.
template <class Pixel>
struct alignas(kSlotAlignment) RowSlot {
  static constexpr int64_t kNoRow = std::numeric_limits<int64_t>::min();

  // The row `served` points into (host y), stored with release after the
  // block and `served` are written, and loaded with acquire before they
  // are read.
  std::atomic<int64_t> row{kNoRow};
  int64_t first = 0;                // the host x of the block's first column
  int64_t count = 0;                // columns the block holds
  Pixel* served = nullptr;          // row `row` of the block: host x first + i at served[i]
  int64_t top = 0;                  // the host y of the block's first row
  int64_t rows = 0;                 // rows the block holds, count pixels each
  std::unique_ptr<Pixel[]> pixels;  // room for a block; null if it could not be had
};

// Pixels filled at once: 16 KiB, half a common first-level data cache.
template <class Pixel>
constexpr A_long kRowStretch = static_cast<A_long>(16384 / sizeof(Pixel));

// More threads than this compute their pixels one by one.
constexpr int kRowSlots = 64;

// The slot a thread's search for its own starts at: its key hashed, so
// that each of many threads meets its slot at once rather than after those
// of the threads that came before it (with every core of a 15-core machine
// the search took a third of a render at the defaults). The product's top
// bits depend on every bit of the key: thread pointers lie a stack apart
// and share their low bits.
// A key's bits, by overload: where the key is a thread's id (MinGW has no
// thread pointer builtin) a branch on its type would still have to compile
// the pointer's cast.
inline uint64_t ThreadKeyBits(const void* key) { return reinterpret_cast<uintptr_t>(key); }
inline uint64_t ThreadKeyBits(std::thread::id key) { return std::hash<std::thread::id>{}(key); }

inline size_t HomeSlot(ThreadKey key) {
  static_assert(kRowSlots == 64, "the hash keeps 6 bits");
  const uint64_t bits = ThreadKeyBits(key);
  return static_cast<size_t>((bits * 0x9E3779B97F4A7C15u) >> 58);
}

// Rows kept apart in the row server's marks of where threads began their
// runs of rows: a mark of row y stands for every row y + n kRunStartRows.
constexpr int64_t kRunStartRows = 4096;

// refcon of RowServedFillFunc. Lives while the host iterates; `plan` must
// stay unchanged meanwhile.
template <class Pixel>
struct RowServer {
  const IterationPlan* plan;
  A_long width;    // of the output world
  A_long height;   // of the output world
  A_long stretch;  // pixels of a row filled at once, at least 1 (kRowStretch<Pixel>)
  // Rows filled together where the plan's taps call for it (TileShapeOf),
  // whole rows tile by tile; rows 1: a row's stretches one by one.
  TileShape tiles;
  // The thread that owns slots[n], ThreadKey{} while free; claimed once.
  // Apart from the slots: every thread reads the first key on every pixel,
  // and it was the first slot's line, which its owner writes at each
  // stretch. Before the slots: after them the first key lay 4 KiB from the
  // first slot's fields, and a render on one thread took 10 % longer.
  alignas(kSlotAlignment) std::atomic<ThreadKey> owners[kRowSlots] = {};
  RowSlot<Pixel> slots[kRowSlots];
  // Bit y % kRunStartRows: a thread began a run of rows at row y. A block
  // filled ahead ends before such a row, whose thread fills it itself (a
  // host's band of rows ends there).
  alignas(kSlotAlignment) std::atomic<uint64_t> runStarts[kRunStartRows / 64] = {};
};

template <class Pixel>
PF_Err RowServedFillFunc(void* refcon, A_long x, A_long y, Pixel* in, Pixel* out);

extern template PF_Err RowServedFillFunc<PF_Pixel>(void*, A_long, A_long, PF_Pixel*, PF_Pixel*);
extern template PF_Err RowServedFillFunc<PF_Pixel16>(void*, A_long, A_long, PF_Pixel16*,
                                                     PF_Pixel16*);
extern template PF_Err RowServedFillFunc<PF_PixelFloat>(void*, A_long, A_long, PF_PixelFloat*,
                                                        PF_PixelFloat*);
