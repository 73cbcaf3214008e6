/*
 * Copies rows between RGBA frames and ARGB worlds by reordering bytes, one loop per direction. The
 * frame's rows are stepped by rowPixels while the world locates its own, so the two pitches may
 * differ. Only the rows asked for are touched, so a frame can be converted in bands.
 */
#include "frame_pixels.h"

namespace prismdrifter_frei0r {
namespace {

// Plain byte moves the compiler turns into vector shuffles: the pixels are
// bytes either way, so no word order of the machine is assumed.
void RgbaToArgb(const unsigned char* in, unsigned char* out, std::size_t pixels) {
  for (std::size_t i = 0; i < pixels; ++i, in += 4, out += 4) {
    out[0] = in[3];
    out[1] = in[0];
    out[2] = in[1];
    out[3] = in[2];
  }
}

// Undoes RgbaToArgb: world bytes 10 20 30 40 become 20 30 40 10.
void ArgbToRgba(const unsigned char* in, unsigned char* out, std::size_t pixels) {
  for (std::size_t i = 0; i < pixels; ++i, in += 4, out += 4) {
    out[0] = in[1];
    out[1] = in[2];
    out[2] = in[3];
    out[3] = in[0];
  }
}

}  // namespace

void ReadRgba(const std::uint32_t* frame, std::size_t rowPixels, host_runtime::World& layer,
              A_long firstRow, A_long endRow) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(frame);
  const std::size_t width = static_cast<std::size_t>(layer.width());
  for (A_long y = firstRow; y < endRow; ++y) {
    // With rowPixels 864, row 2 starts at byte 6912. Only width pixels are converted, so row
    // padding is left alone.
    RgbaToArgb(bytes + static_cast<std::size_t>(y) * rowPixels * 4,
               static_cast<unsigned char*>(layer.Row(y)), width);
  }
}

void WriteRgba(const host_runtime::World& image, std::uint32_t* frame, std::size_t rowPixels,
               A_long firstRow, A_long endRow) {
  auto* bytes = reinterpret_cast<unsigned char*>(frame);
  const std::size_t width = static_cast<std::size_t>(image.width());
  for (A_long y = firstRow; y < endRow; ++y) {
    ArgbToRgba(static_cast<const unsigned char*>(image.Row(y)),
               bytes + static_cast<std::size_t>(y) * rowPixels * 4, width);
  }
}

}  // namespace prismdrifter_frei0r
