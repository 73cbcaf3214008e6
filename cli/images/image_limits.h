// How large an input image the command agrees to read. A file's header can
// claim any size; the claim is checked before anything is allocated for it,
// so a hostile or damaged file (or a small file that decompresses to a huge
// picture) is refused instead of taking the machine's memory.
#pragma once

#include <cstdint>
#include <string>

namespace prismdrifter {

// 8192 x 8192. A float render holds about 64 bytes a pixel (file samples,
// full-resolution layer, output), so the default stays near 4 GiB.
constexpr int64_t kDefaultMaxPixels = int64_t{1} << 26;
// The largest --max-pixels: a world's bytes must stay addressable by its
// signed 32-bit rowbytes arithmetic.
constexpr int64_t kLargestMaxPixels = INT32_MAX / 4;
// Channels read per pixel that --max-pixels budgets for (red, green, blue, alpha).
constexpr int64_t kBudgetedChannels = 4;

// --max-pixels N: a whole number from 1 to kLargestMaxPixels. Throws UsageError.
int64_t ParseMaxPixels(const std::string& text);

// Throws UsageError naming the claimed size and the limit when width x height
// exceeds maxPixels, or when the channels to read (those up to the last one
// used) would take more samples than maxPixels x 4.
void CheckImageSize(const std::string& path, int64_t width, int64_t height, int64_t channelsRead,
                    int64_t maxPixels);

}  // namespace prismdrifter
