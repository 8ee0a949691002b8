// The cost of a tick without its count, on the real window under a private Xvfb, against one plain
// copy of a 1014 x 600 picture of 32-bit pixels.
//
// A tick with a negative pace makes no counting pass, so what is left is the tick's own work:
// show a picture, then one event pump, which repaints the surface and hands the window's new
// contents to the X server. The ticks alternate between two frames so every one really repaints.
// The copy alternates between the same two pictures, so both start from the same cache state.
//
// Both run as repetitions in random order; the figure is the ratio of their medians.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QWindow>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "BuiltInPictures.h"
#include "KarvelionWindow.h"
#include "WindowDesign.h"
#include "XSession.h"

namespace {

using karvelion::Karvelion;
using karvelion::platform::KarvelionWindow;
using karvelion::platform::QtPicture;
using Pictures = std::vector<std::shared_ptr<const QtPicture>>;

constexpr int kFirst = 0;   // slots of the two frames the ticks alternate between
constexpr int kSecond = 1;  // (they differ, so every tick repaints)

// The window starts the presentation on its first activation, which would take the thread for
// good. Swallowing that event leaves the ticks to the benchmark.
class ActivationBlocker final : public QObject {
 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    return event->type() == QEvent::WindowActivate || QObject::eventFilter(watched, event);
  }
};

// Counts the paint events the surface gets, so the benchmark can show that every tick repainted.
class PaintCounter final : public QObject {
 public:
  std::int64_t paints = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      ++paints;
    }
    return QObject::eventFilter(watched, event);
  }
};

// One tick with no counting pass. With no command pending and no run flag set, the tick shows the
// slot in `l` as it is.
void TickWithoutCount(benchmark::State& state, Karvelion& presentation, PaintCounter& counter) {
  presentation.k = -1;
  presentation.n = karvelion::kStill;
  presentation.m = 0;
  presentation.mm = 0;
  presentation.showtitle = 0;
  // One tick outside the timing, so that the first timed one shows a frame not yet on screen.
  presentation.l = kSecond;
  presentation.Tick();
  bool second = false;
  const std::int64_t paintsBefore = counter.paints;
  for (auto _ : state) {
    presentation.l = second ? kSecond : kFirst;
    second = !second;
    presentation.Tick();
  }
  state.counters["paints_per_tick"] = benchmark::Counter(
      static_cast<double>(counter.paints - paintsBefore), benchmark::Counter::kAvgIterations);
}

// One copy of the inner area's worth of a picture, row by row, into a 1014 x 600 target.
void CopyPicture(benchmark::State& state, const QImage& first, const QImage& second) {
  using karvelion::platform::kInnerWidth;
  constexpr int kRows = 600;
  std::vector<std::uint32_t> target(static_cast<std::size_t>(kInnerWidth) * kRows);
  bool useSecond = false;
  for (auto _ : state) {
    const QImage& source = useSecond ? second : first;
    useSecond = !useSecond;
    for (int row = 0; row < kRows; ++row) {
      std::memcpy(&target[static_cast<std::size_t>(row) * kInnerWidth], source.constScanLine(row),
                  kInnerWidth * sizeof(std::uint32_t));
    }
    benchmark::DoNotOptimize(target.data());
    benchmark::ClobberMemory();
  }
}

// The ratio of the two medians.
class TickReporter final : public karvelion::bench::FigureReporter {
 protected:
  void Take(const Run& run) override {
    if (run.aggregate_name == "median") {
      medians_[run.run_name.function_name] = run.GetAdjustedRealTime();
    }
  }

  void PrintFigures() override {
    if (!medians_.contains("TickWithoutCount") || !medians_.contains("CopyPicture")) {
      return;  // filtered out
    }
    const double ratio = medians_["TickWithoutCount"] / medians_["CopyPicture"];
    PrintFigure("Tick without count / one 1014 x 600 copy", ratio, 2, "at most 5", ratio <= 5);
  }

 private:
  std::map<std::string, double> medians_;
};

// Google Benchmark's flags as this program runs by default; the command line can override them.
std::vector<char*> WithDefaultFlags(int argc, char** argv, std::vector<std::string>& storage) {
  storage = {"--benchmark_repetitions=15", "--benchmark_enable_random_interleaving=true",
             "--benchmark_report_aggregates_only=true", "--benchmark_min_time=0.2"};
  std::vector<char*> args{argv[0]};
  for (std::string& flag : storage) {
    args.push_back(flag.data());
  }
  args.insert(args.end(), argv + 1, argv + argc);
  args.push_back(nullptr);
  return args;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> storage;
  std::vector<char*> args = WithDefaultFlags(argc, argv, storage);
  int count = static_cast<int>(args.size()) - 1;
  if (!karvelion::bench::InitializeBenchmarks(&count, args.data())) {
    return 1;
  }

  // A private X server of the size the end-to-end tests use, so nothing shows on a desktop.
  const karvelion::e2e::XServer server;
  setenv("DISPLAY", server.display().c_str(), 1);
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  setenv("QT_NO_GLIB", "1", 1);  // Qt's own event dispatcher, as the program runs on
  int qtArgc = 1;
  QApplication app(qtArgc, argv);

  const Pictures pictures = karvelion::platform::LoadBuiltInPictures();
  KarvelionWindow window(pictures);
  ActivationBlocker blocker;
  window.installEventFilter(&blocker);
  PaintCounter paintCounter;
  window.Picture1().installEventFilter(&paintCounter);
  window.show();
  QElapsedTimer waited;
  waited.start();
  while (window.windowHandle() == nullptr || !window.windowHandle()->isExposed()) {
    if (waited.elapsed() > 20000) {
      std::fprintf(stderr, "tick_bench: the window was not exposed on %s\n",
                   server.display().c_str());
      return 1;
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  Karvelion& presentation = window.presentation();
  for (int slot = 0; slot < karvelion::kSlots; ++slot) {
    presentation.frames[static_cast<std::size_t>(slot)] = pictures[static_cast<std::size_t>(slot)];
  }

  benchmark::RegisterBenchmark("TickWithoutCount", TickWithoutCount, std::ref(presentation),
                               std::ref(paintCounter))
      ->Unit(benchmark::kMicrosecond)
      ->UseRealTime();
  benchmark::RegisterBenchmark("CopyPicture", CopyPicture, std::cref(pictures[kFirst]->image()),
                               std::cref(pictures[kSecond]->image()))
      ->Unit(benchmark::kMicrosecond)
      ->UseRealTime();

  // The ticks run inside the dispatch of a posted call, as the program's own loop does.
  TickReporter reporter;
  QMetaObject::invokeMethod(
      &app,
      [&reporter] {
        benchmark::RunSpecifiedBenchmarks(&reporter);
        QCoreApplication::exit(0);
      },
      Qt::QueuedConnection);
  const int status = QApplication::exec();
  benchmark::Shutdown();
  return status;
}
