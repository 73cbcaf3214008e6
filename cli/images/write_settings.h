// How the output file is compressed: --compression and --quality as given.
#pragma once

#include <optional>
#include <string>

namespace prismdrifter {

struct WriteSettings {
  std::optional<std::string> compression;  // METHOD or METHOD:LEVEL, as typed
  std::optional<int> quality;              // 1 to 100
  std::optional<std::string> subsampling;  // JPEG chroma: 4:4:4, 4:2:2 or 4:2:0
};

// zlib level of PNG files when --compression does not say: about a fifth of
// the time of zlib's usual level 6 for files about 5 % larger.
constexpr int kDefaultPngLevel = 4;
// The chroma subsamplings a JPEG output is written with.
inline bool IsJpegSubsampling(const std::string& text) {
  return text == "4:4:4" || text == "4:2:2" || text == "4:2:0";
}

// JPEG quality when --quality does not say.
constexpr int kDefaultJpegQuality = 98;

}  // namespace prismdrifter
