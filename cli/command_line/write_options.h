// The options of `render` that say how the output file is compressed.
#pragma once

#include <string>

#include "images/write_settings.h"

namespace CLI {
class App;
}

namespace prismdrifter {

// The option texts as CLI11 collects them.
struct WriteOptionTexts {
  std::string compression, quality, subsampling;
};

void AddWriteOptions(CLI::App& render, WriteOptionTexts& texts);

// Throws UsageError with a one-line message for a malformed --quality; what
// --compression names is checked against the output's format later.
WriteSettings ReadWriteOptions(const CLI::App& render, const WriteOptionTexts& texts);

// A whole number from 1 to 100.
int ParseQuality(const std::string& text);

}  // namespace prismdrifter
