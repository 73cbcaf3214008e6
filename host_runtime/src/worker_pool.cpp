/*
 * Shares one job at a time between the calling thread and sleeping helpers. Run publishes the job,
 * sets the count of helpers, then flags and wakes each one; Serve clears its flag, works and
 * counts itself out. Run withdraws flags not yet taken and waits for the count to reach zero, so
 * the caller's function outlives its use.
 */
#include "worker_pool.h"

#include <algorithm>
#include <new>
#include <system_error>

namespace host_runtime {

void WorkerPool::Stop() {
  std::lock_guard<std::mutex> running(runMutex_);
  stopped_ = true;
  // Setting the flag under the worker's mutex keeps the wake-up from falling between its test of
  // the condition and its sleep.
  for (const std::unique_ptr<Worker>& worker : workers_) {
    {
      std::lock_guard<std::mutex> lock(worker->mutex);
      worker->stopping = true;
    }
    worker->wake.notify_one();
  }
  for (const std::unique_ptr<Worker>& worker : workers_) worker->thread.join();
  workers_.clear();
}

int WorkerPool::Run(int threads, const std::function<void(int)>& work) {
  std::unique_lock<std::mutex> running(runMutex_, std::try_to_lock);
  // stopped_ is read only once the lock is owned, because || stops at the first true test.
  if (threads <= 1 || !running.owns_lock() || stopped_) {
    work(0);
    return 1;
  }
  while (static_cast<int>(workers_.size()) < threads - 1) {
    try {
      workers_.push_back(std::make_unique<Worker>());
    } catch (const std::bad_alloc&) {
      break;  // fewer threads still do the whole job
    }
    Worker& added = *workers_.back();
    const int index = static_cast<int>(workers_.size());
    try {
      // The reference stays valid as workers_ grows, since the vector moves only the pointers.
      added.thread = std::thread([this, &added, index] { Serve(added, index); });
    } catch (const std::system_error&) {
      workers_.pop_back();
      break;
    }
  }
  const int helpers = std::min(threads - 1, static_cast<int>(workers_.size()));
  job_ = &work;
  {
    // The count must be complete before any worker is asked, or a quick one would lower it too
    // early.
    std::lock_guard<std::mutex> lock(finishMutex_);
    running_ = helpers;
  }
  for (int n = 0; n < helpers; ++n) {
    Worker& worker = *workers_[n];
    {
      std::lock_guard<std::mutex> lock(worker.mutex);
      worker.asked = true;
    }
    worker.wake.notify_one();
  }
  work(0);
  // Nothing is left to take: threads that have not woken yet need not.
  int notWoken = 0;
  for (int n = 0; n < helpers; ++n) {
    Worker& worker = *workers_[n];
    std::lock_guard<std::mutex> lock(worker.mutex);
    // A cleared flag means the worker has taken the job and will count itself out. With three
    // helpers and one still flagged, the wait is for two.
    if (worker.asked) {
      worker.asked = false;
      ++notWoken;
    }
  }
  std::unique_lock<std::mutex> lock(finishMutex_);
  running_ -= notWoken;
  finished_.wait(lock, [this] { return running_ == 0; });
  job_ = nullptr;
  return 1 + helpers;
}

void WorkerPool::Serve(Worker& worker, int index) {
  std::unique_lock<std::mutex> lock(worker.mutex);
  for (;;) {
    worker.wake.wait(lock, [&] { return worker.asked || worker.stopping; });
    if (worker.stopping) return;
    worker.asked = false;
    // Run needs this mutex to withdraw the flag, so it must not be held during the work.
    lock.unlock();
    (*job_)(index);
    {
      std::lock_guard<std::mutex> finish(finishMutex_);
      if (--running_ == 0) finished_.notify_all();
    }
    lock.lock();
  }
}

}  // namespace host_runtime
