// Collects every benchmark's per-iteration wall and CPU times while the
// console reporter prints them, then prints the ratios the speed targets are
// set in.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override;

  // Median and fastest of the repetitions, in seconds of wall time (or of
  // CPU time: the process's where the benchmark measures it); false when
  // absent.
  bool Times(const std::string& name, double& median, double& fastest, bool cpu = false) const;

 private:
  std::map<std::string, std::vector<double>> seconds_;
  std::map<std::string, std::vector<double>> cpuSeconds_;
};

struct Ratio {
  std::string label;
  std::string numerator;  // benchmark names
  std::string denominator;
  std::string target;  // as the goal states it, e.g. "<= 0.7"; empty: no goal
  bool cpu = false;    // of CPU time, not wall time
};

// One line per ratio: the median ratio, the ratio of the fastest runs, and
// whether the median meets the target ("met" or "not met").
void PrintRatios(const RatioReporter& reporter, const std::vector<Ratio>& ratios);
