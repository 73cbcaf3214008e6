/*
 * Turns the pixel limit's text into a number and holds an input's claimed size against it,
 * throwing UsageError in both cases when the value is out of bounds.
 */
#include "images/image_limits.h"

#include "common/errors.h"
#include "common/number_text.h"

namespace prismdrifter {

int64_t ParseMaxPixels(const std::string& text) {
  std::optional<int64_t> pixels = ReadWholeNumber(text);
  // The empty result has to be tested first, because both range tests dereference it.
  if (!pixels || *pixels < 1 || *pixels > kLargestMaxPixels) {
    throw UsageError("--max-pixels takes a whole number from 1 to " +
                     std::to_string(kLargestMaxPixels) + ", not '" + text + "'");
  }
  return *pixels;
}

void CheckImageSize(const std::string& path, int64_t width, int64_t height, int64_t channelsRead,
                    int64_t maxPixels) {
  // Both sides are below 2^31 here, so the products cannot overflow.
  const std::string size = std::to_string(width) + "x" + std::to_string(height);
  const int64_t pixels = width * height;
  if (pixels > maxPixels) {
    throw UsageError("cannot read input " + path + ": its " + size + " = " +
                     std::to_string(pixels) + " pixels are more than the limit of " +
                     std::to_string(maxPixels) + " (--max-pixels)");
  }
  // A picture within the pixel limit can still fail here: with maxPixels 100, 10x10 passes above,
  // but 5 channels make 500 samples against a budget of 400.
  if (pixels * channelsRead > maxPixels * kBudgetedChannels) {
    throw UsageError("cannot read input " + path + ": its " + size + " pixels with " +
                     std::to_string(channelsRead) +
                     " channels to read are more than the limit of " + std::to_string(maxPixels) +
                     " pixels of 4 channels (--max-pixels)");
  }
}

}  // namespace prismdrifter
