// What the benchmark programs share: the console report that ends with their figures, and the
// start of main.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

namespace karvelion::bench {

// Console output as usual, without colours as it goes to logs too, then the program's figures as
// lines "figure: <what> | <value> | <target> | met or MISSED", which bench/run.sh gathers into a
// table.
class FigureReporter : public benchmark::ConsoleReporter {
 public:
  FigureReporter() : ConsoleReporter(OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      Take(run);
    }
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    PrintFigures();
  }

 protected:
  // Keeps what the figures need of one reported run.
  virtual void Take(const Run& run) = 0;
  // Prints the figures once every run is reported; nothing for those whose runs were filtered out.
  virtual void PrintFigures() = 0;

  static void PrintFigure(const char* what, double value, int decimals, const char* target,
                          bool met) {
    std::printf("figure: %s | %.*f | %s | %s\n", what, decimals, value, target,
                met ? "met" : "MISSED");
  }
};

// Reads Google Benchmark's flags from the command line; false, with a message, when it holds
// others.
inline bool InitializeBenchmarks(int* argc, char** argv) {
  benchmark::Initialize(argc, argv);
  return !benchmark::ReportUnrecognizedArguments(*argc, argv);
}

// The whole of main for a program whose benchmarks are registered statically.
inline int RunBenchmarks(int argc, char** argv, FigureReporter& reporter) {
  if (!InitializeBenchmarks(&argc, argv)) {
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}

}  // namespace karvelion::bench
