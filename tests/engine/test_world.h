// Test helper: a small pixel world of one depth, with optional row padding
// and bottom-up row order (negative rowbytes).
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "host/effect_api.h"

// Owns its pixels and describes them through def_, whose data pointer leads into storage_. A
// pointer from def() is therefore usable only while this object lives.
template <class Pixel>
class TestWorld {
 public:
  // Storage is rounded up to whole 8-byte words plus one spare, all zeroed.
  TestWorld(A_long width, A_long height, A_long paddingBytes = 0, bool bottomUp = false)
      : rowBytes_(width * A_long{sizeof(Pixel)} + paddingBytes),
        storage_((static_cast<size_t>(rowBytes_) * height + 7) / 8 + 1, 0) {
    std::memset(&def_, 0, sizeof def_);
    def_.width = width;
    def_.height = height;
    unsigned char* base = reinterpret_cast<unsigned char*>(storage_.data());
    if (bottomUp) {
      // Row 0 is last in memory and rowbytes is negative: with three 16-byte rows, data is base +
      // 32 and row 2 is at base.
      def_.data = reinterpret_cast<PF_Pixel*>(base + static_cast<size_t>(rowBytes_) * (height - 1));
      def_.rowbytes = -rowBytes_;
    } else {
      def_.data = reinterpret_cast<PF_Pixel*>(base);
      def_.rowbytes = rowBytes_;
    }
  }

  PF_LayerDef* def() { return &def_; }
  const PF_LayerDef* def() const { return &def_; }

  // Signed row arithmetic serves both row orders; x and y are not range-checked.
  Pixel& At(A_long x, A_long y) {
    char* row = reinterpret_cast<char*>(def_.data) + static_cast<std::ptrdiff_t>(def_.rowbytes) * y;
    return reinterpret_cast<Pixel*>(row)[x];
  }

  void Fill(const Pixel& p) {
    for (A_long y = 0; y < def_.height; ++y)
      for (A_long x = 0; x < def_.width; ++x) At(x, y) = p;
  }

  // Every byte, padding included.
  const unsigned char* Bytes() const {
    return reinterpret_cast<const unsigned char*>(storage_.data());
  }
  size_t ByteCount() const { return storage_.size() * 8; }

 private:
  // Must stay declared before storage_, whose initializer reads it.
  A_long rowBytes_;
  std::vector<uint64_t> storage_;  // 8-byte aligned for every component type
  PF_LayerDef def_;
};
