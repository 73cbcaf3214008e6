// How many threads this process has now: tests use it to see that threads a
// host started are gone again.
#pragma once

#ifdef _WIN32
#include <windows.h>
// after windows.h, whose types it uses
#include <tlhelp32.h>
#else
#include <dirent.h>
#endif

#include <chrono>
#include <thread>

// A sanitizer's runtime starts a helper thread of its own when the process
// starts its first thread; a test that counts threads starts one first, so
// that the helper is there before the count it compares with.
inline void StartRuntimeHelperThreads() {
  std::thread([] {}).join();
}

#ifdef _WIN32

// From a snapshot of the system's threads (/proc/self/task under Wine is
// Wine's own process, not this one's threads).
inline int ThreadsOfThisProcess() {
  const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return -1;
  const DWORD self = GetCurrentProcessId();
  int count = 0;
  THREADENTRY32 entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
    if (entry.th32OwnerProcessID == self) ++count;
  }
  CloseHandle(snapshot);
  return count;
}

#else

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

#endif

// The count once it is `expected`, or the last one seen after about two
// seconds: under an emulator (qemu-user) a thread may stay listed a moment
// after it was joined, and the emulator's own threads come and go.
inline int ThreadsOfThisProcessOnceAt(int expected) {
  int count = ThreadsOfThisProcess();
  for (int tries = 0; count != expected && tries < 200; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    count = ThreadsOfThisProcess();
  }
  return count;
}

// The count once two readings 10 ms apart agree (at most about two seconds).
inline int SteadyThreadsOfThisProcess() {
  int count = ThreadsOfThisProcess();
  for (int tries = 0; tries < 200; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const int again = ThreadsOfThisProcess();
    if (again == count) break;
    count = again;
  }
  return count;
}
