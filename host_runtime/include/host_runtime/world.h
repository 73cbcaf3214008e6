// Pixel worlds owned by the host runtime, at 8, 16 and 32-bit float, with
// any row padding and either row order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <utility>
#include <vector>

#include "host/effect_api.h"

namespace host_runtime {

enum class Depth { k8 = 8, k16 = 16, k32 = 32 };

PF_PixelFormat PixelFormatOf(Depth depth);
int PixelBytes(Depth depth);

// Alpha, red, green, blue in the world's own units (255, 32768 or 1.0 full).
struct Argb {
  double alpha, red, green, blue;
  bool operator==(const Argb& other) const;
};

// A world's bytes come zeroed from calloc, which takes large blocks as
// fresh pages the system has already zeroed, and the vector leaves them as
// they came instead of writing every byte with zero once more before the
// pixels are written. Only for vectors sized once: bytes a vector gives up
// and takes back are not zeroed again.
template <class T>
struct ZeroedBytes {
  using value_type = T;
  ZeroedBytes() = default;
  template <class U>
  ZeroedBytes(const ZeroedBytes<U>&) {}
  T* allocate(size_t count) {
    if (void* memory = std::calloc(count, sizeof(T))) return static_cast<T*>(memory);
    throw std::bad_alloc();
  }
  void deallocate(T* memory, size_t) { std::free(memory); }
  template <class U>
  void construct(U*) {}  // calloc zeroed it
  template <class U, class... Args>
  void construct(U* at, Args&&... args) {
    ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
  }
  template <class U>
  bool operator==(const ZeroedBytes<U>&) const {
    return true;
  }
  template <class U>
  bool operator!=(const ZeroedBytes<U>&) const {
    return false;
  }
};

using WorldBytes = std::vector<unsigned char, ZeroedBytes<unsigned char>>;

class World {
 public:
  // paddingBytes extra bytes end every row (a multiple of the component size,
  // so every pixel stays aligned); bottomUp stores the first row last (a
  // negative rowbytes).
  World(A_long width, A_long height, Depth depth, A_long paddingBytes = 0,
        bool bottomUp = false);  // throws std::invalid_argument on a bad size
  // Copies own their pixels; def()'s data and reserved0 follow the object.
  World(const World& other);
  World(World&& other) noexcept;
  World& operator=(const World& other);
  World& operator=(World&& other) noexcept;
  ~World();

  PF_LayerDef* def() { return &def_; }
  const PF_LayerDef* def() const { return &def_; }
  Depth depth() const { return depth_; }
  A_long width() const { return def_.width; }
  A_long height() const { return def_.height; }

  void* Row(A_long y);  // throws std::out_of_range outside 0..height-1
  const void* Row(A_long y) const;
  template <class Pixel>
  Pixel& At(A_long x, A_long y) {
    return static_cast<Pixel*>(Row(y))[x];
  }
  template <class Pixel>
  const Pixel& At(A_long x, A_long y) const {
    return static_cast<const Pixel*>(Row(y))[x];
  }

  // Get and Set throw std::out_of_range outside the world.
  Argb Get(A_long x, A_long y) const;  // exact for every depth
  // Values cast to the component type: 8 and 16-bit clamp to 0..255 and
  // 0..65535 first (NaN gives 0) and truncate; float keeps infinities.
  void Set(A_long x, A_long y, const Argb& v);
  void Fill(const Argb& v);
  // Every byte of every row's pixels equal (padding excluded)?
  bool SamePixels(const World& other) const;
  const WorldBytes& Bytes() const { return storage_; }  // padding included

 private:
  Depth depth_;
  WorldBytes storage_;
  PF_LayerDef def_{};
};

}  // namespace host_runtime
