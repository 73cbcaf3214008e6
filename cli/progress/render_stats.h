// `render --stats`: how long the render itself took, how fast it went, on
// how many threads, and the process's peak resident memory, on stderr.
#pragma once

#include <chrono>
#include <ostream>
#include <string>

namespace prismdrifter {

struct RenderStats {
  std::chrono::steady_clock::duration renderTime{};  // the module's render only
  long long outputPixels = 0;
  int threads = 0;   // the most one iteration ran on (0: none ran, shown as 1)
  std::string what;  // what was rendered ("frame 12", "48 frames"); empty for a still
};

// One line: "prismdrifter: stats: render 0.412 s, 20.13 Mpx/s, 2 threads,
// peak resident memory 123.4 MiB", with "WHAT: " after "stats: " when `what` says.
void PrintRenderStats(const RenderStats& stats, std::ostream& out);

}  // namespace prismdrifter
