/*
 * Asks glibc to trim its heaps after frames of 8 MiB or more; otherwise does nothing.
 */
#include "render/freed_memory.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace prismdrifter {

void ReturnFreedMemory(uint64_t frameBytes) {
  constexpr uint64_t kWorthReturning = uint64_t{8} << 20;
  if (frameBytes < kWorthReturning) return;
#ifdef __GLIBC__
  malloc_trim(0);
#endif
}

}  // namespace prismdrifter
