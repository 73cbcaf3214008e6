// A render through the host runtime in the test's own process, for the
// command's output to be checked against.
#pragma once

#include <functional>

#include "cli_harness.h"
#include "host_runtime/host.h"

namespace cli_test {

// The render-resolution layer of 8-bit `input` at downsample sx by sy.
host_runtime::World Layer(const Image& input, PF_RationalScale sx, PF_RationalScale sy);

// The module's smart render of that layer at the defaults as `set` changes
// them, as straight 8-bit RGBA.
Image RenderInProcess(const Image& input, PF_RationalScale sx, PF_RationalScale sy,
                      const std::function<void(host_runtime::ParamValues&)>& set);

}  // namespace cli_test
