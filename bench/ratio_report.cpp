/*
 * Keeps the times of each successful repetition under the benchmark's name as results come in,
 * then divides the times of one benchmark by those of another. PrintRatios has to come after the
 * runs, since a name with no kept times gets a "not run" line.
 */
#include "ratio_report.h"

#include <algorithm>
#include <cstdio>

void RatioReporter::ReportRuns(const std::vector<Run>& runs) {
  for (const Run& run : runs) {
    // Aggregate rows such as the mean and the standard deviation are left out, as they would be
    // counted as further repetitions.
    if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
      const double unit = benchmark::GetTimeUnitMultiplier(run.time_unit);
      // The adjusted time is per iteration in the run's own unit, so 250 ms is kept as 250 / 1000
      // = 0.25 s. The key lacks suffixes such as "/real_time".
      seconds_[run.run_name.function_name].push_back(run.GetAdjustedRealTime() / unit);
      cpuSeconds_[run.run_name.function_name].push_back(run.GetAdjustedCPUTime() / unit);
    }
  }
  ConsoleReporter::ReportRuns(runs);
}

bool RatioReporter::Times(const std::string& name, double& median, double& fastest,
                          bool cpu) const {
  const auto& kept = cpu ? cpuSeconds_ : seconds_;
  const auto found = kept.find(name);
  if (found == kept.end() || found->second.empty()) return false;
  std::vector<double> times = found->second;
  std::sort(times.begin(), times.end());
  const size_t n = times.size();
  // For 1, 2, 4 and 9 the median is 0.5 * (2 + 4) = 3.
  median = n % 2 ? times[n / 2] : 0.5 * (times[n / 2 - 1] + times[n / 2]);
  fastest = times.front();
  return true;
}

namespace {

// "met" or "not met" for a ratio against a target written "<= 1.5" or
// ">= 1.8"; "" for a target of any other form.
const char* Verdict(double ratio, const std::string& target) {
  double bound = 0.0;
  // Reads the number after the two-character sign; an empty target holds none and gets no verdict.
  if (std::sscanf(target.c_str() + (target.size() > 2 ? 2 : 0), "%lf", &bound) != 1) return "";
  if (target.rfind("<=", 0) == 0) return ratio <= bound ? "met" : "not met";
  if (target.rfind(">=", 0) == 0) return ratio >= bound ? "met" : "not met";
  return "";
}

}  // namespace

void PrintRatios(const RatioReporter& reporter, const std::vector<Ratio>& ratios) {
  std::printf("\n%-58s %9s %9s  %-8s %s\n", "ratio (time of first / time of second)", "median",
              "fastest", "target", "median");
  for (const Ratio& r : ratios) {
    double topMedian, topFastest, bottomMedian, bottomFastest;
    if (!reporter.Times(r.numerator, topMedian, topFastest, r.cpu) ||
        !reporter.Times(r.denominator, bottomMedian, bottomFastest, r.cpu)) {
      std::printf("%-58s %9s %9s  %-8s %s\n", r.label.c_str(), "n/a", "n/a", r.target.c_str(),
                  "not run");
      continue;
    }
    const double median = topMedian / bottomMedian;
    std::printf("%-58s %9.3f %9.3f  %-8s %s\n", r.label.c_str(), median, topFastest / bottomFastest,
                r.target.c_str(), Verdict(median, r.target));
  }
}
