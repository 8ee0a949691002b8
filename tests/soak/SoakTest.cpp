// The real program for minutes at its fastest pace under random input, typed and pointed as a
// person would. It must neither end nor keep taking memory.
#include <gtest/gtest.h>

#include <QFile>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <thread>

#include "Pictures.h"
#include "WindowDesign.h"
#include "XSession.h"

namespace karvelion::e2e {
namespace {

using Clock = std::chrono::steady_clock;

// A whole number from the environment variable `name`, or `otherwise` when it is not set.
long FromEnvironment(const char* name, long otherwise) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? std::strtol(value, nullptr, 10) : otherwise;
}

// Resident memory of process `pid` in kB (VmRSS), or -1 when it cannot be read.
long ResidentKb(pid_t pid) {
  QFile status(QStringLiteral("/proc/%1/status").arg(pid));
  if (!status.open(QIODevice::ReadOnly)) {
    return -1;
  }
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith("VmRSS:")) {
      return line.mid(6).trimmed().split(' ').front().toLong();
    }
  }
  return -1;
}

#if KARVELION_SANITIZED
// Built with AddressSanitizer, the program holds memory it frees back from reuse for a while, to
// catch late uses of it: by default up to 256 MB, which its resident memory grows toward for the
// whole soak. Here it holds back 1 MB at the most, so that once that is full its memory must stay
// flat like the normal build's, but for that megabyte.
constexpr long kHeldBackKb = 1024;
std::vector<std::string> ProgramOptions() {
  const char* options = std::getenv("ASAN_OPTIONS");
  return {"ASAN_OPTIONS=" + std::string(options != nullptr ? options : "") +
          ":quarantine_size_mb=1"};
}
#else
constexpr long kHeldBackKb = 0;
std::vector<std::string> ProgramOptions() { return {}; }
#endif

// Keys typed at random: every command but Esc, and some that command nothing.
constexpr const char* kKeys[] = {"plus",  "comma", "minus",  "slash", "asterisk", "period",
                                 "space", "a",     "Return", "Tab",   "1",        "F1"};

TEST(SoakTest, RandomInputAtTheFastestPaceNeitherEndsTheProgramNorGrowsItsMemory) {
  // KARVELION_SOAK_SECONDS shortens the run for local use; memory is measured from the end of
  // the first minute, or of the first third of a shorter run. KARVELION_SOAK_SEED picks another
  // sequence of inputs (their timing on the machine still varies).
  const auto length = std::chrono::seconds(FromEnvironment("KARVELION_SOAK_SECONDS", 180));
  const auto warmUp = std::min<Clock::duration>(60s, length / 3);
  const auto seed = static_cast<std::uint32_t>(FromEnvironment("KARVELION_SOAK_SEED", 1017));
  RecordProperty("seed", std::to_string(seed));
  std::mt19937 random(seed);

  XServer x;
  const Pictures pictures(KARVELION_FRAMES_DIR);
  ASSERT_TRUE(x.MoveTo({0, 0}));
  std::unique_ptr<Process> program =
      x.Launch(KARVELION_BINARY, ::testing::TempDir() + "karvelion-soak.log", {}, ProgramOptions());
  const Window window = x.x().FindWindow(platform::kCaption, 60s);
  ASSERT_NE(window, 0u);
  const QPoint inner =
      x.x().Geometry(window).topLeft() + QPoint(platform::kSurfaceBorder, platform::kSurfaceBorder);

  // The pointer on the inner area's top or left edge sets the fastest pace, and every move
  // along those edges keeps it.
  auto edge = [&] {
    return random() % 2 == 0
               ? inner + QPoint(0, static_cast<int>(random() % (platform::kClientHeight -
                                                                platform::kSurfaceBorder)))
               : inner + QPoint(static_cast<int>(random() % platform::kInnerWidth), 0);
  };
  ASSERT_TRUE(x.MoveTo(inner));

  const Clock::time_point start = Clock::now();
  long baseline = -1;
  long inputs = 0;
  Clock::time_point lastLook = start;
  while (Clock::now() - start < length) {
    if (random() % 4 == 0) {
      ASSERT_TRUE(x.MoveTo(edge()));
    } else {
      ASSERT_TRUE(x.Key(kKeys[random() % std::size(kKeys)]));
    }
    ++inputs;
    std::this_thread::sleep_for(std::chrono::milliseconds(random() % 40));

    if (baseline < 0 && Clock::now() - start >= warmUp) {
      baseline = ResidentKb(program->pid());
      RecordProperty("resident_kb_after_warm_up", std::to_string(baseline));
    }
    if (Clock::now() - lastLook >= 5s) {
      lastLook = Clock::now();
      ASSERT_TRUE(program->Running()) << "the program ended after " << inputs << " inputs";
      // The window still shows one of the pictures, a frame or the title card (a screenshot or
      // two may catch one half drawn).
      int shown = -1;
      for (int shot = 0; shot < 10 && shown < 0; ++shot) {
        shown = pictures.SlotShown(x.x().Capture(window));
      }
      EXPECT_GE(shown, 0) << "the window shows none of the pictures";
    }
  }

  ASSERT_TRUE(program->Running()) << "the program ended after " << inputs << " inputs";
  const long end = ResidentKb(program->pid());
  RecordProperty("resident_kb_at_end", std::to_string(end));
  RecordProperty("inputs", std::to_string(inputs));
  ASSERT_GT(baseline, 0);
  EXPECT_LT(end - baseline, 1024 + kHeldBackKb)
      << "resident memory grew from " << baseline << " kB to " << end << " kB";

  ASSERT_TRUE(x.Key("Escape"));
  EXPECT_EQ(program->WaitForExit(30s), std::optional<int>(0));
}

}  // namespace
}  // namespace karvelion::e2e
