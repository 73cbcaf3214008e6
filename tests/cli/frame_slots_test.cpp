// The frames a sequence holds at once, from the memory available.
#include "render/frame_slots.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "render/available_memory.h"

namespace cli_test {
namespace {

using prismdrifter::AvailableMemoryBytes;
using prismdrifter::FrameSlots;

TEST(FrameSlotsTest, HalfTheAvailableMemoryInFramesAndAtLeastOne) {
  const uint64_t available = AvailableMemoryBytes();
  ASSERT_GT(available, 0u);
  const struct {
    uint64_t frameBytes;
    size_t fewest, most;  // the memory available moves between the reads
  } cases[] = {
      {available * 4, 1, 1},      // a frame larger than memory: one at a time
      {available / 2 + 1, 1, 1},  // half the memory holds less than two
      {available / 40, 10, 40},   // half holds about twenty
  };
  for (const auto& c : cases) {
    FrameSlots slots;
    EXPECT_EQ(slots.limit(), 1u) << "before the first frame's size is known";
    slots.SetFrameBytes(c.frameBytes);
    EXPECT_GE(slots.limit(), c.fewest) << c.frameBytes;
    EXPECT_LE(slots.limit(), c.most) << c.frameBytes;
    slots.SetFrameBytes(1);  // set once, by the first frame
    EXPECT_LE(slots.limit(), c.most);
  }
}

TEST(FrameSlotsTest, AWaiterGetsAReleasedSlotOrEndsAtStop) {
  FrameSlots slots;
  ASSERT_TRUE(slots.Acquire());
  std::atomic<int> got{-1};
  std::thread waiter([&] { got = slots.Acquire() ? 1 : 0; });
  slots.Release();
  waiter.join();
  EXPECT_EQ(got, 1);
  std::thread stopped([&] { got = slots.Acquire() ? 1 : 0; });
  slots.Stop();
  stopped.join();
  EXPECT_EQ(got, 0);
}

}  // namespace
}  // namespace cli_test
