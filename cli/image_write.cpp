// Writing host pixel values to an image file.
#include <OpenImageIO/imageio.h>

#include <cstdint>
#include <type_traits>

#include "depth_conversion.h"
#include "errors.h"
#include "image_file.h"
#include "write_attributes.h"

namespace prismdrifter {
namespace {

using standin::Argb;
using standin::Depth;
using standin::World;

std::unique_ptr<OIIO::ImageOutput> CreateWriter(const std::string& target) {
  std::unique_ptr<OIIO::ImageOutput> writer = OIIO::ImageOutput::create(target);
  if (!writer) {
    size_t dot = target.rfind('.');
    size_t slash = target.rfind('/');
    bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    OIIO::geterror();  // consumed: the message below says it better
    throw UsageError(
        "cannot write " + target + ": " +
        (hasExtension ? "no image format is known for the extension '" + target.substr(dot) + "'"
                      : std::string("the name needs an extension naming the "
                                    "format (.png, .tif, .exr, .jpg, ...)")));
  }
  return writer;
}

// The file types that hold a depth, nearest first.
std::vector<OIIO::TypeDesc> Candidates(Depth depth) {
  using OIIO::TypeDesc;
  switch (depth) {
    case Depth::k8:
      return {TypeDesc::UINT8, TypeDesc::UINT16, TypeDesc::HALF, TypeDesc::FLOAT};
    case Depth::k16:
      return {TypeDesc::UINT16, TypeDesc::FLOAT, TypeDesc::HALF, TypeDesc::UINT8};
    case Depth::k32:
      break;
  }
  return {TypeDesc::FLOAT, TypeDesc::HALF, TypeDesc::UINT16, TypeDesc::UINT8};
}

std::string TypeText(OIIO::TypeDesc type) {
  if (type == OIIO::TypeDesc::UINT8) return "8-bit";
  if (type == OIIO::TypeDesc::UINT16) return "16-bit";
  if (type == OIIO::TypeDesc::HALF) return "16-bit half float";
  if (type == OIIO::TypeDesc::FLOAT) return "32-bit float";
  return type.c_str();
}

// A writer answers an unsupported type by picking its own, which only shows
// once it is open; try each candidate on a one-pixel image in `file` (the
// temporary file, rewritten afterwards) and keep the first it takes as is.
OIIO::TypeDesc ChooseFileType(OIIO::ImageOutput& writer, const std::string& file, Depth depth,
                              int channels, const std::string& target) {
  OIIO::TypeDesc fallback = OIIO::TypeDesc::UNKNOWN;
  for (OIIO::TypeDesc candidate : Candidates(depth)) {
    OIIO::ImageSpec probe(1, 1, channels, candidate);
    if (!writer.open(file, probe)) {
      writer.geterror();
      continue;
    }
    OIIO::TypeDesc taken = writer.spec().format;
    std::vector<float> zeros(static_cast<size_t>(channels), 0.0f);
    writer.write_image(OIIO::TypeDesc::FLOAT, zeros.data());
    writer.close();
    writer.geterror();
    if (taken == candidate) return candidate;
    if (fallback == OIIO::TypeDesc::UNKNOWN) fallback = taken;
  }
  if (fallback == OIIO::TypeDesc::UNKNOWN) {
    throw UsageError("cannot write " + target + ": the " + writer.format_name() +
                     " format takes no " + std::to_string(channels) + "-channel image");
  }
  return fallback;
}

template <class Sample>
Sample ToSample(double value) {
  if constexpr (std::is_same_v<Sample, float>) {
    return ToFloatComponent(value);
  } else {
    return static_cast<Sample>(value);  // whole numbers within the type already
  }
}

// The image's values as the file's samples (alpha last), in the type handed to
// the writer: 8-bit as is, 16-bit scaled to 65535, float as is; or, for a
// premultiplied file, normalised floats multiplied by alpha.
template <class Sample>
std::vector<Sample> Samples(const World& image, int channels, bool premultiply) {
  std::vector<Sample> samples(static_cast<size_t>(image.width()) * image.height() * channels);
  size_t at = 0;
  for (A_long y = 0; y < image.height(); ++y) {
    for (A_long x = 0; x < image.width(); ++x) {
      Argb pixel = image.Get(x, y);
      double values[4] = {pixel.red, pixel.green, pixel.blue, pixel.alpha};
      for (double& v : values) {
        if (image.depth() == Depth::k16) v = HostToFile16(v);
        if (premultiply && image.depth() == Depth::k8) v = v / 255.0;
        if (premultiply && image.depth() == Depth::k16) v = v / 65535.0;
      }
      if (premultiply) {
        for (int c = 0; c < 3; ++c) values[c] = values[c] * values[3];
      }
      for (int c = 0; c < channels; ++c) samples[at++] = ToSample<Sample>(values[c]);
    }
  }
  return samples;
}

}  // namespace

void CheckWritableFormat(const std::string& target) { CreateWriter(target); }

std::vector<std::string> WriteImage(const World& image, const std::string& file,
                                    const std::string& target, const WriteSettings& settings) {
  std::unique_ptr<OIIO::ImageOutput> writer = CreateWriter(target);
  const std::string format = writer->format_name();
  const bool withAlpha = writer->supports("alpha") != 0;
  const int channels = withAlpha ? 4 : 3;
  // OpenEXR's convention is associated alpha; every other file stays straight.
  const bool premultiply = withAlpha && format == "openexr";

  std::vector<std::string> notes;
  OIIO::TypeDesc fileType = ChooseFileType(*writer, file, image.depth(), channels, target);
  OIIO::TypeDesc wanted = Candidates(image.depth()).front();
  if (fileType != wanted) {
    notes.push_back(format + " holds no " + TypeText(wanted) + " samples; wrote " +
                    TypeText(fileType) + " instead");
  }
  if (!withAlpha) notes.push_back(format + " holds no alpha; wrote red, green and blue only");

  OIIO::ImageSpec spec(image.width(), image.height(), channels, fileType);
  if (withAlpha) {
    spec.alpha_channel = 3;
    if (!premultiply) spec.attribute("oiio:UnassociatedAlpha", 1);
  }
  ApplyWriteSettings(spec, settings, format);
  if (!writer->open(file, spec)) {
    throw UsageError("cannot write " + target + ": " + writer->geterror());
  }
  bool written = false;
  if (premultiply || image.depth() == Depth::k32) {
    written = writer->write_image(OIIO::TypeDesc::FLOAT,
                                  Samples<float>(image, channels, premultiply).data());
  } else if (image.depth() == Depth::k16) {
    written = writer->write_image(OIIO::TypeDesc::UINT16,
                                  Samples<uint16_t>(image, channels, false).data());
  } else {
    written =
        writer->write_image(OIIO::TypeDesc::UINT8, Samples<uint8_t>(image, channels, false).data());
  }
  bool closed = writer->close();
  if (!written || !closed) {
    throw UsageError("cannot write " + target + ": " + writer->geterror());
  }
  return notes;
}

}  // namespace prismdrifter
