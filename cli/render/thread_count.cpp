/*
 * Counts cores from the process's affinity mask and caps a requested thread count at that number,
 * filling the note only when the request is lowered.
 */
#include "render/thread_count.h"

#include <sched.h>

#include <algorithm>
#include <thread>

namespace prismdrifter {

int CoresAvailable() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  // Used when the affinity call fails; hardware_concurrency may return 0 for unknown, hence the
  // floor of 1.
  return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

ThreadChoice ChooseThreads(int requested, int cores) {
  cores = std::max(1, cores);
  if (requested <= 0) return ThreadChoice{0, ""};
  if (requested <= cores) return ThreadChoice{requested, ""};
  return ThreadChoice{cores, "--threads " + std::to_string(requested) + ": this machine gives " +
                                 std::to_string(cores) + " core" + (cores == 1 ? "" : "s") +
                                 " to this process; rendering on " + std::to_string(cores) +
                                 " thread" + (cores == 1 ? "" : "s")};
}

}  // namespace prismdrifter
