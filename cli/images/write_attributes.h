// --compression and --quality checked against the output's format and handed
// to OpenImageIO's writer as its attributes.
#pragma once

#include <OpenImageIO/imageio.h>

#include <string>

#include "images/write_settings.h"

namespace prismdrifter {

// Throws UsageError with one line naming the bad value and what the format of
// `target` (by its extension) takes. A target of no known format is left to
// the writer's own check.
void CheckWriteSettings(const WriteSettings& settings, const std::string& target);

// Sets the attributes of a file of OpenImageIO format `format`: the settings,
// checked before, or the command's defaults. A JPEG keeps the chroma
// subsampling of a JPEG source (`sourceSubsampling`, empty for others) unless
// the settings say, and is written 4:4:4 otherwise.
void ApplyWriteSettings(OIIO::ImageSpec& spec, const WriteSettings& settings,
                        const std::string& format, const std::string& sourceSubsampling = "");

}  // namespace prismdrifter
