#include "interrupt_cleanup.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace prismdrifter {
namespace {

// The one piece of process-wide mutable state: the directories to remove
// when a signal arrives. It must be global because temporary files are made
// deep in the call tree and on several threads, and the signal thread must
// find them all. Never destroyed, so a signal during exit still finds a live
// record.
struct PendingDirectories {
  std::mutex mutex;
  std::set<std::string> paths;
};

PendingDirectories& Pending() {
  static PendingDirectories* pending = new PendingDirectories;
  return *pending;
}

// Unlinks every entry of `directory`; false when one stays (not a file).
bool UnlinkEntries(const std::string& directory) {
  DIR* listing = opendir(directory.c_str());
  if (!listing) return errno == ENOENT;
  bool all = true;
  while (dirent* entry = readdir(listing)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    if (unlinkat(dirfd(listing), name.c_str(), 0) != 0 && errno != ENOENT) all = false;
  }
  closedir(listing);
  return all;
}

// Empties and removes `directory`. A writer in another thread may create its
// file again between the unlinking and the rmdir; then the rmdir fails and the
// round repeats. Once the directory is gone nothing can be created in it.
void RemoveDirectory(const std::string& directory) {
  for (;;) {
    const bool emptied = UnlinkEntries(directory);
    if (rmdir(directory.c_str()) == 0 || errno == ENOENT) return;
    if (!emptied || (errno != ENOTEMPTY && errno != EEXIST)) return;  // beyond our reach
  }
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
    PendingDirectories& pending = Pending();
    // Held until the process ends: no directory can be registered or
    // forgotten half way through the removal.
    pending.mutex.lock();
    for (const std::string& directory : pending.paths) RemoveDirectory(directory);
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

int CreateRemovedOnInterruption(const std::string& directoryTemplate, const std::string& name,
                                TemporaryFile& made) {
  std::vector<char> directory(directoryTemplate.begin(), directoryTemplate.end());
  directory.push_back('\0');
  PendingDirectories& pending = Pending();
  std::lock_guard<std::mutex> lock(pending.mutex);
  if (!mkdtemp(directory.data())) return -1;
  const std::string path = std::string(directory.data()) + "/" + name;
  const int descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (descriptor < 0) {
    const int error = errno;
    rmdir(directory.data());
    errno = error;
    return -1;
  }
  made.directory = directory.data();
  made.path = path;
  pending.paths.insert(made.directory);
  return descriptor;
}

void RemoveTemporaryFile(const TemporaryFile& file) {
  PendingDirectories& pending = Pending();
  // Under the lock, so the name cannot be made again and registered by
  // another thread between the removal and the forgetting.
  std::lock_guard<std::mutex> lock(pending.mutex);
  RemoveDirectory(file.directory);
  pending.paths.erase(file.directory);
}

}  // namespace prismdrifter
