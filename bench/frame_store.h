// Benchmark frames made once per run and shared by every benchmark.
#pragma once

#include <map>
#include <memory>
#include <tuple>

#include "bench_frames.h"

class FrameStore {
 public:
  // Renders only read their input; the host's render takes it by reference.
  host_runtime::World& Plate(const FrameSize& size, host_runtime::Depth depth) {
    std::unique_ptr<host_runtime::World>& frame = frames_[{size.width, size.height, depth}];
    if (!frame)
      frame = std::make_unique<host_runtime::World>(PlateFrame(size.width, size.height, depth));
    return *frame;
  }

 private:
  std::map<std::tuple<A_long, A_long, host_runtime::Depth>, std::unique_ptr<host_runtime::World>>
      frames_;
};
