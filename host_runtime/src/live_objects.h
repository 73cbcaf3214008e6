// The live objects of one kind, so that an address handed back by a module
// is trusted only when it names one of them.
#pragma once

#include <mutex>
#include <new>
#include <set>

namespace host_runtime {

template <class T>
class LiveObjects {
 public:
  void Add(T* object) {
    std::lock_guard<std::mutex> lock(mutex_);
    objects_.insert(object);
  }
  void Remove(T* object) {
    std::lock_guard<std::mutex> lock(mutex_);
    objects_.erase(object);
  }
  // `object` when it is live, else null.
  T* Find(T* object) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return objects_.count(object) ? object : nullptr;
  }

 private:
  mutable std::mutex mutex_;
  std::set<T*> objects_;
};

// One T made on first use and never destroyed: its storage has a trivial
// destructor, so no exit handler is registered for it. A registry kept so
// may be used by any static object's destructor, in whatever order the
// program or an unloaded library destroys its statics; once its objects are
// gone it holds no memory, so a library loaded and unloaded again leaves
// nothing behind.
template <class T>
class Lasting {
 public:
  Lasting() { new (bytes_) T(); }
  T& get() { return *std::launder(reinterpret_cast<T*>(bytes_)); }

 private:
  alignas(T) unsigned char bytes_[sizeof(T)];
};

}  // namespace host_runtime
