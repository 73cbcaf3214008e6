// Between frei0r's RGBA8888 frames (bytes red, green, blue, alpha; rows
// `rowPixels` apart) and the host's 8-bit worlds (alpha, red, green, blue).
#pragma once

#include <cstddef>
#include <cstdint>

#include "host_runtime/world.h"

namespace prismdrifter_frei0r {

// Rows [firstRow, endRow) of the frame. `layer` must be an 8-bit world; its
// width and height are the frame's.
void ReadRgba(const std::uint32_t* frame, std::size_t rowPixels, host_runtime::World& layer,
              A_long firstRow, A_long endRow);
void WriteRgba(const host_runtime::World& image, std::uint32_t* frame, std::size_t rowPixels,
               A_long firstRow, A_long endRow);

}  // namespace prismdrifter_frei0r
