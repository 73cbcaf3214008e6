// A pixel world for fuzz targets, laid out the way a host may lay it out (row
// padding, first row last) inside a guard band. Under AddressSanitizer the
// guard band and the row padding are poisoned, so any read or write outside
// the world's pixels stops the run; writes are also caught by a byte pattern
// that must survive the render.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "host/effect_api.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/asan_interface.h>
#define FUZZ_POISON(address, size) ASAN_POISON_MEMORY_REGION(address, size)
#define FUZZ_UNPOISON(address, size) ASAN_UNPOISON_MEMORY_REGION(address, size)
#endif
#endif
#ifndef FUZZ_POISON
#define FUZZ_POISON(address, size) ((void)(address), (void)(size))
#define FUZZ_UNPOISON(address, size) ((void)(address), (void)(size))
#endif

namespace fuzz {

constexpr unsigned char kGuardByte = 0xA5;
constexpr size_t kGuardBytes = 64;

class GuardedWorld {
 public:
  // paddingBytes must keep every row aligned for the pixel type.
  GuardedWorld(A_long width, A_long height, size_t pixelBytes, A_long paddingBytes, bool bottomUp)
      : rowBytes_(static_cast<size_t>(width) * pixelBytes + static_cast<size_t>(paddingBytes)),
        pixelBytes_(static_cast<size_t>(width) * pixelBytes),
        storage_((2 * kGuardBytes + rowBytes_ * static_cast<size_t>(height) + 7) / 8) {
    std::memset(&def_, 0, sizeof def_);
    std::memset(storage_.data(), kGuardByte, storage_.size() * 8);
    def_.width = width;
    def_.height = height;
    unsigned char* first = Base() + kGuardBytes;
    if (bottomUp && height > 0) {
      def_.data = reinterpret_cast<PF_Pixel*>(first + rowBytes_ * static_cast<size_t>(height - 1));
      def_.rowbytes = -static_cast<A_long>(rowBytes_);
    } else {
      def_.data = reinterpret_cast<PF_Pixel*>(first);
      def_.rowbytes = static_cast<A_long>(rowBytes_);
    }
    FUZZ_POISON(Base(), storage_.size() * 8);
    for (A_long y = 0; y < height; ++y) FUZZ_UNPOISON(Row(y), pixelBytes_);
  }
  ~GuardedWorld() { FUZZ_UNPOISON(Base(), storage_.size() * 8); }
  GuardedWorld(const GuardedWorld&) = delete;
  GuardedWorld& operator=(const GuardedWorld&) = delete;

  PF_LayerDef* def() { return &def_; }

  unsigned char* Row(A_long y) {
    return reinterpret_cast<unsigned char*>(def_.data) +
           static_cast<std::ptrdiff_t>(def_.rowbytes) * y;
  }
  size_t RowPixelBytes() const { return pixelBytes_; }

  // Every byte outside the pixels still holds the guard pattern?
  bool GuardIntact() {
    FUZZ_UNPOISON(Base(), storage_.size() * 8);
    std::vector<bool> pixel(storage_.size() * 8, false);
    for (A_long y = 0; y < def_.height; ++y) {
      const size_t start = static_cast<size_t>(Row(y) - Base());
      for (size_t i = 0; i < pixelBytes_; ++i) pixel[start + i] = true;
    }
    bool intact = true;
    for (size_t i = 0; i < pixel.size(); ++i) {
      if (!pixel[i] && Base()[i] != kGuardByte) intact = false;
    }
    FUZZ_POISON(Base(), storage_.size() * 8);
    for (A_long y = 0; y < def_.height; ++y) FUZZ_UNPOISON(Row(y), pixelBytes_);
    return intact;
  }

 private:
  unsigned char* Base() { return reinterpret_cast<unsigned char*>(storage_.data()); }

  size_t rowBytes_;
  size_t pixelBytes_;
  std::vector<uint64_t> storage_;  // 8-byte aligned for every component type
  PF_LayerDef def_;
};

// Stops the fuzzer with a message: a broken promise, not a crash.
[[noreturn]] inline void Fail(const char* what) {
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::abort();
}

}  // namespace fuzz
