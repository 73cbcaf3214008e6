#include "interrupt_cleanup.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace prismdrifter {
namespace {

// The one piece of process-wide mutable state: the files to remove when a
// signal arrives. It must be global because temporary files are made deep in
// the call tree and on several threads, and the signal thread must find them
// all. Never destroyed, so a signal during exit still finds a live record.
struct PendingFiles {
  std::mutex mutex;
  std::set<std::string> paths;
};

PendingFiles& Pending() {
  static PendingFiles* pending = new PendingFiles;
  return *pending;
}

sigset_t InterruptSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  return signals;
}

[[noreturn]] void RemoveFilesAndDie(int signal) {
  {
    PendingFiles& pending = Pending();
    // Held until the process ends: no file can be registered or renamed into
    // place half way through the removal.
    pending.mutex.lock();
    for (const std::string& path : pending.paths) std::remove(path.c_str());
  }
  // End by the signal itself, so a calling shell or script sees an
  // interrupted command (status 128 + signal) and stops too.
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigaction(signal, &fallback, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  raise(signal);
  _exit(128 + signal);
}

void WaitForSignal(sigset_t signals) {
  for (;;) {
    int signal = 0;
    if (sigwait(&signals, &signal) == 0) RemoveFilesAndDie(signal);
  }
}

}  // namespace

void HandleInterruptions() {
  const sigset_t signals = InterruptSignals();
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  Pending();  // made before any signal can ask for it
  std::thread(WaitForSignal, signals).detach();
}

int CreateRemovedOnInterruption(std::string& pathTemplate, int suffixLength) {
  std::vector<char> path(pathTemplate.begin(), pathTemplate.end());
  path.push_back('\0');
  PendingFiles& pending = Pending();
  std::lock_guard<std::mutex> lock(pending.mutex);
  const int descriptor = mkstemps(path.data(), suffixLength);
  if (descriptor < 0) return -1;
  pathTemplate = path.data();
  pending.paths.insert(pathTemplate);
  return descriptor;
}

void KeepOnInterruption(const std::string& path) {
  PendingFiles& pending = Pending();
  std::lock_guard<std::mutex> lock(pending.mutex);
  pending.paths.erase(path);
}

}  // namespace prismdrifter
