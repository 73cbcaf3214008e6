// Input images for the render tests, with values that survive a render at
// Distance 0 unchanged: no transparent pixel carries colour.
#pragma once

#include "cli_harness.h"

namespace cli_test {

// width x height pixels of varied colour and alpha in `format`'s units:
//   UINT8: colour 0..255, alpha 1..255
//   UINT16: values the host's 16-bit pixels write back exactly
//           (floor(h * 65535 / 32768 + 0.5) for h in 0..32768), alpha above 0
//   HALF/FLOAT: multiples of 1/64, colour 0..2, alpha 1/64..1
// With `premultiplied`, alpha is a multiple of 1/4 and colour is multiplied
// by it (as OpenEXR stores it), still exact in half floats.
Image MakeInput(int width, int height, int channels, OIIO::TypeDesc format,
                bool premultiplied = false);

}  // namespace cli_test
