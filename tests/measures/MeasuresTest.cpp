// The rules that decide whether a check of the end-to-end tests may judge what the screenshots
// saw, and what a pace is, each on a small table of made-up screenshot series.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "Measures.h"

namespace karvelion::e2e {
namespace {

using namespace std::chrono_literals;
using Ms = std::chrono::duration<double, std::milli>;

// One screenshot: taken `taken` ms after a moment of the test's, when the program had used `used`
// ms of the processor (negative: unknown), showing `slot`.
struct Look {
  double taken;
  double used;
  int slot;
};

std::chrono::nanoseconds Nanoseconds(double ms) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Ms(ms));
}

std::vector<Shot> Series(const std::vector<Look>& looks) {
  const Clock::time_point start{};
  std::vector<Shot> shots;
  for (const Look& look : looks) {
    shots.push_back({start + Nanoseconds(look.taken),
                     look.used < 0 ? std::chrono::nanoseconds(-1) : Nanoseconds(look.used),
                     look.slot});
  }
  return shots;
}

double Milliseconds(std::chrono::nanoseconds time) { return Ms(time).count(); }

TEST(MeasuresTest, TimeBetweenScreenshotsIsTheProgramsProcessorTimeWhereEveryOneHasIt) {
  const struct {
    const char* name;
    std::vector<Look> looks;
    std::vector<double> spans;
  } cases[] = {
      // The program ran for part of the clock's time only: its processor time counts.
      {"processor time", {{0, 100, 1}, {10, 103, 1}, {30, 104, 2}}, {3, 1}},
      // One screenshot without it: the clock's time for all, the two not being comparable.
      {"one unknown", {{0, 100, 1}, {10, 103, 1}, {30, -1, 2}}, {10, 20}},
      {"one screenshot", {{0, 100, 1}}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<double> spans;
    for (const std::chrono::nanoseconds span : Spans(Series(c.looks))) {
      spans.push_back(Milliseconds(span));
    }
    EXPECT_EQ(spans, c.spans);
  }
  // A single pair falls back on its own.
  const std::vector<Shot> mixed = Series({{0, 100, 1}, {10, 103, 1}, {30, -1, 2}});
  EXPECT_EQ(Milliseconds(Elapsed(mixed[0], mixed[1])), 3);
  EXPECT_EQ(Milliseconds(Elapsed(mixed[1], mixed[2])), 20);
}

TEST(MeasuresTest, LongestUnseenCoversTheSpanAndThePairAcrossItsEnd) {
  const struct {
    const char* name;
    std::vector<double> used;  // processor time at each screenshot; -1 unknown
    double span;
    double longest;  // -1: none, there being fewer than two screenshots
  } cases[] = {
      {"looks every 2 ms", {0, 2, 4, 6, 8}, 8, 2},
      {"a look away inside the span", {0, 2, 14, 16}, 10, 12},
      {"a look away after the span", {0, 2, 4, 6, 30}, 4, 2},
      {"the pair across the end of the span", {0, 2, 20}, 3, 18},
      {"no span: the first pair", {0, 9, 10}, 0, 9},
      {"one screenshot", {0}, 10, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Look> looks;
    for (const double used : c.used) {
      looks.push_back({used * 3, used, 1});  // the clock's time differs: it must not be read
    }
    const std::chrono::nanoseconds longest = LongestUnseen(Series(looks), Nanoseconds(c.span));
    if (c.longest < 0) {
      EXPECT_EQ(longest, std::chrono::nanoseconds::max());
    } else {
      EXPECT_EQ(Milliseconds(longest), c.longest);
    }
  }
  // Without the processor time, the clock's.
  EXPECT_EQ(Milliseconds(LongestUnseen(Series({{0, -1, 1}, {5, -1, 1}, {20, -1, 2}}), 30ms)), 15);
}

TEST(MeasuresTest, EveryPictureIsSeenWhenTheScreenshotsNeverLookAwayForHalfATick) {
  const struct {
    double longest;
    double tick;
    bool saw;
  } cases[] = {
      {12, 25, true},
      {12.5, 25, false},
      {13, 25, false},
      {0.5, 2, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SawEveryPicture(Nanoseconds(c.longest), Nanoseconds(c.tick)), c.saw)
        << c.longest << " of " << c.tick;
  }
  // A run that did not move has no tick.
  EXPECT_FALSE(SawEveryPicture(1ms, std::chrono::nanoseconds::max()));
}

TEST(MeasuresTest, TickTimeIsTheTimeOverTheFramesMovedMissedOnesIncluded) {
  const struct {
    const char* name;
    std::vector<Look> looks;
    std::size_t from;
    int direction;
    double tick;  // -1: none
  } cases[] = {
      // Slot 4 was missed: five frames in 100 ms.
      {"forward", {{0, 0, 1}, {1, 20, 2}, {2, 40, 3}, {3, 80, 5}, {4, 100, 6}}, 0, +1, 20},
      {"from entry 1", {{0, 0, 1}, {1, 50, 2}, {2, 70, 3}, {3, 90, 4}}, 1, +1, 20},
      {"backward over the wrap", {{0, 0, 1}, {1, 30, 0}, {2, 60, 19}, {3, 120, 17}}, 0, -1, 30},
      {"still", {{0, 0, 7}, {1, 50, 7}}, 0, +1, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::chrono::nanoseconds tick = TickTime(Sightings(Series(c.looks)), c.from, c.direction);
    if (c.tick < 0) {
      EXPECT_EQ(tick, std::chrono::nanoseconds::max());
    } else {
      EXPECT_EQ(Milliseconds(tick), c.tick);
    }
  }
}

// Screenshots every `every` ms of the program's processor time over `length` ms of a cycle that
// moves one frame every `tick` ms, the processor time read in steps of `step` ms (0: exactly).
std::vector<Look> SteadyRun(double length, double every, double tick, double step) {
  std::vector<Look> looks;
  for (double t = 0; t <= length; t += every) {
    const double read = step > 0 ? std::floor(t / step) * step : t;
    looks.push_back({t, read, static_cast<int>(t / tick) % kCycle});
  }
  return looks;
}

TEST(MeasuresTest, FramesPerSecondSumsFramesAndTimeOverTheWholeSeries) {
  std::vector<Look> lookedAway = SteadyRun(500, 1.25, 10, 0);
  // Screenshots missing for 250 ms, in which the cycle went round more than once: the pair on
  // either side shows its 25 frames as 5, and is left out.
  lookedAway.erase(lookedAway.begin() + 100, lookedAway.begin() + 300);
  const struct {
    const char* name;
    std::vector<Look> looks;
    double framesPerSecond;
    double within;
  } cases[] = {
      {"exact time", SteadyRun(500, 1.25, 10, 0), 100, 1},
      // Screenshots closer together than the steps of the time: many pairs read no time at all.
      {"time in steps of 4 ms", SteadyRun(500, 1.25, 10, 4), 100, 2},
      {"a long look away", lookedAway, 100, 2},
      {"no screenshots a frame apart", SteadyRun(500, 1.25, 1000, 0), 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(FramesPerSecond(Series(c.looks)), c.framesPerSecond, c.within);
  }
}

}  // namespace
}  // namespace karvelion::e2e
