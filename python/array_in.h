// A numpy image (H x W x 3 or 4, uint8, uint16, float16 or float32, straight
// alpha, any strides) as the full-resolution layer the command would read from
// a file of the same samples.
#pragma once

#include <pybind11/numpy.h>

#include <cstdint>
#include <memory>

#include "host_runtime/world.h"

namespace prismdrifter_python {

enum class SampleType { kUint8, kUint16, kHalf, kFloat };

// Where the samples are; the array itself stays referenced by the caller.
struct ArrayView {
  const unsigned char* data = nullptr;
  long height = 0, width = 0;
  int channels = 0;
  std::ptrdiff_t rowStride = 0, pixelStride = 0, channelStride = 0;  // bytes, any sign
  SampleType type = SampleType::kUint8;
};

// Throws TypeError for an object that is no array or a sample type not listed
// above, ValueError for a shape other than H x W x 3 or 4 (H, W at least 1).
ArrayView ViewOf(const pybind11::array& image);

// Throws ValueError when the image has more than `maxPixels` pixels: before
// anything is allocated for it (a broadcast array may claim any size).
void CheckArraySize(const ArrayView& view, int64_t maxPixels);

// The depth the command renders a file of these samples at by default.
host_runtime::Depth OwnDepth(SampleType type);

// The layer at `depth`, converted as the image library converts a file's
// samples, then as the command brings them to host values (16-bit: full at
// 32768; no alpha: opaque). Needs no interpreter lock. Throws
// prismdrifter::UsageError for a float sample that is NaN, naming where.
std::unique_ptr<host_runtime::World> ToWorld(const ArrayView& view, host_runtime::Depth depth);

}  // namespace prismdrifter_python
