// Room on the output's disk for a sequence's writers. They write their
// frames side by side until one finds the disk full; from then on each frame
// is written alone at its turn, once the frames written beside it are done
// and their temporary files gone, so every frame that fits on its own lands,
// in order, before the run stops at the first that does not.
#pragma once

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>

namespace prismdrifter {

class WriteRoom {
 public:
  // Whether the caller may write beside others (then counted until
  // FinishedBeside); false once the disk was found full.
  bool StartBeside() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (short_) return false;
    ++beside_;
    return true;
  }
  void FinishedBeside() {
    std::lock_guard<std::mutex> lock(mutex_);
    --beside_;
    changed_.notify_all();
  }
  void SpaceShort() {
    std::lock_guard<std::mutex> lock(mutex_);
    short_ = true;
    changed_.notify_all();
  }
  // Waits until no frame is being written, or kept written, beside others.
  void WaitNoneBeside() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return beside_ == 0; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int beside_ = 0;
  bool short_ = false;
};

// Whether a write's message says the disk (or the user's quota) is full.
inline bool SaysDiskFull(const std::string& message) {
  return message.find(std::strerror(ENOSPC)) != std::string::npos ||
         message.find(std::strerror(EDQUOT)) != std::string::npos;
}

}  // namespace prismdrifter
