// Reading an image file into host pixel values.
#include <OpenImageIO/imageio.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <type_traits>

#include "common/errors.h"
#include "files/regular_file.h"
#include "images/depth_conversion.h"
#include "images/image_file.h"
#include "images/image_limits.h"
#include "images/library_chatter.h"
#include "images/orientation.h"

namespace prismdrifter {
namespace {

using host_runtime::Argb;
using host_runtime::Depth;
using host_runtime::World;

host_runtime::Depth DepthOfFormat(OIIO::TypeDesc format) {
  if (format == OIIO::TypeDesc::UINT8 || format == OIIO::TypeDesc::INT8) return Depth::k8;
  if (format == OIIO::TypeDesc::UINT16 || format == OIIO::TypeDesc::INT16) return Depth::k16;
  return Depth::k32;
}

// Which of the file's channels hold red, green, blue and alpha (-1: none).
struct ChannelPlan {
  int red = -1, green = -1, blue = -1, alpha = -1;
};

// Channels 0 up to the last one the plan uses: a file's further channels
// are never read.
int ChannelsToRead(const ChannelPlan& plan) {
  return std::max({plan.red, plan.green, plan.blue, plan.alpha}) + 1;
}

ChannelPlan PlanChannels(const OIIO::ImageSpec& spec) {
  ChannelPlan plan;
  if (spec.alpha_channel >= 0 && spec.alpha_channel < spec.nchannels)
    plan.alpha = spec.alpha_channel;
  std::vector<int> colour;
  for (int c = 0; c < spec.nchannels; ++c) {
    if (c != plan.alpha) colour.push_back(c);
  }
  if (colour.size() >= 3) {
    plan.red = colour[0], plan.green = colour[1], plan.blue = colour[2];
  } else if (!colour.empty()) {
    plan.red = plan.green = plan.blue = colour[0];  // grey
  }
  return plan;
}

// OpenEXR stores associated alpha by convention, and so does a TIFF that is
// not marked unassociated; everything else we ask OIIO to leave straight.
bool HoldsAssociatedAlpha(const OIIO::ImageInput& input, const ChannelPlan& plan) {
  if (plan.alpha < 0) return false;
  std::string format = input.format_name();
  if (format == "openexr") return true;
  return format == "tiff" && input.spec().get_int_attribute("oiio:UnassociatedAlpha", 0) != 1;
}

template <class Sample>
double Channel(const Sample* pixel, int channel, double missing) {
  return channel < 0 ? missing : static_cast<double>(pixel[channel]);
}

// A strip of stored rows and how to find an upright pixel in it.
template <class Sample>
struct StoredSamples {
  std::vector<Sample> samples;
  int channels = 0;
  long long width = 0, height = 0;  // the whole picture as stored
  int orientation = 1;
  long long firstRow = 0;  // of the strip
  // The upright rows the strip fills: all of them when the picture is turned.
  A_long firstUpright = 0, endUpright = 0;

  const Sample* Pixel(A_long x, A_long y) const {
    StoredPixel at = StoredPixelOf(orientation, x, y, width, height);
    return &samples[(static_cast<size_t>(at.y - firstRow) * static_cast<size_t>(width) +
                     static_cast<size_t>(at.x)) *
                    static_cast<size_t>(channels)];
  }
};

// A stored sample as the host component World::Set would make of it.
inline A_u_char HostComponent(uint8_t sample) { return sample; }
inline A_u_short HostComponent(uint16_t sample) { return FileToHost16(sample); }
inline PF_FpShort HostComponent(float sample) {
  return static_cast<float>(static_cast<double>(sample));  // as through Argb's doubles
}

// The same values as the general loop for an upright strip, row by row
// without the per-pixel lookups: the common case, and most of reading's CPU.
// Red, green and blue in the first three samples, alpha (if any) in the
// fourth: the layout of nearly every file, with the indices fixed so the
// loop can vectorise.
template <class Pixel, int kChannels, class Sample>
void FillColourRows(const StoredSamples<Sample>& stored, Sample full, World& world) {
  const A_long width = world.width();
  for (A_long y = stored.firstUpright; y < stored.endUpright; ++y) {
    const Sample* pixel = &stored.samples[static_cast<size_t>(y - stored.firstRow) *
                                          static_cast<size_t>(width) * kChannels];
    Pixel* out = static_cast<Pixel*>(world.Row(y));
    for (A_long x = 0; x < width; ++x, pixel += kChannels) {
      out[x].alpha = HostComponent(kChannels == 4 ? pixel[kChannels - 1] : full);
      out[x].red = HostComponent(pixel[0]);
      out[x].green = HostComponent(pixel[1]);
      out[x].blue = HostComponent(pixel[2]);
    }
  }
}

template <class Pixel, class Sample>
void FillUprightRows(const StoredSamples<Sample>& stored, const ChannelPlan& plan, Sample full,
                     World& world) {
  if (plan.red == 0 && plan.green == 1 && plan.blue == 2) {
    if (plan.alpha < 0 && stored.channels == 3)
      return FillColourRows<Pixel, 3>(stored, full, world);
    if (plan.alpha == 3 && stored.channels == 4)
      return FillColourRows<Pixel, 4>(stored, full, world);
  }
  const A_long width = world.width();
  const size_t channels = static_cast<size_t>(stored.channels);
  for (A_long y = stored.firstUpright; y < stored.endUpright; ++y) {
    const Sample* pixel = &stored.samples[static_cast<size_t>(y - stored.firstRow) *
                                          static_cast<size_t>(width) * channels];
    Pixel* out = static_cast<Pixel*>(world.Row(y));
    for (A_long x = 0; x < width; ++x, pixel += channels) {
      constexpr Sample zero{};
      out[x].alpha = HostComponent(plan.alpha < 0 ? full : pixel[plan.alpha]);
      out[x].red = HostComponent(plan.red < 0 ? zero : pixel[plan.red]);
      out[x].green = HostComponent(plan.green < 0 ? zero : pixel[plan.green]);
      out[x].blue = HostComponent(plan.blue < 0 ? zero : pixel[plan.blue]);
    }
  }
}

// Straight files: read at the depth's own type and convert value by value.
template <class Sample>
void FillStraight(const StoredSamples<Sample>& stored, const ChannelPlan& plan, double full,
                  World& world) {
  if (stored.orientation == 1) {
    const Sample fullSample = static_cast<Sample>(full);
    if constexpr (std::is_same_v<Sample, uint8_t>) {
      if (world.depth() == Depth::k8)
        return FillUprightRows<PF_Pixel>(stored, plan, fullSample, world);
    } else if constexpr (std::is_same_v<Sample, uint16_t>) {
      if (world.depth() == Depth::k16)
        return FillUprightRows<PF_Pixel16>(stored, plan, fullSample, world);
    } else {
      if (world.depth() == Depth::k32)
        return FillUprightRows<PF_PixelFloat>(stored, plan, fullSample, world);
    }
  }
  const A_long width = world.width();
  for (A_long y = stored.firstUpright; y < stored.endUpright; ++y) {
    for (A_long x = 0; x < width; ++x) {
      const Sample* pixel = stored.Pixel(x, y);
      Argb value{Channel(pixel, plan.alpha, full), Channel(pixel, plan.red, 0.0),
                 Channel(pixel, plan.green, 0.0), Channel(pixel, plan.blue, 0.0)};
      if (world.depth() == Depth::k16) {
        auto host16 = [](double v) {
          return static_cast<double>(FileToHost16(static_cast<uint16_t>(v)));
        };
        value =
            Argb{host16(value.alpha), host16(value.red), host16(value.green), host16(value.blue)};
      }
      world.Set(x, y, value);
    }
  }
}

// Associated files: read as float, divide the colour by alpha, then bring the
// straight values to the depth. Colour stored where alpha is zero is light
// the file adds without covering anything; the host's straight pixels weigh
// colour by alpha and would lose it, so it goes into `light` instead, an
// opaque picture of that colour (made on the first such pixel).
void FillUnpremultiplied(const StoredSamples<float>& stored, const ChannelPlan& plan, World& world,
                         std::unique_ptr<World>& light) {
  const Depth depth = world.depth();
  const A_long width = world.width();
  for (A_long y = stored.firstUpright; y < stored.endUpright; ++y) {
    for (A_long x = 0; x < width; ++x) {
      const float* pixel = stored.Pixel(x, y);
      double alpha = Channel(pixel, plan.alpha, 1.0);
      double colour[3] = {Channel(pixel, plan.red, 0.0), Channel(pixel, plan.green, 0.0),
                          Channel(pixel, plan.blue, 0.0)};
      if (alpha > 0.0) {
        for (double& c : colour) c = c / alpha;
      } else if (alpha == 0.0 && (colour[0] != 0.0 || colour[1] != 0.0 || colour[2] != 0.0)) {
        if (!light) {
          light = std::make_unique<World>(world.width(), world.height(), depth);
          light->Fill(Argb{FullAtDepth(depth), 0.0, 0.0, 0.0});
        }
        light->Set(x, y,
                   Argb{FullAtDepth(depth), AtDepth(colour[0], depth), AtDepth(colour[1], depth),
                        AtDepth(colour[2], depth)});
        colour[0] = colour[1] = colour[2] = 0.0;
      }
      world.Set(x, y,
                Argb{AtDepth(alpha, depth), AtDepth(colour[0], depth), AtDepth(colour[1], depth),
                     AtDepth(colour[2], depth)});
    }
  }
}

[[noreturn]] void CannotRead(const std::string& path, const std::string& reason) {
  throw UsageError("cannot read input " + path + ": " + OneLine(reason));
}

// Rows read at a time: strips of about this many bytes keep the reader's
// own buffer small beside the world, however large the picture.
constexpr size_t kStripBytes = size_t{4} << 20;

// Asked for several zip-compressed strips or tiles at once, OpenImageIO 2.4
// inflates them itself on its thread pool: a strip cut short by the end of
// the file is still handed to zlib, with a length of -1 (a crash on a pool
// thread), and a strip or tile that fails to inflate may go unreported.
// Asked for one row or one tile at a time it leaves the decoding to libtiff,
// which reports both.
bool DecodesPieceByPiece(const OIIO::ImageInput& input) {
  return std::string(input.format_name()) == "tiff";
}

// The whole current subimage into `samples`, tile by tile where the file is
// tiled and DecodesPieceByPiece says so.
bool ReadWholeImage(OIIO::ImageInput& input, OIIO::TypeDesc type, int channels, void* samples) {
  const OIIO::ImageSpec& spec = input.spec();
  const int subimage = input.current_subimage();
  if (spec.tile_width <= 0 || spec.tile_height <= 0 || !DecodesPieceByPiece(input)) {
    return input.read_image(subimage, 0, 0, channels, type, samples);
  }
  const OIIO::stride_t pixelBytes = static_cast<OIIO::stride_t>(channels) * type.size();
  const OIIO::stride_t rowBytes = pixelBytes * spec.width;
  for (int y = 0; y < spec.height; y += spec.tile_height) {
    for (int x = 0; x < spec.width; x += spec.tile_width) {
      char* at = static_cast<char*>(samples) + rowBytes * y + pixelBytes * x;
      const int xEnd = std::min(x + spec.tile_width, spec.width);
      const int yEnd = std::min(y + spec.tile_height, spec.height);
      if (!input.read_tiles(subimage, 0, spec.x + x, spec.x + xEnd, spec.y + y, spec.y + yEnd,
                            spec.z, spec.z + std::max(spec.depth, 1), 0, channels, type, at,
                            pixelBytes, rowBytes)) {
        return false;
      }
    }
  }
  return true;
}

// Rows [first, first + rows) of the current subimage into `samples`, a row
// at a time where DecodesPieceByPiece says so.
bool ReadRows(OIIO::ImageInput& input, OIIO::TypeDesc type, int channels, int first, int rows,
              void* samples) {
  const OIIO::ImageSpec& spec = input.spec();
  const int subimage = input.current_subimage();
  const int perCall = DecodesPieceByPiece(input) ? 1 : rows;
  const size_t rowBytes =
      static_cast<size_t>(spec.width) * static_cast<size_t>(channels) * type.size();
  for (int done = 0; done < rows; done += perCall) {
    const int y = spec.y + first + done;
    const int count = std::min(perCall, rows - done);
    if (!input.read_scanlines(subimage, 0, y, y + count, 0, 0, channels, type,
                              static_cast<char*>(samples) + rowBytes * static_cast<size_t>(done))) {
      return false;
    }
  }
  return true;
}

// Reads the current subimage's samples strip by strip and hands each to
// `fill`. A turned picture, or a tiled file, is read in one strip. A decoder
// may hand back rows and only report the damage (a truncated JPEG comes back
// grey below the cut); any report refuses the picture.
template <class Sample, class Fill>
void ReadSamples(OIIO::ImageInput& input, OIIO::TypeDesc type, int channels, int orientation,
                 const std::string& path, Fill fill) {
  const OIIO::ImageSpec& spec = input.spec();
  StoredSamples<Sample> stored;
  stored.channels = channels;
  stored.width = spec.width;
  stored.height = spec.height;
  stored.orientation = orientation;
  const size_t rowBytes =
      static_cast<size_t>(spec.width) * static_cast<size_t>(channels) * sizeof(Sample);
  const bool inStrips = orientation == 1 && spec.tile_width == 0;
  const int stripRows =
      inStrips ? static_cast<int>(std::clamp<size_t>(kStripBytes / rowBytes, 1, spec.height))
               : spec.height;
  stored.samples.resize(static_cast<size_t>(stripRows) * static_cast<size_t>(spec.width) *
                        static_cast<size_t>(channels));
  for (int first = 0; first < spec.height; first += stripRows) {
    const int rows = std::min(stripRows, spec.height - first);
    const bool read = inStrips ? ReadRows(input, type, channels, first, rows, stored.samples.data())
                               : ReadWholeImage(input, type, channels, stored.samples.data());
    if (!read || input.has_error()) {
      std::string reason = input.geterror();
      CannotRead(path, reason.empty() ? "the image library could not decode it" : reason);
    }
    stored.firstRow = first;
    stored.firstUpright = inStrips ? first : 0;
    stored.endUpright =
        inStrips ? first + rows
                 : static_cast<A_long>(SwapsSides(orientation) ? spec.width : spec.height);
    fill(stored);
  }
}

std::unique_ptr<World> ReadSubimage(OIIO::ImageInput& input, std::optional<Depth> depth,
                                    int orientation, const std::string& path,
                                    std::unique_ptr<World>& light) {
  const OIIO::ImageSpec& spec = input.spec();
  const ChannelPlan plan = PlanChannels(spec);
  const int channels = ChannelsToRead(plan);
  const Depth chosen = depth ? *depth : DepthOfFormat(spec.format);
  const bool turned = SwapsSides(orientation);
  auto world = std::make_unique<World>(turned ? spec.height : spec.width,
                                       turned ? spec.width : spec.height, chosen);
  World& into = *world;
  if (HoldsAssociatedAlpha(input, plan)) {
    ReadSamples<float>(
        input, OIIO::TypeDesc::FLOAT, channels, orientation, path,
        [&](const StoredSamples<float>& s) { FillUnpremultiplied(s, plan, into, light); });
  } else if (chosen == Depth::k8) {
    ReadSamples<uint8_t>(
        input, OIIO::TypeDesc::UINT8, channels, orientation, path,
        [&](const StoredSamples<uint8_t>& s) { FillStraight(s, plan, 255.0, into); });
  } else if (chosen == Depth::k16) {
    ReadSamples<uint16_t>(
        input, OIIO::TypeDesc::UINT16, channels, orientation, path,
        [&](const StoredSamples<uint16_t>& s) { FillStraight(s, plan, 65535.0, into); });
  } else {
    ReadSamples<float>(input, OIIO::TypeDesc::FLOAT, channels, orientation, path,
                       [&](const StoredSamples<float>& s) { FillStraight(s, plan, 1.0, into); });
  }
  return world;
}

// Refuses a subimage this command cannot hold or that, alone or with those
// before it, is larger than the limit: from its header, before allocating.
void CheckSubimageSize(const OIIO::ImageSpec& spec, int subimage, int64_t& pixelsSoFar,
                       int64_t maxPixels, const std::string& path) {
  if (spec.width < 1 || spec.height < 1 || spec.nchannels < 1 || spec.depth > 1) {
    CannotRead(path, std::to_string(spec.width) + "x" + std::to_string(spec.height) + " with " +
                         std::to_string(spec.nchannels) +
                         " channels is not a picture this command can hold");
  }
  CheckImageSize(path, spec.width, spec.height, ChannelsToRead(PlanChannels(spec)), maxPixels);
  pixelsSoFar += static_cast<int64_t>(spec.width) * spec.height;
  if (pixelsSoFar > maxPixels) {
    CannotRead(path, "its first " + std::to_string(subimage + 1) + " subimages hold " +
                         std::to_string(pixelsSoFar) + " pixels together, more than the limit of " +
                         std::to_string(maxPixels) + " (--max-pixels)");
  }
}

// The image library opens whatever it is given and may wait for ever on a
// FIFO with no writer, or read a stream it then cannot seek back in: only
// regular files (and what links to one) are read by name.
void RefuseNonFile(const std::string& path) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) return;
  if (const char* kind = NonFileKind(status.st_mode)) {
    CannotRead(path, std::string("it is ") + kind +
                         ", not a file; name an image file, or - to read the image from standard "
                         "input");
  }
}

}  // namespace

void CheckReadableFormat(const std::string& option, const std::string& format) {
  // "tiff:tif,tiff;jpeg:jpg,jpe,jpeg;...": each format with its extensions.
  std::string lower = format;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  const std::string list = OIIO::get_string_attribute("extension_list");
  size_t at = 0;
  while (at < list.size()) {
    const size_t end = std::min(list.find(';', at), list.size());
    const size_t colon = list.find(':', at);
    if (colon < end) {
      for (size_t from = colon + 1; from < end;) {
        const size_t comma = std::min(list.find(',', from), end);
        if (list.compare(from, comma - from, lower) == 0 && comma > from) return;
        from = comma + 1;
      }
    }
    at = end + 1;
  }
  throw UsageError(option + " " + format +
                   " names no image format this command reads (png, tif, exr, jpg, ...)");
}

std::vector<SourceImage> ReadImages(const std::string& path, std::optional<Depth> depth,
                                    int64_t maxPixels) {
  RefuseNonFile(path);
  LibraryChatterSilenced quiet;
  OIIO::ImageSpec config;
  config.attribute("oiio:UnassociatedAlpha", 1);  // leave straight alpha straight
  std::unique_ptr<OIIO::ImageInput> input = OIIO::ImageInput::open(path, &config);
  if (!input) {
    std::string reason = OIIO::geterror();
    CannotRead(path, reason.empty() ? "not an image file OpenImageIO can read" : reason);
  }
  const std::string formatName = input->format_name();
  std::vector<SourceImage> images;
  int64_t pixels = 0;
  for (int subimage = 0; subimage == 0 || input->seek_subimage(subimage, 0); ++subimage) {
    if (input->has_error()) CannotRead(path, input->geterror());
    const OIIO::ImageSpec& spec = input->spec();
    CheckSubimageSize(spec, subimage, pixels, maxPixels, path);
    const int orientation = ValidOrientation(spec.get_int_attribute("Orientation", 1));
    SourceImage image;
    image.description = DescribeSource(spec, formatName, orientation);
    if (subimage == 0) {
      image.description.blocks = ReadMetadataBlocks(path, formatName);
      KeepExifResolutionUnit(image.description);
    }
    image.world = ReadSubimage(*input, depth, orientation, path, image.light);
    images.push_back(std::move(image));
  }
  input->geterror();  // what seeking past the last subimage leaves behind
  return images;
}

std::unique_ptr<World> ReadImage(const std::string& path, std::optional<Depth> depth,
                                 int64_t maxPixels) {
  std::vector<SourceImage> images = ReadImages(path, depth, maxPixels);
  if (images.size() > 1) {
    throw UsageError("cannot read input " + path + ": it holds " + std::to_string(images.size()) +
                     " subimages where one picture is read");
  }
  return std::move(images.front().world);
}

}  // namespace prismdrifter
