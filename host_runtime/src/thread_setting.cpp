/*
 * Reads a thread count from the environment and counts the processors open to the calling thread.
 */
#include "host_runtime/thread_setting.h"

#if defined(__linux__)
#include <sched.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace host_runtime {

int ThreadsFromEnvironment(const char* who) {
  const char* text = std::getenv(kThreadsVariable);
  if (!text || !*text) return 0;
  char* end = nullptr;
  // strtol sets errno on overflow but never clears it, so a stale error would otherwise reject a
  // good count.
  errno = 0;
  const long threads = std::strtol(text, &end, 10);
  if (errno == 0 && *end == '\0' && threads >= 0 && threads <= kMostThreads) {
    return static_cast<int>(threads);
  }
  std::fprintf(stderr,
               "%s: %s=%s is not a thread count: use a whole number from 0 "
               "(as many as pay) to %ld; rendering on as many as pay\n",
               who, kThreadsVariable, text, kMostThreads);
  return 0;
}

int CoresAvailable() {
#if defined(__linux__)
  cpu_set_t set;
  CPU_ZERO(&set);
  // The affinity mask can hold fewer processors than the machine has.
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
#endif
  // hardware_concurrency may answer 0 when it cannot tell, hence the floor of 1.
  return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

}  // namespace host_runtime
