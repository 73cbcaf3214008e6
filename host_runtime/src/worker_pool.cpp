#include "worker_pool.h"

#include <algorithm>
#include <chrono>
#include <system_error>

namespace host_runtime {
namespace {

// Longer than the gap between the passes of one frame (a frame's layer
// converted, then its render), far shorter than the time between frames.
constexpr auto kSpinTime = std::chrono::microseconds(50);

// Tells the processor the thread is waiting, so that it spends less on it.
inline void Pause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

// Spins until `done` or the spinning time is up; whether it came to `done`.
template <class Done>
bool SpinUntil(const Done& done) {
  const auto end = std::chrono::steady_clock::now() + kSpinTime;
  for (;;) {
    for (int i = 0; i < 64; ++i) {
      if (done()) return true;
      Pause();
    }
    if (std::chrono::steady_clock::now() >= end) return false;
  }
}

}  // namespace

void WorkerPool::Stop() {
  std::vector<std::thread> stopped;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    stopped.swap(threads_);
    published_.fetch_add(1, std::memory_order_release);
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
  int sleepers = 0;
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
    published_.fetch_add(1, std::memory_order_release);
    // Threads still spinning take the job without a wake; only as many
    // sleeping ones as are wanted are woken.
    sleepers = std::min(sleeping_, wanted_);
  }
  for (int i = 0; i < sleepers; ++i) wake_.notify_one();
  work();
  std::unique_lock<std::mutex> lock(mutex_);
  // Nothing is left to take: threads that have not woken yet need not.
  running_ -= wanted_ - taken_;
  wanted_ = taken_;
  if (running_ != 0) {
    // The last bands are most often a few microseconds from done.
    lock.unlock();
    SpinUntil([this] { return running_.load(std::memory_order_acquire) == 0; });
    lock.lock();
  }
  finished_.wait(lock, [this] { return running_ == 0; });
  job_ = nullptr;
  return setToWork;
}

bool WorkerPool::Ready(std::uint64_t served) const {
  return stopping_ || (generation_ != served && taken_ < wanted_);
}

void WorkerPool::Serve() {
  std::unique_lock<std::mutex> lock(mutex_);
  std::uint64_t served = 0;  // the last job this thread looked at
  for (;;) {
    if (!Ready(served)) {
      lock.unlock();
      SpinUntil([&] { return published_.load(std::memory_order_acquire) != served; });
      lock.lock();
      ++sleeping_;
      wake_.wait(lock, [&] { return Ready(served); });
      --sleeping_;
    }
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
