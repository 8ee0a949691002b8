// The playback loop: what one tick does with each command against each run state, the picture it
// shows, and its pacing delay.
#include <string>
#include <vector>

#include "Fixture.h"

namespace karvelion::testing {
namespace {

class PlaybackTest : public PresentationTest {
 protected:
  PlaybackTest() { LoadFrames(); }
};

struct RunState {
  int n, m, mm;
  bool operator==(const RunState&) const = default;
};

std::ostream& operator<<(std::ostream& out, const RunState& s) {
  return out << "n=" << s.n << " m=" << s.m << " mm=" << s.mm;
}

TEST_F(PlaybackTest, OneTickMovesTheIndexAsEachCommandAndRunStateDemand) {
  // Frames moved by one tick, and the run state after it, for each pending command against
  // each run state (neither flag, backward flag m, forward flag mm).
  struct Case {
    int n;
    int m, mm;
    int move;
    RunState after;
  };
  const Case cases[] = {
      {kRunBackward, 0, 0, -2, {1, 1, 0}},      {kRunBackward, 1, 0, -2, {1, 1, 0}},
      {kRunBackward, 0, 1, -2, {1, 1, 0}},      {kRunForward, 0, 0, +2, {1, 0, 1}},
      {kRunForward, 1, 0, +2, {1, 0, 1}},       {kRunForward, 0, 1, +2, {1, 0, 1}},
      {kStopOrStepBack, 0, 0, -1, {0, 0, 0}},   {kStopOrStepBack, 1, 0, 0, {0, 0, 0}},
      {kStopOrStepBack, 0, 1, 0, {0, 0, 0}},    {kStopOrStepForward, 0, 0, +1, {0, 0, 0}},
      {kStopOrStepForward, 1, 0, 0, {0, 0, 0}}, {kStopOrStepForward, 0, 1, 0, {0, 0, 0}},
      {kKeepRunning, 0, 0, +1, {1, 0, 0}},      {kKeepRunning, 1, 0, -1, {1, 1, 0}},
      {kKeepRunning, 0, 1, +1, {1, 0, 1}},      {kStill, 0, 0, 0, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    for (const int from : {0, 1, 7, 18, 19}) {
      SCOPED_TRACE("n=" + std::to_string(c.n) + " m=" + std::to_string(c.m) +
                   " mm=" + std::to_string(c.mm) + " from " + std::to_string(from));
      presentation.l = from;
      presentation.n = c.n;
      presentation.m = c.m;
      presentation.mm = c.mm;
      const int slot = TickShowing();
      EXPECT_EQ(presentation.l, (from + c.move + kCycleFrames) % kCycleFrames);
      EXPECT_EQ(slot, presentation.l);
      EXPECT_EQ((RunState{presentation.n, presentation.m, presentation.mm}), c.after);
    }
  }
}

TEST_F(PlaybackTest, MovesWrapAroundTheCycle) {
  struct Case {
    int n, m, mm, from, to;
  };
  const Case cases[] = {
      {kKeepRunning, 0, 0, 19, 0},    {kKeepRunning, 1, 0, 0, 19},
      {kRunForward, 0, 0, 19, 1},     {kRunForward, 0, 0, 18, 0},
      {kRunBackward, 0, 0, 0, 18},    {kRunBackward, 0, 0, 1, 19},
      {kStopOrStepBack, 0, 0, 0, 19}, {kStopOrStepForward, 0, 0, 19, 0},
  };
  for (const Case& c : cases) {
    presentation.n = c.n;
    presentation.m = c.m;
    presentation.mm = c.mm;
    presentation.l = c.from;
    presentation.Tick();
    EXPECT_EQ(presentation.l, c.to) << "n=" << c.n << " from " << c.from;
  }
}

TEST_F(PlaybackTest, EveryTickHandsOverAPictureThenCountsAtThePaceThenPumps) {
  presentation.n = kStill;
  presentation.l = 4;
  presentation.k = 0.5f;
  presentation.Tick();
  presentation.k = -12.0f;
  presentation.Tick();
  // Still, yet the same picture is handed over again; a fractional or negative pace goes to the
  // count as it is.
  EXPECT_EQ(platform.log, (std::vector<std::string>{"show 5", "count 0.5", "pump", "show 5",
                                                    "count -12", "pump"}));
}

TEST_F(PlaybackTest, TheRunGoesOnBehindTheTitleCard) {
  presentation.n = kKeepRunning;
  presentation.mm = 1;
  presentation.l = 3;
  platform.Next([](Karvelion& p) { p.OnKeyPress(' '); });
  EXPECT_EQ(TickShowing(), 4);
  EXPECT_EQ(TickShowing(), kTitleSlot);
  platform.Next([](Karvelion& p) { p.OnKeyPress('-'); });
  EXPECT_EQ(TickShowing(), kTitleSlot);
  platform.Next([](Karvelion& p) { p.OnKeyPress(' '); });
  EXPECT_EQ(TickShowing(), kTitleSlot);  // the run turned around behind the card: 5, 6, 4
  EXPECT_EQ(TickShowing(), 3);           // the frame the run has reached by now
}

TEST_F(PlaybackTest, AStopDuringARunStopsInPlaceAndEachLaterStopSteps) {
  presentation.n = kRunForward;
  EXPECT_EQ(TickShowing(), 2);
  EXPECT_EQ(TickShowing(), 3);
  platform.Next([](Karvelion& p) { p.OnKeyPress('.'); });
  EXPECT_EQ(TickShowing(), 4);  // the key is handled in this tick's pump
  EXPECT_EQ(TickShowing(), 4);  // stopped in place
  platform.Next([](Karvelion& p) { p.OnKeyPress('.'); });
  EXPECT_EQ(TickShowing(), 4);
  EXPECT_EQ(TickShowing(), 5);  // still: the stop key now steps
  EXPECT_EQ(TickShowing(), 5);
}

TEST_F(PlaybackTest, OfSeveralWritesInOnePumpTheLastReachesTheTick) {
  presentation.n = kKeepRunning;
  presentation.l = 10;
  platform.Next([](Karvelion& p) {
    p.OnKeyPress('+');
    p.OnKeyPress('/');  // replaces the run command
    p.OnKeyPress(' ');
    p.OnKeyPress(' ');  // two spaces cancel
    p.OnMouseMove(0, 0, 2.0f, 3.0f);
    p.OnMouseMove(0, 0, 4.0f, 5.0f);
  });
  EXPECT_EQ(TickShowing(), 11);
  EXPECT_EQ(TickShowing(), 10);  // stop-or-step-back with no flag set: one back
  EXPECT_EQ(presentation.k, 600.0f);
  EXPECT_EQ(platform.log.back(), "pump");
  EXPECT_EQ(platform.log[platform.log.size() - 2], "count 600");
}

TEST_F(PlaybackTest, AFailedShowEndsTheProgramWithAPlatformError) {
  platform.showStatus = -1;
  try {
    presentation.Tick();
    FAIL() << "a failed show went unnoticed";
  } catch (const PlatformError& error) {
    EXPECT_EQ(error.object, "Picture1");
  }
  EXPECT_EQ(platform.log.back(), "error");  // no count and no pump after it
}

}  // namespace
}  // namespace karvelion::testing
