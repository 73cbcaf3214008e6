/*
 * Registers the colour space options of `render` and turns their texts into a ColourRequest.
 * Registering comes first: the parser writes into the ColourOptionTexts by reference, so that
 * struct must outlive the parse. The reader runs afterwards and looks the options up by the same
 * names.
 */
#include "command_line/colour_options.h"

#include <CLI/CLI.hpp>

#include "common/errors.h"

namespace prismdrifter {

void AddColourOptions(CLI::App& render, ColourOptionTexts& texts) {
  render.add_option("--input-colorspace", texts.input,
                    "Colour space of the input's pixels (default: what the file says, else its "
                    "format's convention: OpenEXR and HDR linear, PNG and JPEG sRGB)");
  render.add_option("--working-colorspace", texts.working,
                    "Colour space the effect works in (default: the input's, no conversion; "
                    "given, the render runs in float unless --depth says)");
  render.add_option("--output-colorspace", texts.output,
                    "Colour space written (default: the output format's convention where both "
                    "formats have one, else the input's; as-working: no conversion out)");
}

ColourRequest ReadColourOptions(const CLI::App& render, const ColourOptionTexts& texts) {
  ColourRequest request;
  auto take = [&render](const char* option, const std::string& text,
                        std::optional<std::string>& into) {
    // The count tells an option that was not given from one given as ''. The first leaves its
    // field unset, so the default stays open; the second is refused.
    if (render.get_option(option)->count() == 0) return;
    if (text.empty()) {
      throw UsageError(std::string(option) +
                       " takes the name of a colour space (linear, sRGB, ...), not ''");
    }
    into = text;
  };
  take("--input-colorspace", texts.input, request.input);
  take("--working-colorspace", texts.working, request.working);
  take("--output-colorspace", texts.output, request.output);
  return request;
}

}  // namespace prismdrifter
