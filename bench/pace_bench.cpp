// The pace of the counted busy loop: nanoseconds per counting pass, and ticks per second when
// every tick counts the start pace's 1,000,001 passes.
//
// The counts are the program's own: CountTo with the end values the presentation hands it.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "BenchSupport.h"
#include "Counting.h"
#include "Karvelion.h"

namespace {

// One count per iteration. `passes` is reported per pass (seconds per pass, shown in ns) and per
// count (counts per second, which for the start pace is ticks per second).
void BM_CountTo(benchmark::State& state) {
  const auto end = static_cast<double>(state.range(0));
  std::int64_t passes = 0;
  for (auto _ : state) {
    passes = karvelion::CountTo(end);
    benchmark::DoNotOptimize(passes);
  }
  state.counters["s_per_pass"] = benchmark::Counter(
      static_cast<double>(passes),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["counts_per_s"] =
      benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
}

// The start pace (one tick) and the inner count of the opening pause.
BENCHMARK(BM_CountTo)
    ->Arg(static_cast<std::int64_t>(karvelion::kStartPace))
    ->Arg(karvelion::kPauseInnerPasses - 1)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

// Prints the figures from the medians once the runs are done.
class PaceReporter final : public karvelion::bench::FigureReporter {
 protected:
  void Take(const Run& run) override {
    if (run.aggregate_name == "median" &&
        run.run_name.args == std::to_string(static_cast<std::int64_t>(karvelion::kStartPace))) {
      startPace_ = run;
    }
  }

  void PrintFigures() override {
    if (startPace_.counters.empty()) {
      return;  // filtered out
    }
    const double nsPerPass = startPace_.counters.at("s_per_pass").value * 1e9;
    const double ticksPerSecond = startPace_.counters.at("counts_per_s").value;
    PrintFigure("Pace: ns per counting pass", nsPerPass, 1, "20 to 40",
                nsPerPass >= 20 && nsPerPass <= 40);
    PrintFigure("Pace: ticks per second at the start pace", ticksPerSecond, 1, "25 to 50",
                ticksPerSecond >= 25 && ticksPerSecond <= 50);
  }

 private:
  Run startPace_;
};

}  // namespace

int main(int argc, char** argv) {
  PaceReporter reporter;
  return karvelion::bench::RunBenchmarks(argc, argv, reporter);
}
