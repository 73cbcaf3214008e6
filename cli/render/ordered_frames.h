// Frames read on several threads handed to the render in plan order, with
// at most `window` frames ahead of the one the render waits for, so memory
// stays bounded however slow one frame's read is.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>

namespace prismdrifter {

template <class Item>
class OrderedFrames {
 public:
  OrderedFrames(size_t window, size_t producers) : window_(window), producers_(producers) {}

  // Waits until `position` is within the window; false once stopped or
  // once an earlier frame failed.
  bool WaitForRoom(size_t position) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock,
                  [&] { return stopped_ || position >= failedAt_ || position < next_ + window_; });
    return !stopped_ && position < failedAt_;
  }

  // The frame at `position` will never come: the sequence ends before it.
  void Fail(size_t position) {
    std::lock_guard<std::mutex> lock(mutex_);
    failedAt_ = std::min(failedAt_, position);
    changed_.notify_all();
  }

  void Put(size_t position, Item item) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!stopped_) ready_.emplace(position, std::move(item));
    changed_.notify_all();
  }

  // A producer takes no more positions.
  void ProducerDone() {
    std::lock_guard<std::mutex> lock(mutex_);
    --producers_;
    changed_.notify_all();
  }

  // The next frame in order; none once stopped, or once every producer is
  // done without it (a failed read ends the sequence there).
  std::optional<Item> Take() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] {
      return stopped_ || ready_.count(next_) || producers_ == 0 || next_ >= failedAt_;
    });
    auto found = ready_.find(next_);
    if (stopped_ || next_ >= failedAt_ || found == ready_.end()) return std::nullopt;
    Item item = std::move(found->second);
    ready_.erase(found);
    ++next_;
    changed_.notify_all();
    return item;
  }

  void Stop() {
    std::lock_guard<std::mutex> lock(mutex_);
    stopped_ = true;
    ready_.clear();
    changed_.notify_all();
  }

 private:
  const size_t window_;
  size_t producers_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::map<size_t, Item> ready_;
  size_t next_ = 0;
  size_t failedAt_ = SIZE_MAX;
  bool stopped_ = false;
};

// Commits of frames written on several threads, in plan order: a frame is put
// in place only after every earlier one, and none after a failed one.
class CommitOrder {
 public:
  // Waits for the turn of `position`; false when an earlier frame failed.
  bool WaitTurn(size_t position) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return next_ == position || position > failedAt_; });
    return next_ == position && position < failedAt_;
  }

  enum class Turn { kMine, kFailed, kAlarm };
  // As WaitTurn, but ends early once Alarm was called (and the turn is not
  // already this position's).
  Turn WaitTurnOrAlarm(size_t position) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return next_ == position || position > failedAt_ || alarm_; });
    if (next_ == position && position < failedAt_) return Turn::kMine;
    return position > failedAt_ ? Turn::kFailed : Turn::kAlarm;
  }
  void Alarm() {
    std::lock_guard<std::mutex> lock(mutex_);
    alarm_ = true;
    changed_.notify_all();
  }
  void Done() {
    std::lock_guard<std::mutex> lock(mutex_);
    ++next_;
    changed_.notify_all();
  }
  void Fail(size_t position) {
    std::lock_guard<std::mutex> lock(mutex_);
    failedAt_ = std::min(failedAt_, position);
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  size_t next_ = 0;
  size_t failedAt_ = SIZE_MAX;
  bool alarm_ = false;
};

}  // namespace prismdrifter
