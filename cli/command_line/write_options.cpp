/*
 * Registers three options on a CLI11 command and later turns the collected texts into a
 * WriteSettings. The parser writes into the WriteOptionTexts it was given by reference, so that
 * object must outlive parsing, and ReadWriteOptions makes sense only afterwards.
 */
#include "command_line/write_options.h"

#include <CLI/CLI.hpp>

#include "common/errors.h"
#include "common/number_text.h"

namespace prismdrifter {

void AddWriteOptions(CLI::App& render, WriteOptionTexts& texts) {
  render.add_option("--compression", texts.compression,
                    "METHOD[:LEVEL] of the output format, e.g. zip:9 (PNG, TIFF, OpenEXR), "
                    "lzw (TIFF), dwaa:45 (OpenEXR), none (default PNG zip:" +
                        std::to_string(kDefaultPngLevel) + ")");
  render.add_option("--quality", texts.quality,
                    "1 to 100, for JPEG and WebP output (default JPEG " +
                        std::to_string(kDefaultJpegQuality) + ")");
  render.add_option("--subsampling", texts.subsampling,
                    "JPEG chroma subsampling: 4:4:4, 4:2:2 or 4:2:0 (default: a JPEG input's "
                    "own, else 4:4:4, which keeps the colour fringes sharp)");
}

WriteSettings ReadWriteOptions(const CLI::App& render, const WriteOptionTexts& texts) {
  WriteSettings settings;
  // count() tells a given option from one left out, so an absent option leaves the WriteSettings
  // default untouched.
  if (render.get_option("--compression")->count() > 0) settings.compression = texts.compression;
  if (render.get_option("--quality")->count() > 0) settings.quality = ParseQuality(texts.quality);
  if (render.get_option("--subsampling")->count() > 0) {
    if (!IsJpegSubsampling(texts.subsampling)) {
      throw UsageError("--subsampling takes 4:4:4, 4:2:2 or 4:2:0, not '" + texts.subsampling +
                       "'");
    }
    settings.subsampling = texts.subsampling;
  }
  return settings;
}

int ParseQuality(const std::string& text) {
  std::optional<int64_t> quality = ReadWholeNumber(text);
  // The null test must come first because the comparisons dereference the value. "0", "101" and
  // "9.5" all end in the same error, and the range makes the cast to int lossless.
  if (!quality || *quality < 1 || *quality > 100) {
    throw UsageError("--quality takes a whole number from 1 to 100, not '" + text + "'");
  }
  return static_cast<int>(*quality);
}

}  // namespace prismdrifter
