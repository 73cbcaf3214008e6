// How many threads this process has now, from /proc: tests use it to see
// that threads a host started are gone again.
#pragma once

#include <dirent.h>

#include <thread>

// A sanitizer's runtime starts a helper thread of its own when the process
// starts its first thread; a test that counts threads starts one first, so
// that the helper is there before the count it compares with.
inline void StartRuntimeHelperThreads() {
  std::thread([] {}).join();
}

inline int ThreadsOfThisProcess() {
  DIR* tasks = opendir("/proc/self/task");
  if (!tasks) return -1;
  int count = 0;
  while (const dirent* entry = readdir(tasks)) {
    if (entry->d_name[0] != '.') ++count;
  }
  closedir(tasks);
  return count;
}
