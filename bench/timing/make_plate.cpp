// Writes a 3840x2160 8-bit RGB PNG that compresses like a photographed plate:
// smooth light falloff and colour fields, shapes with hard edges, fine texture
// at several scales and a little sensor grain. Flat test cards compress far
// better than footage and would flatter the writer's timings.
//   g++ -O2 -std=c++17 make_plate.cpp $(pkg-config --cflags --libs OpenImageIO) -o make_plate
//   ./make_plate plate.png [width height]
#include <OpenImageIO/imageio.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

// Smoothly interpolated lattice noise; `seed` picks the lattice.
double LatticeNoise(double x, double y, uint32_t seed) {
  auto hash = [seed](int64_t ix, int64_t iy) {
    uint64_t h = static_cast<uint64_t>(ix) * 0x9E3779B97F4A7C15ull ^
                 static_cast<uint64_t>(iy) * 0xC2B2AE3D27D4EB4Full ^ seed;
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 32;
    return static_cast<double>(h & 0xFFFFFF) / 0xFFFFFF;
  };
  double fx = std::floor(x), fy = std::floor(y);
  double tx = x - fx, ty = y - fy;
  tx = tx * tx * (3 - 2 * tx);
  ty = ty * ty * (3 - 2 * ty);
  auto ix = static_cast<int64_t>(fx), iy = static_cast<int64_t>(fy);
  double top = hash(ix, iy) + (hash(ix + 1, iy) - hash(ix, iy)) * tx;
  double bottom = hash(ix, iy + 1) + (hash(ix + 1, iy + 1) - hash(ix, iy + 1)) * tx;
  return top + (bottom - top) * ty;
}

double Texture(double x, double y, uint32_t seed) {
  double sum = 0, amplitude = 0.5, scale = 1.0 / 256;
  for (int octave = 0; octave < 7; ++octave) {
    sum += amplitude * LatticeNoise(x * scale, y * scale, seed + octave);
    amplitude *= 0.55;
    scale *= 2;
  }
  return sum;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 4) {
    std::fprintf(stderr, "usage: make_plate OUT.png [WIDTH HEIGHT]\n");
    return 2;
  }
  const int width = argc == 4 ? std::atoi(argv[2]) : 3840;
  const int height = argc == 4 ? std::atoi(argv[3]) : 2160;
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 3);
  std::mt19937 grain(1234);
  std::normal_distribution<double> sensor(0.0, 2.0);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      double u = static_cast<double>(x) / width, v = static_cast<double>(y) / height;
      double vignette = 1.0 - 0.5 * ((u - 0.5) * (u - 0.5) + (v - 0.5) * (v - 0.5));
      double t = Texture(x, y, 7);
      double rgb[3] = {0.25 + 0.45 * u + 0.3 * t, 0.3 + 0.3 * v + 0.35 * t,
                       0.55 - 0.3 * u * v + 0.25 * Texture(x, y, 99)};
      // A few hard-edged objects, each with its own colour and texture.
      double d1 = std::hypot(x - 0.3 * width, y - 0.55 * height);
      if (d1 < 0.18 * height) {
        rgb[0] = 0.8 * t + 0.2;
        rgb[1] = 0.35 * t;
        rgb[2] = 0.15;
      }
      if (x > 0.6 * width && x < 0.85 * width && y > 0.2 * height && y < 0.8 * height) {
        double stripes = 0.5 + 0.5 * std::sin(x * 0.05 + 3 * t);
        rgb[0] = 0.1 + 0.2 * stripes;
        rgb[1] = 0.2 + 0.5 * stripes * t;
        rgb[2] = 0.4 + 0.4 * t;
      }
      for (int c = 0; c < 3; ++c) {
        double value = 255.0 * rgb[c] * vignette + sensor(grain);
        value = std::fmin(255.0, std::fmax(0.0, std::round(value)));
        pixels[(static_cast<size_t>(y) * width + x) * 3 + c] = static_cast<uint8_t>(value);
      }
    }
  }
  auto out = OIIO::ImageOutput::create(argv[1]);
  OIIO::ImageSpec spec(width, height, 3, OIIO::TypeDesc::UINT8);
  if (!out || !out->open(argv[1], spec) ||
      !out->write_image(OIIO::TypeDesc::UINT8, pixels.data()) || !out->close()) {
    std::fprintf(stderr, "make_plate: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
