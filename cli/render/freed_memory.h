// Memory a sequence's frames freed, given back to the system between frames.
#pragma once

#include <cstdint>

namespace prismdrifter {

// Gives back what the allocator keeps of freed memory, after a frame of
// `frameBytes` is written. glibc keeps what each thread frees in that
// thread's arena, for its next allocation: with a frame's buffers freed on
// many threads, the arenas kept some 550 MB beside the frames that the
// memory bound counts (2048x2048 float frames, 15 threads). Small frames
// leave little to give back, so they skip the walk over the arenas.
void ReturnFreedMemory(uint64_t frameBytes);

}  // namespace prismdrifter
