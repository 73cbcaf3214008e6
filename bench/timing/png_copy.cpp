// The image library's own share of a still render: decodes a PNG and encodes
// it again as 8-bit at the command's default zlib level, nothing else. The
// CPU time of this against the whole command shows what the command adds.
//   g++ -O2 -std=c++17 png_copy.cpp $(pkg-config --cflags --libs OpenImageIO) -o png_copy
//   ./png_copy in.png out.png [zlib level, default 4]
#include <OpenImageIO/imageio.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: png_copy in.png out.png [zlib level]\n");
    return 2;
  }
  const int level = argc > 3 ? std::atoi(argv[3]) : 4;
  auto in = OIIO::ImageInput::open(argv[1]);
  if (!in) {
    std::fprintf(stderr, "png_copy: %s\n", OIIO::geterror().c_str());
    return 1;
  }
  const OIIO::ImageSpec& from = in->spec();
  std::vector<unsigned char> pixels(static_cast<size_t>(from.width) * from.height * from.nchannels);
  if (!in->read_image(0, 0, 0, from.nchannels, OIIO::TypeDesc::UINT8, pixels.data())) {
    std::fprintf(stderr, "png_copy: %s\n", in->geterror().c_str());
    return 1;
  }
  OIIO::ImageSpec spec(from.width, from.height, from.nchannels, OIIO::TypeDesc::UINT8);
  spec.attribute("png:compressionLevel", level);
  auto out = OIIO::ImageOutput::create(argv[2]);
  if (!out || !out->open(argv[2], spec) ||
      !out->write_image(OIIO::TypeDesc::UINT8, pixels.data()) || !out->close()) {
    std::fprintf(stderr, "png_copy: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
