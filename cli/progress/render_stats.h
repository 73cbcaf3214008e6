// `render --stats`: how long the render itself took, how fast it went, on
// how many threads, and the process's peak resident memory, on stderr.
#pragma once

#include <chrono>
#include <ostream>

namespace prismdrifter {

struct RenderStats {
  std::chrono::steady_clock::duration renderTime{};  // the module's render only
  long long outputPixels = 0;
  int threads = 0;  // as asked; 0: every core
};

// One line: "prismdrifter: stats: render 0.412 s, 20.13 Mpx/s, 2 threads,
// peak resident memory 123.4 MiB".
void PrintRenderStats(const RenderStats& stats, std::ostream& out);

}  // namespace prismdrifter
