// How many threads this process has now, from /proc: tests use it to see
// that threads a host started are gone again.
#pragma once

#include <dirent.h>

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
