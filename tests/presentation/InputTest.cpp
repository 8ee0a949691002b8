// The keyboard and mouse handlers: the commands they record, the mouse modes, and the two ways
// the viewer ends the program.
#include <string>
#include <vector>

#include "Fixture.h"

namespace karvelion::testing {
namespace {

using InputTest = PresentationTest;

TEST_F(InputTest, EachCharacterRecordsItsCommandAndAnyOtherNothing) {
  struct Case {
    std::int16_t code;
    int n;          // n after the key, starting from 1
    int showtitle;  // showtitle after the key, starting from 0
  };
  const Case cases[] = {
      {'-', kRunBackward, 0},      {'+', kRunForward, 0},        {',', kRunForward, 0},
      {'/', kStopOrStepBack, 0},   {'*', kStopOrStepForward, 0}, {'.', kStopOrStepForward, 0},
      {' ', kKeepRunning, 1},      {'a', kKeepRunning, 0},       {'A', kKeepRunning, 0},
      {'0', kKeepRunning, 0},      {'=', kKeepRunning, 0},       {'_', kKeepRunning, 0},
      {13, kKeepRunning, 0},       {8, kKeepRunning, 0},         {0, kKeepRunning, 0},
      {27 + 256, kKeepRunning, 0}, {'-' + 256, kKeepRunning, 0}, {-1, kKeepRunning, 0},
  };
  for (const Case& c : cases) {
    presentation.n = kKeepRunning;
    presentation.showtitle = 0;
    presentation.OnKeyPress(c.code);
    EXPECT_EQ(presentation.n, c.n) << "code " << c.code;
    EXPECT_EQ(presentation.showtitle, c.showtitle) << "code " << c.code;
  }
  EXPECT_TRUE(platform.log.empty());  // no key drew, counted or pumped
}

TEST_F(InputTest, EscEndsTheProgramAndLaterKeysOfThePumpAreNeverHandled) {
  LoadFrames();
  platform.Next([](Karvelion& p) {
    p.OnKeyPress('+');
    p.OnKeyPress(kEscape);
    p.OnKeyPress(' ');
  });
  EXPECT_THROW(presentation.Tick(), ProgramEnded);
  EXPECT_EQ(presentation.showtitle, 0);
  EXPECT_EQ(platform.log,
            (std::vector<std::string>{"show 1", "count 0", "pump", "pre-end", "end"}));
}

TEST_F(InputTest, AFailedPreEndCallEndsTheProgramWithAPlatformError) {
  platform.preEndStatus = -1;
  for (const auto& quit : std::vector<std::function<void()>>{
           [&] { presentation.OnKeyPress(kEscape); }, [&] { presentation.OnDblClick(); }}) {
    platform.log.clear();
    EXPECT_THROW(quit(), PlatformError);
    EXPECT_EQ(platform.log, (std::vector<std::string>{"pre-end", "error"}));
  }
}

TEST_F(InputTest, SpeedModeSetsThePaceFromThePointerAndNothingElse) {
  struct Case {
    float x, y, k;
  };
  const Case cases[] = {
      {0.0f, 12.0f, 0.0f},  // left edge: the fastest pace
      {9.0f, 0.0f, 0.0f},   // top edge
      // the lowest visible row at the rightmost visible column: the slowest pace in the window
      {14.868139f, 23.3984375f, 10436.737f},
      {-1.0f, 5.0f, -150.0f},  // dragged out to the left: a negative pace
      {-2.0f, -3.0f, 180.0f},  // above and to the left at once: positive again
      {20.0f, 40.0f, 24000.0f},
  };
  for (const Case& c : cases) {
    presentation.OnMouseMove(1, 0, c.x, c.y);
    EXPECT_EQ(presentation.k, c.k) << c.x << ", " << c.y;
  }
  EXPECT_EQ(presentation.n, 0);
  EXPECT_EQ(presentation.yyy, 0.0f);
}

TEST_F(InputTest, AnOutOfRangePaceIsAPlatformError) {
  EXPECT_THROW(presentation.OnMouseMove(0, 0, 1e30f, 1e30f), PlatformError);
}

TEST_F(InputTest, ScrubModeStepsForwardWhenLevelOrLowerAndBackWhenHigher) {
  presentation.OnClick();
  ASSERT_EQ(presentation.nm, 1);
  struct Move {
    float x, y;
    int n;
  };
  const Move moves[] = {
      {3.0f, 0.0f, kStopOrStepForward},    // unset height counts as 0
      {5.0f, 0.0f, kStopOrStepForward},    // sideways: level
      {5.0f, 8.0f, kStopOrStepForward},    // down
      {5.0f, 7.9f, kStopOrStepBack},       // up
      {-4.0f, 30.0f, kStopOrStepForward},  // dragged out below the surface
  };
  for (const Move& move : moves) {
    presentation.k = 1;
    presentation.OnMouseMove(0, 0, move.x, move.y);
    EXPECT_EQ(presentation.n, move.n) << move.y;
    EXPECT_EQ(presentation.k, kScrubPace);
    EXPECT_EQ(presentation.yyy, move.y);
  }
}

TEST_F(InputTest, ScrubModeEnteredAgainJudgesTheFirstMoveAgainstTheLastHeight) {
  presentation.OnClick();
  presentation.OnMouseMove(0, 0, 1.0f, 10.0f);
  presentation.OnClick();
  presentation.OnMouseMove(0, 0, 1.0f, 2.0f);  // speed mode: height not recorded
  EXPECT_EQ(presentation.yyy, 10.0f);
  presentation.OnClick();
  presentation.OnMouseMove(0, 0, 1.0f, 5.0f);
  EXPECT_EQ(presentation.n, kStopOrStepBack);
}

TEST_F(InputTest, LeavingScrubModeRestoresTheRunStateSavedWithItsPendingCommand) {
  LoadFrames();
  presentation.n = kKeepRunning;
  presentation.l = 5;
  platform.Next([](Karvelion& p) {
    p.OnKeyPress('+');
    p.OnClick();                      // saves n = 3 with no flag set
    p.OnMouseMove(0, 0, 1.0f, 4.0f);  // scrub: n = 2
    p.OnKeyPress('-');
    p.OnClick();  // puts n = 3 back
  });
  EXPECT_EQ(TickShowing(), 6);
  EXPECT_EQ(presentation.nm, 0);
  EXPECT_EQ(presentation.k, kScrubPace);  // a click changes no pace
  EXPECT_EQ(presentation.yyy, 4.0f);
  EXPECT_EQ(TickShowing(), 8);  // the restored run command moves two frames
  EXPECT_EQ(presentation.mm, 1);
}

TEST_F(InputTest, ScrubMovesStopARunThenStepOneFramePerTick) {
  LoadFrames();
  presentation.n = kRunBackward;
  presentation.l = 10;
  platform.Next([](Karvelion& p) {
    p.OnClick();
    p.OnMouseMove(0, 0, 1.0f, 3.0f);
    p.OnMouseMove(0, 0, 1.0f, 4.0f);
  });
  EXPECT_EQ(TickShowing(), 8);
  EXPECT_EQ(TickShowing(), 8);  // stopped in place
  platform.Next([](Karvelion& p) {
    p.OnMouseMove(0, 0, 1.0f, 5.0f);
    p.OnMouseMove(0, 0, 1.0f, 6.0f);
  });
  EXPECT_EQ(TickShowing(), 8);
  EXPECT_EQ(TickShowing(), 9);  // one step, however many moves
  platform.Next([](Karvelion& p) { p.OnMouseMove(0, 0, 1.0f, 1.0f); });
  EXPECT_EQ(TickShowing(), 9);
  EXPECT_EQ(TickShowing(), 8);
  EXPECT_EQ(TickShowing(), 8);
}

TEST_F(InputTest, ADoubleClickSwitchesTheModeWithItsClickThenEnds) {
  LoadFrames();
  presentation.n = kRunForward;
  platform.Next([](Karvelion& p) { p.OnClick(); });
  platform.At(2, [](Karvelion& p) { p.OnDblClick(); });
  presentation.Tick();
  EXPECT_EQ(presentation.nm, 1);
  EXPECT_EQ(presentation.n1, kKeepRunning);
  EXPECT_THROW(presentation.Tick(), ProgramEnded);
  EXPECT_EQ(platform.log.back(), "end");
}

}  // namespace
}  // namespace karvelion::testing
