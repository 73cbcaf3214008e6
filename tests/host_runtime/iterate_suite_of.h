// Which of the host's iterate suites serves a pixel type: its name, version
// and record, and the depth of the worlds it iterates; for the host
// runtime's tests and the benchmarks that iterate as the module does.
#pragma once

#include "host/suites.h"
#include "host_runtime/world.h"

template <class Pixel>
struct IterateSuiteOf;
template <>
struct IterateSuiteOf<PF_Pixel> {
  static constexpr host_runtime::Depth kDepth = host_runtime::Depth::k8;
  static constexpr const char* kName = kPFIterate8Suite;
  static constexpr A_long kVersion = kPFIterate8SuiteVersion2;
  using Suite = PF_Iterate8Suite2;
};
template <>
struct IterateSuiteOf<PF_Pixel16> {
  static constexpr host_runtime::Depth kDepth = host_runtime::Depth::k16;
  static constexpr const char* kName = kPFIterate16Suite;
  static constexpr A_long kVersion = kPFIterate16SuiteVersion2;
  using Suite = PF_iterate16Suite2;
};
template <>
struct IterateSuiteOf<PF_PixelFloat> {
  static constexpr host_runtime::Depth kDepth = host_runtime::Depth::k32;
  static constexpr const char* kName = kPFIterateFloatSuite;
  static constexpr A_long kVersion = kPFIterateFloatSuiteVersion1;
  using Suite = PF_iterateFloatSuite1;
};
