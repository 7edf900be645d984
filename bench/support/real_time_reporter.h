#pragma once
// A console reporter that also keeps the real time per iteration of every
// run, for the benches that print ratios between their benchmarks at the
// end.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace corv::bench {

class RealTimeReporter : public benchmark::ConsoleReporter {
 public:
  struct Entry {
    std::string name;  // the benchmark's name without "/real_time"
    double real = 0;   // real time per iteration, in the benchmark's time unit
  };

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
      const std::string name = run.benchmark_name();
      entries.push_back({name.substr(0, name.find("/real_time")), run.GetAdjustedRealTime()});
    }
  }

  // The real time of the last run whose name starts with `prefix`; 0 when
  // there was none (or it failed).
  double real_time(const std::string& prefix) const {
    double found = 0;
    for (const Entry& e : entries) {
      if (e.name.rfind(prefix, 0) == 0) found = e.real;
    }
    return found;
  }

  std::vector<Entry> entries;  // the runs that succeeded, as reported
};

}  // namespace corv::bench
