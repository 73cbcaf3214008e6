#include "engine/fast/rows/row_server.h"

#include <algorithm>
#include <new>

#include "engine/fast/planned_pixel.h"
#include "engine/fast/rows/row_filler.h"

namespace {

template <class Pixel>
int64_t StretchOf(const RowServer<Pixel>& server) {
  return std::max<int64_t>(1, std::min<int64_t>(server.stretch, server.width));
}

template <class Pixel>
bool Tiled(const RowServer<Pixel>& server) {
  return server.tiles.rows > 1 && server.width > 0;
}

// Pixels a slot's buffer holds: a block of whole rows where the server
// tiles, else a stretch.
template <class Pixel>
size_t BufferPixels(const RowServer<Pixel>& server) {
  if (!Tiled(server)) return static_cast<size_t>(StretchOf(server));
  return static_cast<size_t>(server.tiles.rows) * static_cast<size_t>(server.width);
}

// Whether row y (in the world) is marked as where a thread began a run.
template <class Pixel>
bool RunStartsAt(const RowServer<Pixel>& server, int64_t y) {
  const int64_t at = y % kRunStartRows;
  return (server.runStarts[at / 64].load(std::memory_order_relaxed) >> (at % 64)) & 1u;
}

template <class Pixel>
void MarkRunStart(RowServer<Pixel>& server, int64_t y) {
  const int64_t at = y % kRunStartRows;
  server.runStarts[at / 64].fetch_or(uint64_t{1} << (at % 64), std::memory_order_relaxed);
}

// The rows of a block from row y, which the thread walked into from the
// row above: up to the tile's rows, within the world, and short of the
// next row where another thread began (so that a band's last block fills
// no rows of the next band).
template <class Pixel>
int64_t BlockRows(const RowServer<Pixel>& server, int64_t y) {
  const int64_t most = std::min<int64_t>(server.tiles.rows, int64_t{server.height} - y);
  int64_t rows = 1;
  while (rows < most && !RunStartsAt(server, y + rows)) ++rows;
  return rows;
}

// The calling thread's slot, claimed on its first call; null when every
// slot belongs to another thread. The search tries the first slot (a
// render on one thread keeps the short road's first test), then the
// thread's home slot and on slot by slot; slots are never given back while
// the server lives, so it ends at the first free one, which the thread
// claims (or, taken meanwhile by another thread, passes).
template <class Pixel>
__attribute__((noinline)) RowSlot<Pixel>* SlotOfThisThread(RowServer<Pixel>& server) {
  const ThreadKey self = ThisThreadKey();
  const size_t home = HomeSlot(self);
  for (size_t n = 0; n <= kRowSlots; ++n) {
    const size_t index = n == 0 ? 0 : (home + n - 1) % kRowSlots;
    RowSlot<Pixel>& slot = server.slots[index];
    ThreadKey owner = server.owners[index].load(std::memory_order_acquire);
    if (owner == self) return &slot;
    if (owner != ThreadKey{}) continue;
    if (server.owners[index].compare_exchange_strong(owner, self, std::memory_order_acq_rel)) {
      slot.pixels.reset(new (std::nothrow) Pixel[BufferPixels(server)]);
      // Publishes the buffer also to a later thread that is given this
      // thread's key once it has ended.
      slot.row.store(RowSlot<Pixel>::kNoRow, std::memory_order_release);
      return &slot;
    }
  }
  return nullptr;
}

// Points the slot's served row at row y of its block and publishes it.
template <class Pixel>
void ServeRowOfBlock(RowSlot<Pixel>& slot, int64_t y) {
  slot.served = slot.pixels.get() + (y - slot.top) * slot.count;
  slot.row.store(y, std::memory_order_release);
}

// Everything but serving a kept pixel, out of the way of that short road:
// a row of the kept block, filling a block or a stretch at a row's first
// pixel or a stretch at the pixel after the kept one, or computing one
// pixel.
template <class Pixel>
__attribute__((noinline)) void FillRowOrPixel(RowServer<Pixel>& server, RowSlot<Pixel>* slot,
                                              A_long x, A_long y, Pixel& out) {
  const IterationPlan& plan = *server.plan;
  const IntPair origin = plan.info->outputOrigin;
  if (slot && slot->pixels && x >= 0 && x < server.width) {
    const int64_t column = int64_t{x} - slot->first;
    const int64_t held = slot->row.load(std::memory_order_relaxed);
    if (static_cast<uint64_t>(int64_t{y} - slot->top) < static_cast<uint64_t>(slot->rows) &&
        static_cast<uint64_t>(column) < static_cast<uint64_t>(slot->count)) {
      ServeRowOfBlock(*slot, y);
      out = slot->served[column];
      return;
    }
    const bool rowStart = x == 0;
    const bool nextStretch = held == y && column == slot->count;
    if (rowStart && Tiled(server) && y >= 0 && y < server.height) {
      // Rows ahead only for a thread that walks down its rows: a host that
      // hands out rows one at a time would find them filled for nothing.
      const bool walking = held == int64_t{y} - 1;
      if (!walking) MarkRunStart(server, y);
      const int64_t rows = walking ? BlockRows(server, y) : 1;
      FillPlannedTiles(plan, origin.x, int64_t{y} + origin.y, server.width,
                       {rows, server.tiles.columns}, slot->pixels.get());
      slot->first = 0;
      slot->count = server.width;
      slot->top = y;
      slot->rows = rows;
      ServeRowOfBlock(*slot, y);
      out = slot->served[0];
      return;
    }
    if (rowStart || nextStretch) {
      const int64_t count = std::min<int64_t>(StretchOf(server), int64_t{server.width} - x);
      FillPlannedTiles(plan, int64_t{x} + origin.x, int64_t{y} + origin.y, count, {1, count},
                       slot->pixels.get());
      slot->first = x;
      slot->count = count;
      slot->top = y;
      slot->rows = 1;
      ServeRowOfBlock(*slot, y);
      out = slot->served[0];
      return;
    }
  }
  // Widened as in FillFunc.
  const int64_t px = int64_t{x} + origin.x;
  const int64_t py = int64_t{y} + origin.y;
  if (plan.wholeShifts) {
    ShiftedPixel(plan, px, py, out);
  } else {
    PlannedPixel(plan, px, py, out);
  }
}

// Everything off the short road, entered by a tail call so that the short
// road saves no registers.
template <class Pixel>
__attribute__((noinline)) PF_Err ServeSlowly(RowServer<Pixel>& server, A_long x, A_long y,
                                             Pixel& out) {
  RowSlot<Pixel>* slot = SlotOfThisThread(server);
  if (slot && slot->row.load(std::memory_order_acquire) == y &&
      static_cast<uint64_t>(int64_t{x} - slot->first) < static_cast<uint64_t>(slot->count)) {
    out = slot->served[int64_t{x} - slot->first];
  } else {
    FillRowOrPixel(server, slot, x, y, out);
  }
  return PF_Err_NONE;
}

// Serves the pixel from `slot` when it holds it.
template <class Pixel>
__attribute__((always_inline)) inline bool ServeKept(const RowSlot<Pixel>& slot, A_long x, A_long y,
                                                     Pixel& out) {
  const uint64_t index = static_cast<uint64_t>(int64_t{x} - slot.first);
  if (slot.row.load(std::memory_order_acquire) != y || index >= static_cast<uint64_t>(slot.count)) {
    return false;
  }
  out = slot.served[index];
  return true;
}

// The other threads' road when their home slot does not keep the pixel:
// one of the three slots after it (where homes met: with 15 threads in 64
// slots two or three most often do), entered by a tail call.
template <class Pixel>
__attribute__((noinline)) PF_Err ServeFromHome(RowServer<Pixel>& server, ThreadKey self, A_long x,
                                               A_long y, Pixel& out) {
  const size_t home = HomeSlot(self);
  for (size_t n = 0; n < 4; ++n) {
    const size_t index = (home + n) % kRowSlots;
    if (server.owners[index].load(std::memory_order_relaxed) == self) {
      if (ServeKept(server.slots[index], x, y, out)) return PF_Err_NONE;
      break;
    }
  }
  return ServeSlowly(server, x, y, out);
}

}  // namespace

template <class Pixel>
PF_Err RowServedFillFunc(void* refcon, A_long x, A_long y, Pixel* /*in*/, Pixel* out) {
  if (!refcon) return PF_Err_NONE;
  RowServer<Pixel>& server = *static_cast<RowServer<Pixel>*>(refcon);
  // The short road: the calling thread holds the first slot (one thread,
  // or the first of several) and keeps the pixel; the first slot's fields
  // at fixed offsets, and the other threads' road only after it (a render
  // on one thread pays for a test before it: 8 % at the defaults).
  const ThreadKey self = ThisThreadKey();
  if (server.owners[0].load(std::memory_order_relaxed) == self) {
    if (ServeKept(server.slots[0], x, y, *out)) return PF_Err_NONE;
    return ServeSlowly(server, x, y, *out);
  }
  // The other threads' short road: their home slot, its key in one load
  // and no call (with every core the call and the search behind it were a
  // third of the per-pixel time).
  const size_t home = HomeSlot(self);
  if (server.owners[home].load(std::memory_order_relaxed) == self &&
      ServeKept(server.slots[home], x, y, *out)) {
    return PF_Err_NONE;
  }
  return ServeFromHome(server, self, x, y, *out);
}

template PF_Err RowServedFillFunc<PF_Pixel>(void*, A_long, A_long, PF_Pixel*, PF_Pixel*);
template PF_Err RowServedFillFunc<PF_Pixel16>(void*, A_long, A_long, PF_Pixel16*, PF_Pixel16*);
template PF_Err RowServedFillFunc<PF_PixelFloat>(void*, A_long, A_long, PF_PixelFloat*,
                                                 PF_PixelFloat*);
