/*
 * Reads a numpy image in two stages: ViewOf checks dtype and shape and records raw pointers and
 * byte strides, then ToWorld copies and converts the samples row by row into a host layer.
 * CheckArraySize belongs between them, so that a huge broadcast array is refused before a layer of
 * its size is allocated. ViewOf has to run first, because the others rely on its limits on
 * channels, rows and columns. The view holds no reference, so the array must stay alive until
 * ToWorld returns.
 */
#include "array_in.h"

#include <cmath>
#include <string>
#include <vector>

#include "common/errors.h"
#include "images/depth_conversion.h"
#include "images/image_limits.h"
#include "images/sample_conversion.h"

namespace py = pybind11;

namespace prismdrifter_python {
namespace {

using host_runtime::Depth;
using host_runtime::World;

prismdrifter::SampleKind KindOf(SampleType type) {
  switch (type) {
    case SampleType::kUint8:
      return prismdrifter::SampleKind::kUint8;
    case SampleType::kUint16:
      return prismdrifter::SampleKind::kUint16;
    case SampleType::kHalf:
      return prismdrifter::SampleKind::kHalf;
    case SampleType::kFloat:
      break;
  }
  return prismdrifter::SampleKind::kFloat;
}

// Returned as int rather than an unsigned size, because it is compared with and scaled beside
// strides that may be negative.
int SampleBytes(SampleType type) {
  return static_cast<int>(prismdrifter::SampleBytes(KindOf(type)));
}

const char kAllowedTypes[] = "uint8, uint16, float16 or float32";
const char kAllowedShape[] = "H x W x 3 (RGB) or H x W x 4 (RGBA) with H and W at least 1";

// Copies row y's samples, in array order, into `row` (width * channels samples).
void GatherRow(const ArrayView& view, long y, std::vector<unsigned char>& row) {
  const int bytes = SampleBytes(view.type);
  // A negative stride walks backwards from the first element: a flipped image of 12-byte rows has
  // a rowStride of -12, so row 3 starts at data - 36.
  const unsigned char* rowStart = view.data + y * view.rowStride;
  const size_t rowBytes = static_cast<size_t>(view.width) * view.channels * bytes;
  // Packed pixels are copied in one go, as for uint8 RGB with strides 1 and 3. The RGB part of an
  // RGBA array has a pixelStride of 4 and takes the loop below. Padding between rows does not
  // matter here, since one row is read at a time.
  if (view.channelStride == bytes && view.pixelStride == view.channels * bytes) {
    std::copy(rowStart, rowStart + rowBytes, row.begin());
    return;
  }
  // Samples move as bytes, so the source need not be aligned for its sample type.
  unsigned char* to = row.data();
  for (long x = 0; x < view.width; ++x) {
    const unsigned char* pixel = rowStart + x * view.pixelStride;
    for (int c = 0; c < view.channels; ++c) {
      const unsigned char* sample = pixel + c * view.channelStride;
      std::copy(sample, sample + bytes, to);
      to += bytes;
    }
  }
}

// Row, column and channel count from 0, as numpy indexes them.
[[noreturn]] void RefuseNaN(long y, long x, int c) {
  throw prismdrifter::UsageError("the image holds NaN at row " + std::to_string(y) + ", column " +
                                 std::to_string(x) + ", channel " + std::to_string(c) +
                                 "; float images must hold numbers (infinities are allowed)");
}

// Spreads one row of `channels` interleaved samples over the pixel's named fields, so the order of
// fields in Pixel does not matter. `samples` must hold width * channels values.
template <class Pixel, class Sample, class Convert>
void FillRow(World& world, long y, const Sample* samples, int channels, Sample full,
             Convert convert) {
  Pixel* pixels = static_cast<Pixel*>(world.Row(static_cast<A_long>(y)));
  for (long x = 0; x < world.width(); ++x) {
    const Sample* s = samples + x * channels;
    Pixel& p = pixels[x];
    p.red = convert(s[0]);
    p.green = convert(s[1]);
    p.blue = convert(s[2]);
    // `full` goes through `convert` as a sample would, so it is given in the sample's range: 65535
    // for 16-bit files, which becomes the host's 32768. With 3 channels s[3] is not read; it would
    // be the next pixel's red, or lie past the row's end.
    p.alpha = convert(channels == 4 ? s[3] : full);
  }
}

}  // namespace

ArrayView ViewOf(const py::array& image) {
  const py::dtype type = image.dtype();
  const char kind = type.kind();
  const py::ssize_t size = type.itemsize();
  ArrayView view;
  // Kind and size are matched together, so signed integers, booleans and float64 all end in the
  // type error.
  if (kind == 'u' && size == 1) {
    view.type = SampleType::kUint8;
  } else if (kind == 'u' && size == 2) {
    view.type = SampleType::kUint16;
  } else if (kind == 'f' && size == 2) {
    view.type = SampleType::kHalf;
  } else if (kind == 'f' && size == 4) {
    view.type = SampleType::kFloat;
  } else {
    throw py::type_error("image has samples of type " +
                         py::str(py::handle(type)).cast<std::string>() + "; the image takes " +
                         kAllowedTypes);
  }
  // Swapped bytes would be read as other numbers: a big-endian 1 in uint16 would come out as 256
  // on a little-endian machine. Single bytes have no order to check.
  if (size > 1 && type.attr("byteorder").cast<std::string>() == ">") {
    throw py::type_error("image is big-endian; the image takes native byte order (" +
                         std::string(kAllowedTypes) + ")");
  }
  // Built before the checks because both refusals below quote it; an array without axes leaves it
  // empty and is shown as ().
  std::string shape;
  for (py::ssize_t i = 0; i < image.ndim(); ++i) {
    shape += (i ? " x " : "") + std::to_string(image.shape(i));
  }
  // The number of axes is tested first, since shape(i) throws an index error for an axis the array
  // lacks.
  if (image.ndim() != 3 || image.shape(0) < 1 || image.shape(1) < 1 ||
      (image.shape(2) != 3 && image.shape(2) != 4)) {
    throw py::value_error("image has shape " + (shape.empty() ? std::string("()") : shape) +
                          "; the image takes " + kAllowedShape);
  }
  // Keeps the casts to long below, and to A_long in ToWorld, from cutting off high bits.
  if (image.shape(0) > INT32_MAX || image.shape(1) > INT32_MAX) {
    throw py::value_error("image has shape " + shape + ", more rows or columns than 2147483647");
  }
  view.data = static_cast<const unsigned char*>(image.data());
  view.height = static_cast<long>(image.shape(0));
  view.width = static_cast<long>(image.shape(1));
  view.channels = static_cast<int>(image.shape(2));
  view.rowStride = image.strides(0);
  view.pixelStride = image.strides(1);
  view.channelStride = image.strides(2);
  return view;
}

// Counts pixels, not samples, and lets the limit itself pass: with maxPixels at 12, a 3 x 4 image
// is taken with 3 or 4 channels and a 13 x 1 image is refused.
void CheckArraySize(const ArrayView& view, int64_t maxPixels) {
  // Both sides are below 2^31 (ViewOf), so the product cannot overflow.
  const int64_t pixels = int64_t{view.height} * view.width;
  if (pixels > maxPixels) {
    throw py::value_error("image has shape " + std::to_string(view.height) + " x " +
                          std::to_string(view.width) + " x " + std::to_string(view.channels) +
                          ", " + std::to_string(pixels) +
                          " pixels, more than max_pixels=" + std::to_string(maxPixels) +
                          " (at most " + std::to_string(prismdrifter::kLargestMaxPixels) + ")");
  }
}

// Half shares the 32-bit float depth; ToArray narrows the result to float16 again when that is the
// output type.
Depth OwnDepth(SampleType type) {
  if (type == SampleType::kUint8) return Depth::k8;
  if (type == SampleType::kUint16) return Depth::k16;
  return Depth::k32;
}

std::unique_ptr<World> ToWorld(const ArrayView& view, Depth depth) {
  auto world = std::make_unique<World>(static_cast<A_long>(view.width),
                                       static_cast<A_long>(view.height), depth);
  const size_t samplesPerRow = static_cast<size_t>(view.width) * view.channels;
  std::vector<unsigned char> row(samplesPerRow * SampleBytes(view.type));
  const bool floating = view.type == SampleType::kHalf || view.type == SampleType::kFloat;
  // Float samples pass through float on their way to any depth, where NaN is
  // looked for; half widens to float exactly.
  std::vector<float> floats(floating ? samplesPerRow : 0);
  // Of the two integer buffers, at most the one for the chosen depth gets memory; the buffers are
  // reused for each row, so temporary storage does not grow with the height.
  std::vector<uint8_t> bytes8(depth == Depth::k8 ? samplesPerRow : 0);
  std::vector<uint16_t> words16(depth == Depth::k16 ? samplesPerRow : 0);
  for (long y = 0; y < view.height; ++y) {
    GatherRow(view, y, row);
    const void* samples = row.data();
    prismdrifter::SampleKind type = KindOf(view.type);
    if (floating) {
      if (view.type == SampleType::kHalf) {
        prismdrifter::ConvertSamples(type, samples, prismdrifter::SampleKind::kFloat, floats.data(),
                                     samplesPerRow);
      } else {
        // `row` has exactly the bytes of `floats` here, since both hold samplesPerRow 4-byte
        // values.
        std::copy(row.begin(), row.end(), reinterpret_cast<unsigned char*>(floats.data()));
      }
      for (size_t i = 0; i < samplesPerRow; ++i) {
        if (std::isnan(floats[i])) {
          // With 3 channels, sample 7 is reported as column 2, channel 1.
          RefuseNaN(y, static_cast<long>(i / view.channels), static_cast<int>(i % view.channels));
        }
      }
      samples = floats.data();
      // The pointer and its kind change together, because the conversions below read `samples` as
      // `type` says.
      type = prismdrifter::SampleKind::kFloat;
    }
    switch (depth) {
      case Depth::k8:
        prismdrifter::ConvertSamples(type, samples, prismdrifter::SampleKind::kUint8, bytes8.data(),
                                     samplesPerRow);
        FillRow<PF_Pixel8>(*world, y, bytes8.data(), view.channels, uint8_t{255},
                           [](uint8_t v) { return v; });
        break;
      case Depth::k16:
        prismdrifter::ConvertSamples(type, samples, prismdrifter::SampleKind::kUint16,
                                     words16.data(), samplesPerRow);
        // Samples reach the file's range of 0 to 65535 first and the host's range second, so a
        // float or 8-bit source is rounded at the same steps as a file's.
        FillRow<PF_Pixel16>(*world, y, words16.data(), view.channels, uint16_t{65535},
                            [](uint16_t v) { return prismdrifter::FileToHost16(v); });
        break;
      case Depth::k32: {
        std::vector<float> converted;
        const float* values = static_cast<const float*>(samples);
        // Floating samples are already floats in `floats` and are used in place; uint8 and uint16
        // still need widening.
        if (!floating) {
          converted.resize(samplesPerRow);
          prismdrifter::ConvertSamples(type, samples, prismdrifter::SampleKind::kFloat,
                                       converted.data(), samplesPerRow);
          values = converted.data();
        }
        FillRow<PF_PixelFloat>(*world, y, values, view.channels, 1.0f, [](float v) { return v; });
        break;
      }
    }
  }
  return world;
}

}  // namespace prismdrifter_python
