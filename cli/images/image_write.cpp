// Writing host pixel values to an image file.
#include <OpenImageIO/imageio.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <type_traits>

#include "common/errors.h"
#include "files/checked_file.h"
#include "images/colour_spaces.h"
#include "images/depth_conversion.h"
#include "images/image_file.h"
#include "images/library_chatter.h"
#include "images/metadata_blocks.h"
#include "images/write_attributes.h"

namespace prismdrifter {
namespace {

using host_runtime::Argb;
using host_runtime::Depth;
using host_runtime::World;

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
std::vector<OIIO::TypeDesc> DepthCandidates(Depth depth) {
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
// once it is open; try each candidate on a one-pixel image and keep the first
// it takes as is. The probes go to memory (`proxied`) or to `file`, which the
// real write empties again: never to the disk, whose failures would read as
// a type the format refuses.
OIIO::TypeDesc ChooseFileType(OIIO::ImageOutput& writer, const std::string& file, bool proxied,
                              const std::vector<OIIO::TypeDesc>& candidates, int channels,
                              const std::string& target) {
  OIIO::TypeDesc fallback = OIIO::TypeDesc::UNKNOWN;
  for (OIIO::TypeDesc candidate : candidates) {
    OIIO::Filesystem::IOVecOutput scratch;
    if (proxied) writer.set_ioproxy(&scratch);
    OIIO::ImageSpec probe(1, 1, channels, candidate);
    const bool opened = writer.open(file, probe);
    const OIIO::TypeDesc taken = writer.spec().format;
    if (opened) {
      std::vector<float> zeros(static_cast<size_t>(channels), 0.0f);
      writer.write_image(OIIO::TypeDesc::FLOAT, zeros.data());
      writer.close();
    }
    writer.geterror();
    if (proxied) writer.set_ioproxy(nullptr);  // the scratch ends with this round
    if (!opened) continue;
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

// A host component as the straight file sample the general loop makes of it.
inline uint8_t FileSample(A_u_char component) { return component; }
inline uint16_t FileSample(A_u_short component) { return HostToFile16(component); }
inline float FileSample(PF_FpShort component) {
  return ToFloatComponent(static_cast<double>(component));
}

// Straight samples row by row without the per-pixel lookups: the common
// case, and most of the writer's own CPU besides compression.
template <class Pixel, int kChannels, class Sample>
void FillStraightRows(const World& image, A_long firstRow, A_long endRow,
                      std::vector<Sample>& samples) {
  Sample* at = samples.data();
  const A_long width = image.width();
  for (A_long y = firstRow; y < endRow; ++y) {
    const Pixel* row = static_cast<const Pixel*>(image.Row(y));
    for (A_long x = 0; x < width; ++x, at += kChannels) {
      const Pixel& pixel = row[x];
      at[0] = FileSample(pixel.red);
      at[1] = FileSample(pixel.green);
      at[2] = FileSample(pixel.blue);
      if constexpr (kChannels == 4) at[3] = FileSample(pixel.alpha);
    }
  }
}

template <class Pixel, class Sample>
void FillStraightRows(const World& image, int channels, A_long firstRow, A_long endRow,
                      std::vector<Sample>& samples) {
  if (channels == 4) return FillStraightRows<Pixel, 4>(image, firstRow, endRow, samples);
  FillStraightRows<Pixel, 3>(image, firstRow, endRow, samples);
}

// The image's values as the file's samples (alpha last), in the type handed to
// the writer: 8-bit as is, 16-bit scaled to 65535, float as is; or, for a
// premultiplied file, normalised floats multiplied by alpha, plus the light
// picture's colour times its coverage. With `convert`, normalised floats whose
// straight colour went through that transform first.
template <class Sample>
void FillSamples(const World& image, const World* light, int channels, bool premultiply,
                 const OIIO::ColorProcessor* convert, A_long firstRow, A_long endRow,
                 std::vector<Sample>& samples) {
  if (!premultiply && !convert && (channels == 3 || channels == 4)) {
    if constexpr (std::is_same_v<Sample, uint8_t>) {
      if (image.depth() == Depth::k8)
        return FillStraightRows<PF_Pixel>(image, channels, firstRow, endRow, samples);
    } else if constexpr (std::is_same_v<Sample, uint16_t>) {
      if (image.depth() == Depth::k16)
        return FillStraightRows<PF_Pixel16>(image, channels, firstRow, endRow, samples);
    } else if constexpr (std::is_same_v<Sample, float>) {
      if (image.depth() == Depth::k32)
        return FillStraightRows<PF_PixelFloat>(image, channels, firstRow, endRow, samples);
    }
  }
  const bool normalise = premultiply || convert;
  auto normalised = [normalise](const World& world, A_long x, A_long y, double values[4]) {
    Argb pixel = world.Get(x, y);
    values[0] = pixel.red, values[1] = pixel.green, values[2] = pixel.blue;
    values[3] = pixel.alpha;
    for (int c = 0; c < 4; ++c) {
      double& v = values[c];
      if (world.depth() == Depth::k16) v = HostToFile16(v);
      if (normalise && world.depth() == Depth::k8) v = v / 255.0;
      if (normalise && world.depth() == Depth::k16) v = v / 65535.0;
    }
  };
  // A row's straight colour in the output's space, converted in float.
  auto convertedRow = [&](const World& world, A_long y, std::vector<float>& rgb) {
    rgb.resize(static_cast<size_t>(world.width()) * 3);
    for (A_long x = 0; x < world.width(); ++x) {
      double values[4];
      normalised(world, x, y, values);
      for (int c = 0; c < 3; ++c) rgb[static_cast<size_t>(x) * 3 + c] = ToFloatComponent(values[c]);
    }
    ConvertRgbRows(*convert, rgb.data(), world.width(), 1);
  };
  std::vector<float> colour, glowColour;
  size_t at = 0;
  for (A_long y = firstRow; y < endRow; ++y) {
    if (convert) {
      convertedRow(image, y, colour);
      if (premultiply && light) convertedRow(*light, y, glowColour);
    }
    for (A_long x = 0; x < image.width(); ++x) {
      double values[4];
      normalised(image, x, y, values);
      if (convert) {
        for (int c = 0; c < 3; ++c) values[c] = colour[static_cast<size_t>(x) * 3 + c];
      }
      if (premultiply) {
        for (int c = 0; c < 3; ++c) values[c] = values[c] * values[3];
        if (light) {
          double glow[4];
          normalised(*light, x, y, glow);
          if (convert) {
            for (int c = 0; c < 3; ++c) glow[c] = glowColour[static_cast<size_t>(x) * 3 + c];
          }
          for (int c = 0; c < 3; ++c) values[c] = values[c] + glow[c] * glow[3];
        }
      }
      for (int c = 0; c < channels; ++c) samples[at++] = ToSample<Sample>(values[c]);
    }
  }
}

// Rows written at a time: strips of about this many bytes keep the writer's
// own buffer small beside the image.
constexpr size_t kStripBytes = size_t{4} << 20;

template <class Sample>
bool WriteInStrips(OIIO::ImageOutput& writer, const World& image, const World* light, int channels,
                   bool premultiply, const OIIO::ColorProcessor* convert, OIIO::TypeDesc type) {
  const size_t rowSamples = static_cast<size_t>(image.width()) * static_cast<size_t>(channels);
  const A_long stripRows = static_cast<A_long>(std::clamp<size_t>(
      kStripBytes / (rowSamples * sizeof(Sample)), 1, static_cast<size_t>(image.height())));
  std::vector<Sample> samples(rowSamples * static_cast<size_t>(stripRows));
  const int top = writer.spec().y;  // scanlines count from the data window's origin
  for (A_long first = 0; first < image.height(); first += stripRows) {
    const A_long end = std::min(first + stripRows, image.height());
    FillSamples(image, light, channels, premultiply, convert, first, end, samples);
    if (!writer.write_scanlines(top + first, top + end, 0, type, samples.data())) return false;
  }
  return true;
}

// The sample types a source keeps when the render runs at its own depth
// (the others were rendered at the depth nearest them).
bool KeepsSampleType(OIIO::TypeDesc type) {
  return type == OIIO::TypeDesc::UINT8 || type == OIIO::TypeDesc::UINT16 ||
         type == OIIO::TypeDesc::HALF || type == OIIO::TypeDesc::FLOAT;
}

std::vector<OIIO::TypeDesc> Candidates(const World& image, const FileDescription* source) {
  std::vector<OIIO::TypeDesc> candidates = DepthCandidates(image.depth());
  if (source && KeepsSampleType(source->sampleType)) {
    candidates.erase(std::remove(candidates.begin(), candidates.end(), source->sampleType),
                     candidates.end());
    candidates.insert(candidates.begin(), source->sampleType);
  }
  return candidates;
}

template <class Pixel>
bool AlphaEverywhere(const World& image, decltype(Pixel::alpha) full) {
  for (A_long y = 0; y < image.height(); ++y) {
    const Pixel* row = static_cast<const Pixel*>(image.Row(y));
    for (A_long x = 0; x < image.width(); ++x) {
      if (!(row[x].alpha == full)) return false;  // NaN is not opaque either
    }
  }
  return true;
}

bool FullyOpaque(const World& image) {
  switch (image.depth()) {
    case Depth::k16:
      return AlphaEverywhere<PF_Pixel16>(image, 32768);
    case Depth::k32:
      return AlphaEverywhere<PF_PixelFloat>(image, 1.0f);
    case Depth::k8:
      break;
  }
  return AlphaEverywhere<PF_Pixel>(image, 255);
}

// How one picture of the output is written.
struct PlannedPicture {
  OIIO::ImageSpec spec;
  bool premultiply = false;
  OIIO::ColorProcessorHandle toOutputSpace;  // none: the colour is written as rendered
};

// The output's colour space by the plan: the conversion out, the tag where
// the format has a place for it, and no ICC profile of the input once the
// pixels have left the input's space.
void PlanPictureColour(const ColourRequest& request, const OutputImage& output,
                       const std::string& format, PlannedPicture& picture) {
  const FileDescription* source = output.source;
  const ColourPlan plan =
      PlanColour(request, source ? source->formatName : std::string(),
                 source ? source->colourSpace : std::string(), format, source == nullptr);
  if (plan.ConvertsOut()) picture.toOutputSpace = ColourTransform(plan.working, plan.output);
  const bool converted = plan.ConvertsIn() || plan.ConvertsOut();
  // PNG has chunks for it. OpenImageIO 2.4's TIFF writer given the tag
  // writes a file it cannot read back, and other formats keep none.
  if (format == "png" && !plan.output.empty() && (converted || request.output)) {
    picture.spec.attribute("oiio:ColorSpace", plan.output);
  }
  if (converted && plan.output != plan.input) picture.spec.erase_attribute("ICCProfile");
}

// Chooses channels and sample type for `output` in the writer's format and
// adds to `notes` what the format could not hold.
PlannedPicture PlanPicture(OIIO::ImageOutput& writer, const std::string& file, bool proxied,
                           const OutputImage& output, const std::string& target,
                           std::vector<std::string>& notes) {
  const World& image = *output.image;
  const std::string format = writer.format_name();
  const bool opaque = FullyOpaque(image);
  const bool wantsAlpha = !output.source || output.source->hasAlpha || !opaque;
  const bool withAlpha = wantsAlpha && writer.supports("alpha") != 0;
  const int channels = withAlpha ? 4 : 3;

  std::vector<OIIO::TypeDesc> candidates = Candidates(image, output.source);
  OIIO::TypeDesc fileType = ChooseFileType(writer, file, proxied, candidates, channels, target);
  if (fileType != candidates.front()) {
    notes.push_back(format + " holds no " + TypeText(candidates.front()) + " samples; wrote " +
                    TypeText(fileType) + " instead");
  }
  if (!withAlpha && !opaque) {
    notes.push_back(format + " holds no alpha; wrote red, green and blue only");
  }
  PlannedPicture picture;
  // OpenEXR's convention is associated alpha; every other file stays straight.
  picture.premultiply = withAlpha && format == "openexr";
  picture.spec = OIIO::ImageSpec(image.width(), image.height(), channels, fileType);
  if (output.source) ApplyDescription(*output.source, image.width(), image.height(), picture.spec);
  // OpenImageIO's JPEG writer makes an IPTC by-line of both the EXIF artist
  // and the IPTC creator, and a reader joins the two: one name read from a
  // JPEG would come back as "Jane Doe; Jane Doe".
  if (format == "jpeg" && picture.spec.get_string_attribute("IPTC:Creator") ==
                              picture.spec.get_string_attribute("Artist")) {
    picture.spec.erase_attribute("IPTC:Creator");
  }
  if (format == "jpeg") AddExifResolutionUnit(picture.spec);
  if (output.light && !picture.premultiply) {
    notes.push_back(format +
                    " holds straight alpha, which cannot carry colour where alpha is 0: the "
                    "input's light there (glow, fire) is not written; write OpenEXR to keep it");
  }
  if (withAlpha) {
    picture.spec.alpha_channel = 3;
    if (!picture.premultiply) picture.spec.attribute("oiio:UnassociatedAlpha", 1);
  }
  return picture;
}

bool WritePixels(OIIO::ImageOutput& writer, const OutputImage& output, int channels,
                 const PlannedPicture& picture) {
  const World& image = *output.image;
  const bool premultiply = picture.premultiply;
  const World* light = premultiply ? output.light : nullptr;
  const OIIO::ColorProcessor* convert = picture.toOutputSpace.get();
  if (premultiply || convert || image.depth() == Depth::k32) {
    return WriteInStrips<float>(writer, image, light, channels, premultiply, convert,
                                OIIO::TypeDesc::FLOAT);
  }
  if (image.depth() == Depth::k16) {
    return WriteInStrips<uint16_t>(writer, image, nullptr, channels, false, nullptr,
                                   OIIO::TypeDesc::UINT16);
  }
  return WriteInStrips<uint8_t>(writer, image, nullptr, channels, false, nullptr,
                                OIIO::TypeDesc::UINT8);
}

bool HoldsSubimages(OIIO::ImageOutput& writer) {
  return writer.supports("multiimage") != 0;  // declared up front, then appended one by one
}

}  // namespace

void CheckWritableFormat(const std::string& target) { CreateWriter(target); }

void CheckHoldsSubimages(const std::string& target, size_t count, const std::string& input) {
  if (count < 2) return;
  std::unique_ptr<OIIO::ImageOutput> writer = CreateWriter(target);
  if (HoldsSubimages(*writer)) return;
  throw UsageError("cannot write " + target + ": " + input + " holds " + std::to_string(count) +
                   " subimages (pages, frames or parts) and " + writer->format_name() +
                   " holds one picture a file; name an output that holds several (.tif, .exr, "
                   ".gif)");
}

std::vector<std::string> WriteImages(const std::vector<OutputImage>& images,
                                     const std::string& file, const std::string& target,
                                     const WriteSettings& settings, const ColourRequest* colour) {
  // Declared before the writer, so it outlives the writer that points to it.
  std::optional<CheckedFile> checked;
  std::unique_ptr<OIIO::ImageOutput> writer = CreateWriter(target);
  // A format that takes no proxy writes into memory, copied with checked
  // writes once it is done; so does a file of several subimages, for which
  // OpenImageIO 2.4 goes round the proxy (OpenEXR) or loses all pages but
  // one (TIFF).
  // So does a picture whose XMP or IPTC is put in once the writer is done.
  MetadataBlocks blocks;
  if (images.size() == 1 && images.front().source && HoldsMetadataBlocks(writer->format_name())) {
    blocks = images.front().source->blocks;
    OIIO::ImageSpec described;
    ApplyDescription(*images.front().source, 1, 1, described);
    AddExifResolutionUnit(described);  // for the EXIF block made beside a PNG's own
    blocks.exif = ExifBlockFor(writer->format_name(), described);
  }
  const bool proxied = writer->supports("ioproxy") != 0 && images.size() == 1 && blocks.empty();
  std::optional<MemoryFile> memory;
  if (!proxied) memory.emplace();
  const std::string libraryFile = proxied ? file : memory->path();

  std::vector<std::string> notes;
  std::vector<PlannedPicture> pictures;
  for (const OutputImage& output : images) {
    PlannedPicture picture = PlanPicture(*writer, libraryFile, proxied, output, target, notes);
    ApplyWriteSettings(picture.spec, settings, writer->format_name(),
                       output.source ? output.source->jpegSubsampling : std::string());
    if (colour) PlanPictureColour(*colour, output, writer->format_name(), picture);
    pictures.push_back(std::move(picture));
  }
  std::sort(notes.begin(), notes.end());
  notes.erase(std::unique(notes.begin(), notes.end()), notes.end());

  checked.emplace(file, target);
  if (proxied && !writer->set_ioproxy(&*checked)) {
    throw UsageError("cannot write " + target + ": " + OneLine(writer->geterror()));
  }
  std::vector<OIIO::ImageSpec> specs;
  for (const PlannedPicture& picture : pictures) specs.push_back(picture.spec);
  const bool several = specs.size() > 1;
  bool opened = several ? writer->open(libraryFile, static_cast<int>(specs.size()), specs.data())
                        : writer->open(libraryFile, specs.front());
  for (size_t i = 0; opened && i < images.size(); ++i) {
    if (i > 0 && !writer->open(libraryFile, specs[i], OIIO::ImageOutput::AppendSubimage)) {
      opened = false;
      break;
    }
    if (!WritePixels(*writer, images[i], specs[i].nchannels, pictures[i])) {
      opened = false;
    }
  }
  // Only a failed call counts: OpenImageIO 2.4 also leaves a message behind
  // after writing a multi-page TIFF that is whole.
  const bool closed = writer->close();
  if (!opened || !closed) {
    // The failed write itself says more than what the library made of it.
    const int failure = checked->Failure();
    throw UsageError("cannot write " + target + ": " +
                     (failure != 0 ? std::strerror(failure) : OneLine(writer->geterror())));
  }
  writer->geterror();
  if (memory && !blocks.empty()) {
    const std::string bytes = WithMetadataBlocks(memory->Contents(), writer->format_name(), blocks);
    if (checked->write(bytes.data(), bytes.size()) != bytes.size()) {
      throw UsageError("cannot write " + target + ": " + std::strerror(checked->Failure()));
    }
  } else if (memory) {
    checked->CopyFrom(memory->descriptor());
  } else if (checked->size() == 0 && checked->Failure() == 0) {
    // The writer went round the proxy: nothing vouches for what it wrote.
    throw UsageError("cannot write " + target + ": the " + writer->format_name() +
                     " writer did not write through the checked file");
  }
  checked->Finish();
  return notes;
}

}  // namespace prismdrifter
