// Start-up time and resident memory of the player against the minimal viewer, both started on a
// private Xvfb, alternating, in the same run.
//
// Start-up runs from just before the process is forked to the first look at the screen that finds
// the title card in place, unscaled, where the program draws it, every pixel of it. The window is
// looked for and its pixels read through X (XQueryTree, XGetImage) every half millisecond. Right
// then the process's VmRSS is read from /proc. The figures are ratios of medians: the player's
// start-up to the viewer's, and the player's extra resident memory over the viewer's to the size
// of the 21 decoded pictures.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QRect>
#include <QSize>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "BenchSupport.h"
#include "BuiltInPictures.h"
#include "Pictures.h"
#include "RunFolder.h"
#include "XSession.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

using karvelion::e2e::Process;
using karvelion::e2e::Window;
using karvelion::e2e::XConnection;
using karvelion::e2e::XServer;

constexpr int kPictureWidth = 1014;  // the part of the title card the player's window shows
constexpr int kPictureHeight = 600;
constexpr QSize kPictureSize(kPictureWidth, kPictureHeight);
constexpr int kMiddleRow = kPictureHeight / 2;
constexpr double kPicturesBytes = 21.0 * 1024 * 600 * 4;  // the 21 pictures, decoded once

struct Program {
  const char* name;
  const char* binary;
  int left, top;  // where its window draws the title card's top-left pixel
};

constexpr Program kPlayer{"karvelion", KARVELION_BINARY, 2, 2};
constexpr Program kViewer{"minimal_viewer", MINIMAL_VIEWER_BINARY, 0, 0};

// One start of a program.
struct Sample {
  double mappedMs = 0;  // its window first seen mapped
  double shownMs = 0;   // the title card first seen on screen
  double rssKb = 0;     // VmRSS then
};

// Whether `window` shows `picture` with its top-left pixel where `program` draws it, in the rows
// from `firstRow` on, `rows` of them: every pixel counts. Only those rows are read from the server.
bool Shows(const XConnection& screen, Window window, const Program& program, const QImage& picture,
           int firstRow, int rows) {
  const QImage shot =
      screen.CaptureArea(window, QRect(program.left, program.top + firstRow, kPictureWidth, rows));
  if (shot.isNull()) {
    return false;
  }
  for (int y = 0; y < rows; ++y) {
    const auto* expected = reinterpret_cast<const QRgb*>(picture.constScanLine(firstRow + y));
    const auto* seen = reinterpret_cast<const QRgb*>(shot.constScanLine(y));
    for (int x = 0; x < kPictureWidth; ++x) {
      if (((seen[x] ^ expected[x]) & 0xffffffu) != 0) {
        return false;
      }
    }
  }
  return true;
}

double Milliseconds(Clock::duration span) {
  return std::chrono::duration<double, std::milli>(span).count();
}

std::optional<double> ResidentKb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string key;
  while (status >> key) {
    if (key == "VmRSS:") {
      double kb = 0;
      status >> kb;
      return kb;
    }
    status.ignore(1 << 16, '\n');
  }
  return std::nullopt;
}

// Starts `program`, its output in the folder `logs`, waits for the title card on screen, reads its
// memory and ends it. Nullopt when the card does not come within the time allowed.
std::optional<Sample> StartOnce(const XServer& server, const Program& program,
                                const QImage& titleCard, const std::filesystem::path& logs) {
  const XConnection& screen = server.x();
  const std::string log = (logs / (std::string(program.name) + ".log")).string();
  Sample sample;
  const Clock::time_point start = Clock::now();
  std::optional<Sample> result;
  {
    const Process process({program.binary}, {"DISPLAY=" + server.display(), "QT_QPA_PLATFORM=xcb"},
                          log);
    Window window = 0;
    while (Clock::now() - start < 30s) {
      if (window == 0) {
        window = screen.MappedWindow(kPictureSize);
        if (window != 0) {
          sample.mappedMs = Milliseconds(Clock::now() - start);
        }
      }
      // A look reads one row, which costs the server little while the program starts; only when
      // that row is the title card's is the whole picture read and compared. The program hands a
      // repaint to the server as one image, so the time of the row is the time of the picture.
      if (window != 0 && Shows(screen, window, program, titleCard, kMiddleRow, 1)) {
        const double seenMs = Milliseconds(Clock::now() - start);
        if (Shows(screen, window, program, titleCard, 0, kPictureHeight)) {
          sample.shownMs = seenMs;
          if (const auto rss = ResidentKb(process.pid())) {
            sample.rssKb = *rss;
            result = sample;
          }
          break;
        }
      }
      std::this_thread::sleep_for(500us);
    }
  }  // the process is killed and reaped here
  // Its window goes with its connection; wait for that so the next start finds only its own.
  const Clock::time_point ended = Clock::now();
  while (screen.MappedWindow(kPictureSize) != 0 && Clock::now() - ended < 10s) {
    std::this_thread::sleep_for(1ms);
  }
  return result;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Each iteration is one round: both programs started once, the order switching every round. A
// first round, not counted, warms the caches of files and fonts.
void BM_StartUp(benchmark::State& state) {
  const QImage titleCard =
      karvelion::e2e::ReadPicture(QStringLiteral(KARVELION_FRAMES_DIR "/Image21.jpg"));
  // The programs' output goes to a folder of this run's own, kept when a start fails.
  karvelion::support::RunFolder logs("karvelion-startup_bench");
  auto fail = [&](const Program& program) {
    logs.Keep();
    state.SkipWithError((std::string(program.name) +
                         ": no title card on screen; its output is in " + logs.path().string())
                            .c_str());
  };
  const XServer server;
  for (const Program* program : {&kViewer, &kPlayer}) {
    if (!StartOnce(server, *program, titleCard, logs.path())) {
      fail(*program);
      return;
    }
  }

  std::vector<Sample> player;
  std::vector<Sample> viewer;
  bool playerFirst = false;
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    for (const bool isPlayer : {playerFirst, !playerFirst}) {
      const Program& program = isPlayer ? kPlayer : kViewer;
      const std::optional<Sample> sample = StartOnce(server, program, titleCard, logs.path());
      if (!sample) {
        fail(program);
        break;
      }
      (isPlayer ? player : viewer).push_back(*sample);
    }
    if (state.error_occurred()) {
      break;
    }
    playerFirst = !playerFirst;
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
  }
  if (state.error_occurred()) {
    return;
  }

  auto median = [](const std::vector<Sample>& samples, double Sample::*field) {
    std::vector<double> values;
    for (const Sample& sample : samples) {
      values.push_back(sample.*field);
    }
    return Median(values);
  };
  const double playerShown = median(player, &Sample::shownMs);
  const double viewerShown = median(viewer, &Sample::shownMs);
  const double playerRss = median(player, &Sample::rssKb);
  const double viewerRss = median(viewer, &Sample::rssKb);
  state.counters["player_mapped_ms"] = median(player, &Sample::mappedMs);
  state.counters["player_shown_ms"] = playerShown;
  state.counters["viewer_mapped_ms"] = median(viewer, &Sample::mappedMs);
  state.counters["viewer_shown_ms"] = viewerShown;
  state.counters["startup_ratio"] = playerShown / viewerShown;
  state.counters["player_rss_MiB"] = playerRss / 1024;
  state.counters["viewer_rss_MiB"] = viewerRss / 1024;
  state.counters["memory_ratio"] = (playerRss - viewerRss) * 1024 / kPicturesBytes;
}

BENCHMARK(BM_StartUp)->Iterations(11)->UseManualTime()->Unit(benchmark::kMillisecond);

// The two figures. On two processors or fewer the player's decoders share them with its GUI
// thread and with the X server, so the start-up target is wider there.
class StartUpReporter final : public karvelion::bench::FigureReporter {
 protected:
  void Take(const Run& run) override {
    if (run.counters.contains("startup_ratio")) {
      startUp_ = run.counters.at("startup_ratio").value;
      memory_ = run.counters.at("memory_ratio").value;
    }
  }

  void PrintFigures() override {
    if (startUp_) {
      const bool few = karvelion::platform::UsableProcessors() <= 2;
      PrintFigure("Start-up to title card / minimal viewer", *startUp_, 2,
                  few ? "at most 1.5 (2 processors)" : "at most 1.25",
                  *startUp_ <= (few ? 1.5 : 1.25));
    }
    if (memory_) {
      PrintFigure("Resident memory over minimal viewer / 21 decoded pictures", *memory_, 2,
                  "at most 1.1", *memory_ <= 1.1);
    }
  }

 private:
  std::optional<double> startUp_;
  std::optional<double> memory_;
};

}  // namespace

int main(int argc, char** argv) {
  StartUpReporter reporter;
  return karvelion::bench::RunBenchmarks(argc, argv, reporter);
}
