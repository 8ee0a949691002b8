// The start-up sequence: title card, loading of the frames with input between the slots, the
// opening pause, the start values, and the first ticks.
#include <string>
#include <vector>

#include "Fixture.h"

namespace karvelion::testing {
namespace {

using StartUpTest = PresentationTest;

TEST_F(StartUpTest, TitleCardThenLoadingThenPauseThenPlaybackFromSlotOne) {
  RunFor(21);  // the 20 loading pumps and the first tick's pump

  std::vector<std::string> expected = {"picture 21", "show 21"};
  for (int holder = 1; holder <= 20; ++holder) {
    expected.push_back("picture " + std::to_string(holder));
    expected.push_back("pump");
  }
  // The pause lets nothing run; the first tick shows slot 1 (Image2) and counts at the start
  // pace, the second moves on to slot 2.
  expected.insert(expected.end(), {"count 9999 x5000", "show 2", "count 1000000", "pump", "show 3",
                                   "count 1000000"});
  EXPECT_EQ(platform.log, expected);

  EXPECT_EQ(presentation.showtitle, 0);
  EXPECT_EQ(presentation.n, kKeepRunning);
  EXPECT_EQ(presentation.k, kStartPace);
  EXPECT_EQ(presentation.m + presentation.mm, 0);
  for (int slot = 0; slot < kSlots; ++slot) {
    const auto& picture = presentation.frames[static_cast<std::size_t>(slot)];
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(static_cast<const FakePicture&>(*picture).holder, slot + 1);
  }
}

TEST_F(StartUpTest, InputGivenBeforePlaybackTakesEffectFromTheSecondTick) {
  // Pump 21 is the first tick's: input given during the opening pause runs there.
  platform.At(21, [](Karvelion& p) { p.OnKeyPress('-'); });
  RunFor(21);
  EXPECT_EQ(platform.shown, (std::vector<int>{21, 2, 20}));  // slot 1, then two back: slot 19
}

TEST(StartUpEscTest, EscAtAnyLoadingPumpEndsAtOnceAndFillsNoLaterSlot) {
  for (const int pump : {1, 7, 20}) {
    SCOPED_TRACE(pump);
    ScriptedPlatform platform;
    Karvelion presentation(platform, platform.Counter());
    platform.Attach(presentation);
    platform.At(pump, [](Karvelion& p) { p.OnKeyPress(kEscape); });

    EXPECT_THROW(presentation.RunPresentation(), ProgramEnded);

    EXPECT_EQ(platform.log.back(), "end");
    EXPECT_EQ(platform.log[platform.log.size() - 2], "pre-end");
    EXPECT_EQ(platform.shown, std::vector<int>{21});
    for (int slot = 0; slot < kCycleFrames; ++slot) {
      EXPECT_EQ(presentation.frames[static_cast<std::size_t>(slot)] != nullptr, slot < pump);
    }
  }
}

TEST_F(StartUpTest, CommandsSpaceAndPaceGivenDuringLoadingAreReplacedByTheStartValues) {
  platform.At(2, [](Karvelion& p) { p.OnKeyPress('-'); });
  platform.At(5, [](Karvelion& p) { p.OnKeyPress(' '); });
  platform.At(9, [](Karvelion& p) { p.OnMouseMove(0, 0, 7.0f, 11.0f); });
  platform.At(12, [](Karvelion& p) { p.OnKeyPress('/'); });
  RunFor(20);

  EXPECT_EQ(platform.shown.back(), 2);  // a frame, slot 1: running forward, title card off
  EXPECT_EQ(platform.log.back(), "count 1000000");
  EXPECT_EQ(presentation.n, kKeepRunning);
  EXPECT_EQ(presentation.showtitle, 0);
}

TEST(StartUpClickTest, ClicksDuringLoadingDecideTheMouseModeOfPlayback) {
  struct Case {
    const char* name;
    std::vector<ScriptedPlatform::Event> events;  // one per loading pump, from pump 1
    int nm;
    int n1;
  };
  const auto click = [](Karvelion& p) { p.OnClick(); };
  const std::vector<Case> cases = {
      {"no click", {}, 0, 0},
      {"one click", {click}, 1, 0},
      {"two clicks", {click, click}, 0, 0},
      {"a key, then one click", {[](Karvelion& p) { p.OnKeyPress('+'); }, click}, 1, kRunForward},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedPlatform platform;
    Karvelion presentation(platform, platform.Counter());
    platform.Attach(presentation);
    for (std::size_t i = 0; i < c.events.size(); ++i) {
      platform.At(static_cast<int>(i) + 1, c.events[i]);
    }
    platform.pumpsLeft = 20;
    EXPECT_THROW(presentation.RunPresentation(), ScriptEnded);
    EXPECT_EQ(presentation.nm, c.nm);
    EXPECT_EQ(presentation.n1, c.n1);
    EXPECT_EQ(presentation.n, kKeepRunning);  // playback starts running forward all the same
  }
}

TEST_F(StartUpTest, AClickDuringLoadingLeavesAStillLoopWhenScrubModeIsLeft) {
  platform.At(3, [](Karvelion& p) { p.OnClick(); });
  platform.At(4, [](Karvelion& p) { p.OnMouseMove(0, 0, 1.0f, 6.5f); });
  platform.At(22, [](Karvelion& p) { p.OnClick(); });  // second tick's pump: leave scrub mode
  RunFor(23);

  EXPECT_FLOAT_EQ(presentation.yyy, 6.5f);  // the loading's scrub move is remembered
  // Slot 1, slot 2, then the restored unset state keeps the loop still on slot 2.
  EXPECT_EQ(platform.shown, (std::vector<int>{21, 2, 3, 3, 3}));
  EXPECT_EQ(presentation.n, 0);
}

}  // namespace
}  // namespace karvelion::testing
