#include "engine/row_server.h"

#include <new>

#include "engine/planned_pixel.h"
#include "engine/planned_row.h"

namespace {

// Claims a free slot for thread `self`; null when every slot belongs to
// another thread.
template <class Pixel>
__attribute__((noinline)) RowSlot<Pixel>* ClaimSlot(RowServer<Pixel>& server,
                                                    ThreadKey self) {
  for (RowSlot<Pixel>& slot : server.slots) {
    ThreadKey owner{};
    if (slot.owner.compare_exchange_strong(owner, self, std::memory_order_acq_rel)) {
      slot.pixels.reset(new (std::nothrow) Pixel[static_cast<size_t>(server.width)]);
      // Publishes the buffer also to a later thread that is given this
      // thread's key once it has ended.
      slot.row.store(RowSlot<Pixel>::kNoRow, std::memory_order_release);
      return &slot;
    }
    if (owner == self) return &slot;
  }
  return nullptr;
}

// The calling thread's slot, claimed on its first call; null when every
// slot belongs to another thread. Slots are claimed from the first on, so
// the search ends at the first free one.
template <class Pixel>
inline RowSlot<Pixel>* SlotOfThisThread(RowServer<Pixel>& server) {
  const ThreadKey self = ThisThreadKey();
  for (RowSlot<Pixel>& slot : server.slots) {
    const ThreadKey owner = slot.owner.load(std::memory_order_acquire);
    if (owner == self) return &slot;
    if (owner == ThreadKey{}) break;
  }
  return ClaimSlot(server, self);
}

// Everything but serving a pixel of the kept row, out of the way of that
// short road: filling a row at its first pixel, or computing one pixel.
template <class Pixel>
__attribute__((noinline)) void FillRowOrPixel(const RowServer<Pixel>& server, RowSlot<Pixel>* slot,
                                              A_long x, A_long y, Pixel& out) {
  const IterationPlan& plan = *server.plan;
  const IntPair origin = plan.info->outputOrigin;
  if (slot && x == 0 && server.width > 0 && slot->pixels) {
    FillPlannedRow(plan, origin.x, int64_t{y} + origin.y, server.width, slot->pixels.get());
    slot->row.store(y, std::memory_order_release);
    out = slot->pixels[0];
    return;
  }
  // Widened as in FillFunc.
  const int64_t px = int64_t{x} + origin.x;
  const int64_t py = int64_t{y} + origin.y;
  if (plan.onlyShifts) {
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
  if (slot && slot->row.load(std::memory_order_acquire) == y && x >= 0 && x < server.width) {
    out = slot->pixels[x];
  } else {
    FillRowOrPixel(server, slot, x, y, out);
  }
  return PF_Err_NONE;
}

}  // namespace

template <class Pixel>
PF_Err RowServedFillFunc(void* refcon, A_long x, A_long y, Pixel* /*in*/, Pixel* out) {
  if (!refcon) return PF_Err_NONE;
  RowServer<Pixel>& server = *static_cast<RowServer<Pixel>*>(refcon);
  // The short road: the calling thread holds the first slot or the second
  // (one or two threads) and its row is the kept one.
  const ThreadKey self = ThisThreadKey();
  for (int s = 0; s < 2; ++s) {
    const RowSlot<Pixel>& slot = server.slots[s];
    if (slot.owner.load(std::memory_order_relaxed) != self) continue;
    if (slot.row.load(std::memory_order_acquire) != y ||
        static_cast<uint32_t>(x) >= static_cast<uint32_t>(server.width)) {
      break;
    }
    *out = slot.pixels[static_cast<uint32_t>(x)];
    return PF_Err_NONE;
  }
  return ServeSlowly(server, x, y, *out);
}

template PF_Err RowServedFillFunc<PF_Pixel>(void*, A_long, A_long, PF_Pixel*, PF_Pixel*);
template PF_Err RowServedFillFunc<PF_Pixel16>(void*, A_long, A_long, PF_Pixel16*, PF_Pixel16*);
template PF_Err RowServedFillFunc<PF_PixelFloat>(void*, A_long, A_long, PF_PixelFloat*,
                                                 PF_PixelFloat*);
