// The threads one host keeps for its iterations. They sleep between
// iterations, so they take no time from the host program's own threads,
// and the pool joins them when it goes: a host that lives inside a library
// (the frei0r filter) leaves no thread running that library's code once it
// is unloaded.
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace host_runtime {

class WorkerPool {
 public:
  WorkerPool() = default;
  ~WorkerPool() { Stop(); }
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Ends and joins every thread; waits for a Run in progress. A later Run
  // works on the calling thread alone.
  void Stop();

  // Calls work(0) on the calling thread and work(n) on the pool's thread n
  // for n from 1 to threads - 1, at once, and returns when every call has
  // returned. A pool thread always gets the same n, and only the threads a
  // job asks for are woken, so that a job shared out by n hands each thread
  // the same part of every job (and its caches the same memory). A call may
  // find its part already taken by the others, and a pool thread not yet
  // woken when the calling thread is done is not called at all: each call
  // must take what is left of the job until none is. `work` must not throw.
  // While another Run is in progress (renders of several frames at once on
  // one host), the caller works alone. Answers how many threads were set
  // to the job, the caller's among them: fewer than asked where the system
  // would start no more.
  int Run(int threads, const std::function<void(int)>& work);

 private:
  struct Worker {
    std::mutex mutex;  // guards asked and stopping
    std::condition_variable wake;
    bool asked = false;  // the current job waits for this thread
    bool stopping = false;
    std::thread thread;
  };

  void Serve(Worker& worker, int index);

  std::mutex runMutex_;  // held by the Run in progress, and by Stop
  // Changed only with runMutex_ held; a worker is touched by others through
  // its own mutex alone.
  std::vector<std::unique_ptr<Worker>> workers_;
  bool stopped_ = false;
  // Set before a job's workers are asked, under their mutexes.
  const std::function<void(int)>* job_ = nullptr;
  std::mutex finishMutex_;  // guards running_
  std::condition_variable finished_;
  int running_ = 0;  // asked workers that have not finished the job
};

}  // namespace host_runtime
