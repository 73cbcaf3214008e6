// Reading an image file into host pixel values.
#include <OpenImageIO/imageio.h>

#include <algorithm>
#include <cstdint>

#include "depth_conversion.h"
#include "errors.h"
#include "image_file.h"
#include "image_limits.h"

namespace prismdrifter {
namespace {

using standin::Argb;
using standin::Depth;
using standin::World;

// Signed 8- and 16-bit files choose the same depths as unsigned ones; ReadImage then asks for
// unsigned samples and leaves that conversion to OpenImageIO.
standin::Depth DepthOfFormat(OIIO::TypeDesc format) {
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
  // The highest index plus one: colour in 0 to 2 and alpha in 3 give 4, a lone grey channel gives
  // 1. ReadImage has already refused files without channels, so the result is at least 1.
  return std::max({plan.red, plan.green, plan.blue, plan.alpha}) + 1;
}

// Takes alpha out first, wherever it stands, and gives the remaining channels their roles in file
// order, without looking at their names. Alpha at 0 of four channels gives red 1, green 2 and blue
// 3. With fewer than three colour channels the first serves as all three; a file of alpha alone
// keeps -1 for them, which Channel turns into 0.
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
  // Without alpha even an OpenEXR file takes the straight path, as there is nothing to divide by.
  if (plan.alpha < 0) return false;
  std::string format = input.format_name();
  if (format == "openexr") return true;
  return format == "tiff" && input.spec().get_int_attribute("oiio:UnassociatedAlpha", 0) != 1;
}

// `missing` is on the scale of the samples, so an absent channel goes through the same conversion
// as one that was read.
template <class Sample>
double Channel(const Sample* pixel, int channel, double missing) {
  return channel < 0 ? missing : static_cast<double>(pixel[channel]);
}

// Straight files: read at the depth's own type and convert value by value.
template <class Sample>
void FillStraight(const std::vector<Sample>& samples, int channels, const ChannelPlan& plan,
                  double full, World& world) {
  const A_long width = world.width();
  for (A_long y = 0; y < world.height(); ++y) {
    for (A_long x = 0; x < width; ++x) {
      // Samples lie row by row with `channels` of them per pixel. The cast comes first so that the
      // whole index is computed in size_t, not in a narrower type.
      const Sample* pixel = &samples[(static_cast<size_t>(y) * width + x) * channels];
      Argb value{Channel(pixel, plan.alpha, full), Channel(pixel, plan.red, 0.0),
                 Channel(pixel, plan.green, 0.0), Channel(pixel, plan.blue, 0.0)};
      // Only 16 bits need a change here: 8-bit and float samples already are host values. A
      // missing alpha enters as 65535 and so becomes the host's full 32768.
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
// straight values to the depth.
void FillUnpremultiplied(const std::vector<float>& samples, int channels, const ChannelPlan& plan,
                         World& world) {
  const A_long width = world.width();
  for (A_long y = 0; y < world.height(); ++y) {
    for (A_long x = 0; x < width; ++x) {
      const float* pixel = &samples[(static_cast<size_t>(y) * width + x) * channels];
      double alpha = Channel(pixel, plan.alpha, 1.0);
      double colour[3] = {Channel(pixel, plan.red, 0.0), Channel(pixel, plan.green, 0.0),
                          Channel(pixel, plan.blue, 0.0)};
      // Where alpha is zero the colour carries nothing to divide; keep it.
      if (alpha > 0.0) {
        // A stored 0.2 at alpha 0.5 gives a straight 0.4. Results above 1 are not limited at this
        // point; the conversions below receive them as they are.
        for (double& c : colour) c = c / alpha;
      }
      Argb value{alpha, colour[0], colour[1], colour[2]};
      if (world.depth() == Depth::k8) {
        value = Argb{Quantise(alpha, 255.0), Quantise(colour[0], 255.0), Quantise(colour[1], 255.0),
                     Quantise(colour[2], 255.0)};
      } else if (world.depth() == Depth::k16) {
        auto host16 = [](double v) {
          // Goes by way of the 16-bit file scale, so associated and straight files share
          // FileToHost16 and end on the same host scale.
          return static_cast<double>(FileToHost16(static_cast<uint16_t>(Quantise(v, 65535.0))));
        };
        value = Argb{host16(alpha), host16(colour[0]), host16(colour[1]), host16(colour[2])};
      } else {
        value = Argb{ToFloatComponent(alpha), ToFloatComponent(colour[0]),
                     ToFloatComponent(colour[1]), ToFloatComponent(colour[2])};
      }
      world.Set(x, y, value);
    }
  }
}

// `count` must be width * height * `channels`: read_image gets a bare pointer and fills that many
// samples without knowing the vector's size.
template <class Sample>
std::vector<Sample> ReadSamples(OIIO::ImageInput& input, OIIO::TypeDesc type, int channels,
                                size_t count, const std::string& path) {
  std::vector<Sample> samples(count);
  // The zeros pick the first subimage, its full-size level and the first channel; `channels` is
  // the end of the range, itself not read.
  if (!input.read_image(0, 0, 0, channels, type, samples.data())) {
    throw UsageError("cannot read input " + path + ": " + input.geterror());
  }
  return samples;
}

}  // namespace

std::unique_ptr<World> ReadImage(const std::string& path, std::optional<Depth> depth,
                                 int64_t maxPixels) {
  OIIO::ImageSpec config;
  config.attribute("oiio:UnassociatedAlpha", 1);  // leave straight alpha straight
  std::unique_ptr<OIIO::ImageInput> input = OIIO::ImageInput::open(path, &config);
  if (!input) {
    // A failed open leaves no ImageInput to ask, so the reason comes from the library-wide
    // geterror.
    std::string reason = OIIO::geterror();
    throw UsageError("cannot read input " + path + ": " +
                     (reason.empty() ? "not an image file OpenImageIO can read" : reason));
  }
  // Refers into `input`, which must therefore outlive every use of it below.
  const OIIO::ImageSpec& spec = input->spec();
  // spec.depth counts the slices of a volume, not bits.
  if (spec.width < 1 || spec.height < 1 || spec.nchannels < 1 || spec.depth > 1) {
    throw UsageError("cannot read input " + path + ": " + std::to_string(spec.width) + "x" +
                     std::to_string(spec.height) + " with " + std::to_string(spec.nchannels) +
                     " channels is not a picture this command can hold");
  }
  ChannelPlan plan = PlanChannels(spec);
  const int channels = ChannelsToRead(plan);
  // Only the header has been read so far: refuse before allocating anything.
  CheckImageSize(path, spec.width, spec.height, channels, maxPixels);

  Depth chosen = depth ? *depth : DepthOfFormat(spec.format);
  auto world = std::make_unique<World>(spec.width, spec.height, chosen);
  // Each factor is cast so that the product cannot overflow int.
  const size_t count = static_cast<size_t>(spec.width) * static_cast<size_t>(spec.height) *
                       static_cast<size_t>(channels);

  // Tested before the depth, because associated samples are read as float whatever the depth: the
  // division needs fractions that integer samples would have rounded away.
  if (HoldsAssociatedAlpha(*input, plan)) {
    FillUnpremultiplied(ReadSamples<float>(*input, OIIO::TypeDesc::FLOAT, channels, count, path),
                        channels, plan, *world);
  } else if (chosen == Depth::k8) {
    // The number passed is full alpha on the scale of the samples read: 255 here, 65535 and 1.0 in
    // the branches below.
    FillStraight(ReadSamples<uint8_t>(*input, OIIO::TypeDesc::UINT8, channels, count, path),
                 channels, plan, 255.0, *world);
  } else if (chosen == Depth::k16) {
    FillStraight(ReadSamples<uint16_t>(*input, OIIO::TypeDesc::UINT16, channels, count, path),
                 channels, plan, 65535.0, *world);
  } else {
    FillStraight(ReadSamples<float>(*input, OIIO::TypeDesc::FLOAT, channels, count, path),
                 channels, plan, 1.0, *world);
  }
  return world;
}

}  // namespace prismdrifter
