// Samples converted between the four types arrays and files hold, exactly as
// the image library converts pixels when the command reads and writes files,
// so that an array and a file with the same samples become the same layer:
// integers scale to 0..1 by multiplying with 1/255 or 1/65535 in float,
// floats become integers clamped and rounded in float (how depends on the
// sample's place in the call, as there), 8 and 16 bits
// widen by 257 and narrow rounded, half is IEEE binary16 rounded to the
// nearest even. Needs no image library, so the Python module loads without it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace prismdrifter {

enum class SampleKind { kUint8, kUint16, kHalf, kFloat };

// How many bytes one sample of `kind` takes.
size_t SampleBytes(SampleKind kind);

// `count` samples of `from` at `in` as samples of `to` at `out`, as one call
// of the image library's conversion of `count` samples gives them.
void ConvertSamples(SampleKind from, const void* in, SampleKind to, void* out, size_t count);

float FloatFromHalf(uint16_t bits);
uint16_t HalfFromFloat(float value);

}  // namespace prismdrifter
