/*
 * Builds repeatable noise images for the tests: a small generator, seeded alike on each call,
 * supplies raw numbers that are reduced to the range and step of the requested format.
 */
#include "test_images.h"

#include <cmath>
#include <cstdint>

namespace cli_test {
namespace {

// A fixed sequence, so failures repeat.
uint32_t Next(uint32_t& state) {
  state = state * 1664525u + 1013904223u;
  return state >> 8;
}

}  // namespace

Image MakeInput(int width, int height, int channels, OIIO::TypeDesc format, bool premultiplied) {
  Image image{width, height, channels, format, {}};
  uint32_t state = 12345;
  for (int i = 0; i < width * height; ++i) {
    double pixel[4];
    for (int c = 0; c < 4; ++c) {
      bool alpha = c == 3;
      // Drawn for alpha even when channels is 3, so the colours match those of a 4-channel image.
      uint32_t r = Next(state);
      if (format == OIIO::TypeDesc::UINT8) {
        pixel[c] = alpha ? 1 + r % 255 : r % 256;
      } else if (format == OIIO::TypeDesc::UINT16) {
        // For example, host 16384 gives floor(32767.5 + 0.5) = 32768, and host 32768 gives 65535.
        double host = alpha ? 1 + r % 32768 : r % 32769;
        pixel[c] = std::floor(host * 65535.0 / 32768.0 + 0.5);
      } else if (alpha && premultiplied) {
        pixel[c] = (1 + r % 4) / 4.0;  // keeps colour x alpha exact in half floats
      } else {
        pixel[c] = alpha ? (1 + r % 64) / 64.0 : (r % 129) / 64.0;
      }
    }
    if (premultiplied) {
      for (int c = 0; c < 3; ++c) pixel[c] *= pixel[3];
    }
    for (int c = 0; c < channels; ++c) image.samples.push_back(pixel[c]);
  }
  return image;
}

}  // namespace cli_test
