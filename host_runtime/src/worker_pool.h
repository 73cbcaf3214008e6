// The threads one host keeps for its iterations. They sleep on a condition
// variable between iterations, so they take no time from the host program's
// own threads, and the pool joins them when it goes: a host that lives
// inside a library (the frei0r filter) leaves no thread running that
// library's code once it is unloaded.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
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

  // Ends and joins every thread; no Run may be in progress. A later Run
  // works on the calling thread alone.
  void Stop();

  // Calls `work` on the calling thread and on up to threads - 1 of the
  // pool's threads at once, and returns when every call has returned. Each
  // call takes parts of the job until none is left, so the job is done when
  // any one call returns, however many threads joined in. `work` must not
  // throw. While another Run is in progress (renders of several frames at
  // once on one host), the caller works alone. Answers how many threads were
  // set to the job, the caller's among them: fewer than asked where the
  // system would start no more.
  int Run(int threads, const std::function<void()>& work);

 private:
  void Serve();

  std::mutex runMutex_;  // held by the Run in progress
  std::mutex mutex_;     // guards everything below
  std::condition_variable wake_;
  std::condition_variable finished_;
  std::vector<std::thread> threads_;
  const std::function<void()>* job_ = nullptr;
  std::uint64_t generation_ = 0;  // counts the jobs handed out
  int wanted_ = 0;                // pool threads that may still join the current job
  int taken_ = 0;                 // pool threads that joined it
  int running_ = 0;               // pool threads inside it, or about to enter it
  bool stopping_ = false;
};

}  // namespace host_runtime
