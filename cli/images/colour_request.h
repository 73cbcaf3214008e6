// The colour spaces asked for on the command line, as typed: the input's,
// the one the effect works in, and the one written.
#pragma once

#include <optional>
#include <string>

namespace prismdrifter {

struct ColourRequest {
  std::optional<std::string> input;    // overrides what the file says
  std::optional<std::string> working;  // none: the input's own, no conversion on the way in
  std::optional<std::string> output;   // none: as the formats' conventions say
};

// --output-colorspace value that writes the working space, with no conversion
// on the way out whatever the formats' conventions.
constexpr const char* kAsWorking = "as-working";

}  // namespace prismdrifter
