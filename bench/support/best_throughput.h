#pragma once
// For benchmarks that run one whole pass an iteration, several repetitions
// of each, and compare the best of them: a console reporter that keeps the
// best throughput per benchmark and argument, and the start-up that
// interleaves the repetitions at random.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace corv::bench {

// Prints the usual table and keeps, per "BM_name/<arg>", the best throughput
// over the repetitions, by wall-clock time and by CPU time, from the counter
// bytes_per_pass (runs without it are passed over). On a machine shared with
// other work the CPU figures are the steadier ones.
class BestThroughputReporter : public benchmark::ConsoleReporter {
 public:
  struct Best {
    double real = 0;  // bytes per second of wall-clock time
    double cpu = 0;   // bytes per second of CPU time
  };
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred || run.run_type != Run::RT_Iteration || run.iterations == 0) continue;
      const auto bytes = run.counters.find("bytes_per_pass");
      if (bytes == run.counters.end()) continue;
      const std::string name = run.benchmark_name();
      const std::size_t slash = name.find('/');
      if (slash == std::string::npos) continue;
      Best& b = best[name.substr(0, name.find('/', slash + 1))];  // "BM_x/<arg>"
      const double bytes_done = double(bytes->second) * double(run.iterations);
      if (run.real_accumulated_time > 0) b.real = std::max(b.real, bytes_done / run.real_accumulated_time);
      if (run.cpu_accumulated_time > 0) b.cpu = std::max(b.cpu, bytes_done / run.cpu_accumulated_time);
    }
  }
  std::map<std::string, Best> best;
};

// benchmark::Initialize with the repetitions interleaved at random unless
// the command line says otherwise, so that a change in the machine's load
// falls on both sides of each ratio. False when an argument was not
// understood (already reported).
inline bool initialise_interleaved(int argc, char** argv) {
  // Kept for the life of the program, as argv is.
  static std::string interleave = "--benchmark_enable_random_interleaving=true";
  static std::vector<char*> args;
  args.assign(argv, argv + argc);
  args.insert(args.begin() + 1, interleave.data());
  int count = int(args.size());
  benchmark::Initialize(&count, args.data());
  return !benchmark::ReportUnrecognizedArguments(count, args.data());
}

// The runs such a benchmark makes: argument 0 and 1 (the two kinds of file
// it compares), one whole pass an iteration, 5 repetitions, in milliseconds
// of wall-clock time. For BENCHMARK(...)->Apply.
inline void whole_passes_of_kinds_0_and_1(benchmark::internal::Benchmark* b) {
  b->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->UseRealTime();
}

}  // namespace corv::bench
