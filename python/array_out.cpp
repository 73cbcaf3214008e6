/*
 * Turns a rendered world into a packed numpy array. OutputChannels first settles whether alpha is
 * kept, and its answer is passed to ToArray, which allocates the array and fills it. The caller
 * must pair `type` with the world's depth (uint8 with 8-bit, uint16 with 16-bit, float16 or
 * float32 with 32-bit), because the writes are chosen by depth and the allocation by type.
 */
#include "array_out.h"

#include <cstdint>
#include <vector>

#include "images/depth_conversion.h"
#include "images/sample_conversion.h"

namespace py = pybind11;

namespace prismdrifter_python {
namespace {

using host_runtime::Depth;
using host_runtime::World;

// `full` is in host units. Equality is required, so a float alpha of 1.5 also makes the image
// count as not opaque.
template <class Pixel, class Full>
bool Opaque(const World& image, Full full) {
  for (A_long y = 0; y < image.height(); ++y) {
    const Pixel* row = static_cast<const Pixel*>(image.Row(y));
    for (A_long x = 0; x < image.width(); ++x) {
      if (!(row[x].alpha == full)) return false;  // NaN is not opaque either
    }
  }
  return true;
}

// Writes without gaps, so `to` needs room for height * width * channels samples; a new numpy array
// made without strides is laid out that way.
template <class Pixel, class Sample, class Convert>
void FillArray(const World& image, int channels, Sample* to, Convert convert) {
  for (A_long y = 0; y < image.height(); ++y) {
    const Pixel* row = static_cast<const Pixel*>(image.Row(y));
    for (A_long x = 0; x < image.width(); ++x) {
      const Pixel& p = row[x];
      *to++ = convert(p.red);
      *to++ = convert(p.green);
      *to++ = convert(p.blue);
      if (channels == 4) *to++ = convert(p.alpha);
    }
  }
}

py::dtype DtypeOf(SampleType type) {
  switch (type) {
    case SampleType::kUint8:
      return py::dtype("uint8");
    case SampleType::kUint16:
      return py::dtype("uint16");
    case SampleType::kHalf:
      return py::dtype("float16");
    case SampleType::kFloat:
      break;
  }
  return py::dtype("float32");
}

}  // namespace

int OutputChannels(const World& image, int inputChannels) {
  // Alpha that came in is kept even if every pixel ends up opaque, so no scan is needed.
  if (inputChannels == 4) return 4;
  switch (image.depth()) {
    case Depth::k8:
      return Opaque<PF_Pixel8>(image, 255) ? 3 : 4;
    case Depth::k16:
      return Opaque<PF_Pixel16>(image, 32768) ? 3 : 4;
    case Depth::k32:
      break;
  }
  return Opaque<PF_PixelFloat>(image, 1.0f) ? 3 : 4;
}

py::array ToArray(const World& image, SampleType type, int channels) {
  py::array array(DtypeOf(type), std::vector<py::ssize_t>{image.height(), image.width(), channels});
  void* data = array.mutable_data();
  {
    // The filling uses the raw pointer alone. The block ends before `array` is returned, so the
    // lock is held again whenever its reference count can change.
    py::gil_scoped_release unlocked;
    switch (image.depth()) {
      case Depth::k8:
        FillArray<PF_Pixel8>(image, channels, static_cast<uint8_t*>(data),
                             [](uint8_t v) { return v; });
        break;
      case Depth::k16:
        FillArray<PF_Pixel16>(image, channels, static_cast<uint16_t*>(data),
                              [](uint16_t v) { return prismdrifter::HostToFile16(v); });
        break;
      case Depth::k32:
        // The world holds floats, so float16 takes a float copy of the whole image first,
        // converted in one call.
        if (type == SampleType::kHalf) {
          const size_t count = static_cast<size_t>(image.width()) * image.height() * channels;
          std::vector<float> floats(count);
          FillArray<PF_PixelFloat>(image, channels, floats.data(), [](float v) { return v; });
          prismdrifter::ConvertSamples(prismdrifter::SampleKind::kFloat, floats.data(),
                                       prismdrifter::SampleKind::kHalf, data, count);
        } else {
          FillArray<PF_PixelFloat>(image, channels, static_cast<float*>(data),
                                   [](float v) { return v; });
        }
        break;
    }
  }
  return array;
}

}  // namespace prismdrifter_python
