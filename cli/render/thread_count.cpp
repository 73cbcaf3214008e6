/*
 * Caps a requested thread count at the available cores and words a note when it had to lower the
 * request.
 */
#include "render/thread_count.h"

#include <algorithm>

namespace prismdrifter {

ThreadChoice ChooseThreads(int requested, int cores) {
  // A core count of 0 or less becomes 1, so 8 requested on 0 cores gives 1.
  cores = std::max(1, cores);
  if (requested <= 0) return ThreadChoice{0, ""};
  if (requested <= cores) return ThreadChoice{requested, ""};
  return ThreadChoice{cores, "--threads " + std::to_string(requested) + ": this machine gives " +
                                 std::to_string(cores) + " core" + (cores == 1 ? "" : "s") +
                                 " to this process; rendering on " + std::to_string(cores) +
                                 " thread" + (cores == 1 ? "" : "s")};
}

}  // namespace prismdrifter
