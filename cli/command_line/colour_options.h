// The options of `render` that name colour spaces.
#pragma once

#include <string>

#include "images/colour_request.h"

namespace CLI {
class App;
}

namespace prismdrifter {

// The option texts as CLI11 collects them.
struct ColourOptionTexts {
  std::string input, working, output;
};

void AddColourOptions(CLI::App& render, ColourOptionTexts& texts);

// Throws UsageError for an empty name; the names themselves are checked
// against the image library's colour spaces once it is loaded.
ColourRequest ReadColourOptions(const CLI::App& render, const ColourOptionTexts& texts);

}  // namespace prismdrifter
