#include "files/interrupt_cleanup.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace prismdrifter {
namespace {

// The one piece of process-wide mutable state: the temporary files to remove
// when a signal arrives, by their directories. It must be global because
// temporary files are made deep in the call tree and on several threads, and
// the signal thread must find them all. Never destroyed, so a signal during
// exit still finds a live record.
struct PendingFiles {
  std::mutex mutex;
  std::map<std::string, std::string> pathByDirectory;
};

PendingFiles& Pending() {
  static PendingFiles* pending = new PendingFiles;
  return *pending;
}

// Removes the file and its directory. A writer in another thread may create
// the file again between the unlink and the rmdir; then the rmdir fails and
// the round repeats. Once the directory is gone nothing can be created in it.
// The file is removed by its name, not by listing the directory: the signal
// thread opens no descriptor, so it cannot meet a writer's descriptors.
void RemoveFileAndDirectory(const std::string& directory, const std::string& path) {
  for (;;) {
    const bool removed = unlink(path.c_str()) == 0;
    if (rmdir(directory.c_str()) == 0 || errno == ENOENT) return;
    // Not empty without our file in it: what holds it is not ours to remove.
    if (!removed || (errno != ENOTEMPTY && errno != EEXIST)) return;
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
    PendingFiles& pending = Pending();
    // Held until the process ends: no file can be registered or forgotten
    // half way through the removal.
    pending.mutex.lock();
    for (const auto& [directory, path] : pending.pathByDirectory) {
      RemoveFileAndDirectory(directory, path);
    }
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
  PendingFiles& pending = Pending();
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
  pending.pathByDirectory[made.directory] = made.path;
  return descriptor;
}

void RemoveTemporaryFile(const TemporaryFile& file) {
  PendingFiles& pending = Pending();
  // Under the lock, so the name cannot be made again and registered by
  // another thread between the removal and the forgetting.
  std::lock_guard<std::mutex> lock(pending.mutex);
  RemoveFileAndDirectory(file.directory, file.path);
  pending.pathByDirectory.erase(file.directory);
}

}  // namespace prismdrifter
