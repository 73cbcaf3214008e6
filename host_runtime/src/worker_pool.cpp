#include "worker_pool.h"

#include <algorithm>
#include <system_error>

namespace host_runtime {

void WorkerPool::Stop() {
  std::vector<std::thread> stopped;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    stopped.swap(threads_);
  }
  wake_.notify_all();
  for (std::thread& thread : stopped) thread.join();
}

int WorkerPool::Run(int threads, const std::function<void()>& work) {
  std::unique_lock<std::mutex> running(runMutex_, std::try_to_lock);
  if (threads <= 1 || !running.owns_lock()) {
    work();
    return 1;
  }
  int setToWork = 1;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    while (!stopping_ && static_cast<int>(threads_.size()) < threads - 1) {
      try {
        threads_.emplace_back([this] { Serve(); });
      } catch (const std::system_error&) {
        break;  // fewer threads still do the whole job
      }
    }
    job_ = &work;
    ++generation_;
    wanted_ = std::min(threads - 1, static_cast<int>(threads_.size()));
    taken_ = 0;
    running_ = wanted_;
    setToWork += wanted_;
  }
  wake_.notify_all();
  work();
  std::unique_lock<std::mutex> lock(mutex_);
  // Nothing is left to take: threads that have not woken yet need not.
  running_ -= wanted_ - taken_;
  wanted_ = taken_;
  finished_.wait(lock, [this] { return running_ == 0; });
  job_ = nullptr;
  return setToWork;
}

void WorkerPool::Serve() {
  std::unique_lock<std::mutex> lock(mutex_);
  std::uint64_t served = 0;  // the last job this thread looked at
  for (;;) {
    wake_.wait(lock, [&] { return stopping_ || (generation_ != served && taken_ < wanted_); });
    if (stopping_) return;
    served = generation_;
    ++taken_;
    const std::function<void()>* job = job_;
    lock.unlock();
    (*job)();
    lock.lock();
    if (--running_ == 0) finished_.notify_all();
  }
}

}  // namespace host_runtime
