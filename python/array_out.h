// A rendered world as the numpy array the command would have written to a
// file of the input's sample type.
#pragma once

#include <pybind11/numpy.h>

#include "array_in.h"
#include "host_runtime/world.h"

namespace prismdrifter_python {

// RGBA when the input had alpha or the render left any pixel less than fully
// opaque (the command's rule for writing alpha), RGB otherwise. Needs no
// interpreter lock.
int OutputChannels(const host_runtime::World& image, int inputChannels);

// A new H x W x `channels` array of `type` (the input's, or the type of the
// depth asked for) holding `image`: 8-bit as is, 16-bit as
// floor(min(h, 32768) * 65535 / 32768 + 0.5), float as is, float16 rounded
// from float as the image library does. Takes the interpreter lock only to
// make the array.
pybind11::array ToArray(const host_runtime::World& image, SampleType type, int channels);

}  // namespace prismdrifter_python
