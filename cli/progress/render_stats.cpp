/*
 * Builds one line of statistics and inserts it into the given stream whole, reading the process's
 * peak memory at that moment.
 */
#include "progress/render_stats.h"

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>

namespace prismdrifter {
namespace {

// ru_maxrss is in KiB on Linux; 0 when it cannot be had.
double PeakResidentMiB() {
  rusage usage{};
  if (getrusage(RUSAGE_SELF, &usage) != 0) return 0.0;
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

}  // namespace

void PrintRenderStats(const RenderStats& stats, std::ostream& out) {
  const double seconds = std::chrono::duration<double>(stats.renderTime).count();
  // 3840x2160 pixels in 0.412 s give 8.2944 / 0.412 = 20.13 Mpx/s; a zero time prints 0.00 instead
  // of dividing by it.
  const double megapixels = static_cast<double>(stats.outputPixels) / 1e6;
  const int threads = std::max(stats.threads, 1);
  char line[256];
  std::snprintf(line, sizeof line,
                "prismdrifter: stats: %s%srender %.3f s, %.2f Mpx/s, %d thread%s, peak resident "
                "memory %.1f MiB\n",
                stats.what.c_str(), stats.what.empty() ? "" : ": ", seconds,
                seconds > 0 ? megapixels / seconds : 0.0, threads, threads == 1 ? "" : "s",
                PeakResidentMiB());
  out << line;
}

}  // namespace prismdrifter
