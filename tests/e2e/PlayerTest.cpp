// The real program on a real X server, steered only as a person would: typed keys, pointer moves
// and clicks. What it shows is read back from screenshots of its window, each told apart by the
// built-in picture it shows. Timing on a loaded machine varies, so the tests judge by which
// pictures appear and in what order, never by how long anything took.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Pictures.h"
#include "Recorder.h"
#include "WindowDesign.h"
#include "XSession.h"

namespace karvelion::e2e {
namespace {

// How long the picture must stay the same before the cycle counts as standing still, in the
// processor time the program has had meanwhile (so it holds on a busy machine too): about twenty
// ticks at the start pace.
constexpr auto kStill = 600ms;
// How long to wait for what should happen within a few ticks, on a busy machine too.
constexpr auto kPatience = 60s;
// How many times to look again for a picture that stays on screen for one tick only.
constexpr int kLooks = 10;

// Every change in `seen`, from entry `from` on, goes 1 to 9 frames in `direction`. Screenshots
// may miss frames on a busy machine, but never show one the cycle has not reached, so a move
// the other way shows as a step of 11 to 19.
::testing::AssertionResult Goes(const std::vector<int>& seen, int direction, std::size_t from = 0) {
  for (std::size_t i = from + 1; i < seen.size(); ++i) {
    const int step = Step(seen[i - 1], seen[i], direction);
    if (step < 1 || step >= kCycle / 2 || seen[i] == kTitle || seen[i - 1] == kTitle) {
      return ::testing::AssertionFailure()
             << "change " << i << " of " << ::testing::PrintToString(seen) << " does not go "
             << (direction > 0 ? "forward" : "back");
    }
  }
  return ::testing::AssertionSuccess();
}

// The changes from entry `from` on show a run of one frame a tick in `direction`: they all go
// that way, and most by one frame (the rest by more where a screenshot missed a frame).
::testing::AssertionResult RunsOneATick(const std::vector<int>& seen, int direction,
                                        std::size_t from) {
  if (::testing::AssertionResult goes = Goes(seen, direction, from); !goes) {
    return goes;
  }
  std::size_t single = 0;
  for (std::size_t i = from + 1; i < seen.size(); ++i) {
    single += Step(seen[i - 1], seen[i], direction) == 1 ? 1 : 0;
  }
  if (2 * single < seen.size() - from - 1) {
    return ::testing::AssertionFailure() << "most changes after entry " << from << " of "
                                         << ::testing::PrintToString(seen) << " are not one frame";
  }
  return ::testing::AssertionSuccess();
}

class PlayerTest : public ::testing::Test {
 protected:
  // The program on a private X server whose screen is `screen` pixels large.
  explicit PlayerTest(QSize screen = QSize(1280, 1024)) : x(screen.width(), screen.height()) {}

  // Starts the program with the pointer resting at `pointer` on the screen, where it gives no
  // move until the test moves it; by default in the screen's corner, off the window. `args` are
  // handed to it on its command line.
  void Start(std::optional<QPoint> pointer = std::nullopt,
             const std::vector<std::string>& args = {}) {
    screen.reset();  // a recorder of an earlier start watches a window that is gone
    ASSERT_TRUE(x.MoveTo(pointer.value_or(QPoint(0, 0))));
    started = Clock::now();
    program = x.Launch(KARVELION_BINARY, LogFile("karvelion"), args);
    window = x.x().FindWindow(platform::kCaption, kPatience);
    ASSERT_NE(window, 0u) << "no window with the caption appeared";
    placed = x.x().Geometry(window);
    screen = std::make_unique<Recorder>(x.display(), window, pictures, program->pid());
  }

  // A log file of this test's for `what`.
  static std::string LogFile(const std::string& what) {
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::replace(name.begin(), name.end(), '/', '-');
    return ::testing::TempDir() + what + "-e2e-" + name + ".log";
  }

  // Where the window is placed with no window manager: centred on the screen.
  QPoint Centred() const {
    const QSize size = x.x().ScreenSize();
    return {(size.width() - platform::kClientWidth) / 2,
            (size.height() - platform::kClientHeight) / 2};
  }
  // The screen position of client pixel (`column`, `row`).
  QPoint Client(int column, int row) const { return placed.topLeft() + QPoint(column, row); }
  // The screen position of the surface's inner pixel (`column`, `row`).
  QPoint Inner(int column, int row) const {
    return Client(platform::kSurfaceBorder + column, platform::kSurfaceBorder + row);
  }

  // Waits until the cycle has shown `frames` pictures after `since`, title card aside; returns
  // what was seen from `since` on.
  std::vector<int> WaitForFrames(Clock::time_point since, std::size_t frames) {
    return screen->WaitFor(
        since,
        [frames](const std::vector<int>& seen) {
          return static_cast<std::size_t>(std::count_if(
                     seen.begin(), seen.end(), [](int slot) { return slot != kTitle; })) >= frames;
        },
        kPatience);
  }

  // Gives `input` and waits until the picture has kept still for a while; returns the pictures
  // seen from just before the input on, the one it rests on last.
  template <typename Input>
  std::vector<int> StillAfter(const Input& input) {
    const Clock::time_point mark = Clock::now();
    input();
    std::optional<std::vector<int>> seen = screen->WaitUntilStill(mark, kStill, kPatience);
    EXPECT_TRUE(seen.has_value()) << "the picture never kept still: "
                                  << ::testing::PrintToString(screen->Seen(mark));
    return seen.value_or(std::vector<int>{});
  }
  // Gives `input`, expecting it to change the picture once and then keep still; returns the
  // pictures seen from just before the input on.
  template <typename Input>
  std::vector<int> ChangeAfter(const Input& input) {
    const Clock::time_point mark = Clock::now();
    input();
    screen->WaitForChanges(mark, 1, kPatience);
    std::optional<std::vector<int>> seen = screen->WaitUntilStill(mark, kStill, kPatience);
    EXPECT_TRUE(seen.has_value()) << "the picture never kept still";
    return seen.value_or(std::vector<int>{});
  }

  // The longest the screenshots looked away (see LongestUnseen) from just before `since` on, over
  // `ticks` ticks of `tick`; max() where the cycle did not move, and so has no tick. On a loaded
  // machine the screenshots may look away longer now and then, and a picture shown for one tick
  // alone may go unseen: SawEveryPicture tells.
  std::chrono::nanoseconds Unseen(Clock::time_point since, long ticks,
                                  std::chrono::nanoseconds tick) const {
    return tick == std::chrono::nanoseconds::max() ? tick
                                                   : screen->LongestUnseen(since, ticks * tick);
  }

  // Waits until the program is in its opening pause: the title card is on screen, and the program
  // has had the processor long enough to be past the loading of the frames, which takes a few
  // milliseconds, while the pause takes fifty million counting passes, over a second.
  void WaitForTheOpeningPause() {
    const std::vector<int> seen = screen->WaitFor(
        started, [](const std::vector<int>& seen) { return !seen.empty(); }, kPatience);
    ASSERT_EQ(seen, std::vector<int>{kTitle});
    RunFor(100ms);
    ASSERT_EQ(screen->Seen(started), std::vector<int>{kTitle}) << "the opening pause was over";
  }

  // How long the screenshots looked away, against the tick, for a failure's message.
  static std::string Looked(std::chrono::nanoseconds unseen, std::chrono::nanoseconds tick) {
    return " " + std::to_string(unseen / 1ms) + " of " + std::to_string(tick / 1ms) + " ms;";
  }

  // Inputs for StillAfter and ChangeAfter.
  auto Typed(const std::string& key) {
    return [this, key] { ASSERT_TRUE(x.Key(key)) << key; };
  }
  auto MovedTo(QPoint at) {
    return [this, at] { ASSERT_TRUE(x.MoveTo(at)); };
  }

  // Gives `input`, then returns the frames per second of the program's processor time that the
  // cycle runs at over the `changes` changes of the picture that follow once the input is in
  // force. The input has reached the X server when `input` returns; the first change after that
  // may still end a tick begun at the pace before it, so the pace is taken from the second
  // change on.
  template <typename Input>
  double PaceAfter(const Input& input, std::size_t changes) {
    input();
    const Clock::time_point mark = Clock::now();
    screen->WaitForChanges(mark, changes + 2, kPatience);
    const std::vector<Sighting> seen = screen->Sightings(mark);
    if (seen.size() < changes + 3) {
      ADD_FAILURE() << "the picture changed only " << seen.size() - 1 << " times";
      return 0;
    }
    return FramesPerSecond(screen->Shots(seen[2].first.taken, seen.back().first.taken));
  }

  // Waits until the program has had `time` more of the processor (or, where that cannot be
  // read, until that much time has passed).
  void RunFor(std::chrono::nanoseconds time) {
    const ProcessorClock used(program->pid());
    const std::chrono::nanoseconds from = used.Used();
    const Clock::time_point deadline = Clock::now() + kPatience;
    if (from.count() < 0 || time.count() <= 0) {
      std::this_thread::sleep_for(std::max(time, std::chrono::nanoseconds(0)));
      return;
    }
    while (used.Used() - from < time && Clock::now() < deadline) {
      std::this_thread::sleep_for(5ms);
    }
  }

  void ExpectEndsWithStatusZero() {
    EXPECT_EQ(program->WaitForExit(kPatience), std::optional<int>(0));
  }

  XServer x;
  Pictures pictures{KARVELION_FRAMES_DIR};
  std::unique_ptr<Process> program;
  Clock::time_point started;
  Window window = 0;
  QRect placed;
  std::unique_ptr<Recorder> screen;  // after the program: it watches the program's window
};

TEST_F(PlayerTest, OneFixedCentredWindowShowsTheTitleCardThenRunsTheCycleForward) {
  ASSERT_NO_FATAL_FAILURE(Start());

  EXPECT_EQ(x.x().WindowName(window), platform::kCaption);
  EXPECT_EQ(placed.size(), QSize(1018, 602));
  EXPECT_EQ(placed.topLeft(), Centred());
  const auto [smallest, largest] = x.x().SizeLimits(window);
  EXPECT_EQ(smallest, QSize(1018, 602));
  EXPECT_EQ(largest, QSize(1018, 602));

  // The window manager is told which functions the window offers: close (0x20), minimise (0x8)
  // and maximise (0x10) are not among them. With bit 0x1 ("all") set, the bits listed are the
  // ones taken away instead.
  const std::vector<long> motif = x.x().Property32(window, "_MOTIF_WM_HINTS");
  ASSERT_GE(motif.size(), 2u);
  EXPECT_NE(motif[0] & 0x1, 0) << "the functions field is not in force";
  const long functions = motif[1];
  for (const long function : {0x20L, 0x8L, 0x10L}) {
    const bool offered =
        (functions & 0x1) != 0 ? (functions & function) == 0 : (functions & function) != 0;
    EXPECT_FALSE(offered) << "function 0x" << std::hex << function << " in 0x" << functions;
  }

  // Two checks look at a picture that stays on screen for one tick, once in a run of the
  // program. Where the screenshots looked away for half a tick or more just then, they cannot
  // tell: the program is started again, to look again.
  std::string frameLooks;  // how long the screenshots looked away each time, against the tick
  std::string stopLooks;
  int frameLooked = 0;  // the look that made the check, 0 until one did
  int stopLooked = 0;
  for (int look = 1;; ++look) {
    if (look > 1) {
      ASSERT_NO_FATAL_FAILURE(Start());
    }
    // The title card through the loading and the opening pause, then the cycle from slot 1 on,
    // one frame forward at a time.
    const std::vector<int> seen = WaitForFrames(started, 8);
    ASSERT_GE(seen.size(), 9u) << ::testing::PrintToString(seen);
    EXPECT_EQ(seen[0], kTitle);
    EXPECT_TRUE(RunsOneATick(seen, +1, 1));
    const std::vector<Sighting> sightings = screen->Sightings(started);
    const std::chrono::nanoseconds tick = TickTime(sightings, 1, +1);
    // The first tick shows slot 1, not slot 0.
    if (frameLooked == 0) {
      const std::chrono::nanoseconds unseen = Unseen(sightings[1].first.taken, 0, tick);
      if (SawEveryPicture(unseen, tick)) {
        EXPECT_EQ(seen[1], 1) << ::testing::PrintToString(seen);
        frameLooked = look;
      } else {
        frameLooks += Looked(unseen, tick);
      }
    }

    // The start state runs forward with no run flag set, so the first "/" steps one frame back
    // instead of stopping in place. It takes effect within two ticks.
    const Clock::time_point stop = Clock::now();
    const std::vector<int> stopped = StillAfter(Typed("slash"));
    ASSERT_GE(stopped.size(), 2u) << ::testing::PrintToString(stopped);
    EXPECT_TRUE(Goes({stopped.begin(), stopped.end() - 1}, +1));
    if (stopLooked == 0) {
      const std::chrono::nanoseconds unseen = Unseen(stop, 4, tick);
      if (SawEveryPicture(unseen, tick)) {
        EXPECT_EQ(Step(stopped[stopped.size() - 2], stopped.back(), -1), 1)
            << ::testing::PrintToString(stopped);
        stopLooked = look;
      } else {
        stopLooks += Looked(unseen, tick);
      }
    }

    ASSERT_TRUE(x.Key("Escape"));
    ExpectEndsWithStatusZero();
    if (frameLooked > 0 && stopLooked > 0) {
      break;
    }
    ASSERT_LT(look, kLooks) << "the screenshots missed the first frame or the first stop " << kLooks
                            << " times, looking away (longest, of a tick): first frame"
                            << frameLooks << " first stop" << stopLooks;
  }
  RecordProperty("first_frame_looks", frameLooked);
  RecordProperty("first_stop_looks", stopLooked);
}

TEST_F(PlayerTest, StopKeysStepWhenStillAndStopARunInPlaceRunKeysStartWithTwoFrames) {
  ASSERT_NO_FATAL_FAILURE(Start());
  WaitForFrames(started, 3);
  std::vector<int> seen = StillAfter(Typed("slash"));
  ASSERT_FALSE(seen.empty());
  int still = seen.back();

  // Still: "/" steps one frame back, "*" and "." one forward, and the cycle stays.
  const struct {
    const char* key;
    int step;
  } steps[] = {{"slash", -1}, {"asterisk", +1}, {"period", +1}, {"slash", -1}};
  for (const auto& [key, step] : steps) {
    SCOPED_TRACE(key);
    seen = ChangeAfter(Typed(key));
    EXPECT_EQ(seen, (std::vector<int>{still, (still + step + kCycle) % kCycle}));
    if (seen.empty()) {
      return;
    }
    still = seen.back();
  }

  // A run starts with two frames on its first tick, then goes one a tick; a stop key during the
  // run holds the frame on screen, whichever way the key steps when still.
  const struct {
    const char* run;
    int direction;
    const char* stop;
  } runs[] = {{"plus", +1, "slash"},
              {"comma", +1, "period"},
              {"minus", -1, "asterisk"},
              {"minus", -1, "slash"},
              {"plus", +1, "asterisk"}};
  for (const auto& [run, direction, stop] : runs) {
    SCOPED_TRACE(std::string(run) + " then " + stop);
    // The first tick's picture stays on screen for one tick. Where the screenshots looked away
    // longer than that just then, they cannot tell how far that tick went: the run is stopped
    // and started again, to look again.
    std::string looks;  // how long the screenshots looked away each time, against the tick
    for (int look = 1;; ++look) {
      const Clock::time_point mark = Clock::now();
      ASSERT_TRUE(x.Key(run));
      seen = screen->WaitForChanges(mark, 5, kPatience);
      ASSERT_GE(seen.size(), 6u) << ::testing::PrintToString(seen);
      EXPECT_EQ(seen[0], still);
      EXPECT_TRUE(Goes(seen, direction));
      const std::chrono::nanoseconds tick = TickTime(screen->Sightings(mark), 1, direction);
      const std::chrono::nanoseconds unseen = Unseen(mark, 3, tick);
      if (SawEveryPicture(unseen, tick)) {
        EXPECT_EQ(Step(seen[0], seen[1], direction), 2) << ::testing::PrintToString(seen);
        EXPECT_TRUE(RunsOneATick(seen, direction, 1));
        break;
      }
      looks += Looked(unseen, tick);
      ASSERT_LT(look, kLooks) << "the screenshots missed the first tick of a run " << kLooks
                              << " times, looking away (longest, of a tick):" << looks;
      seen = StillAfter(Typed(stop));
      ASSERT_FALSE(seen.empty());
      still = seen.back();
    }

    // Stopped in place: the run goes on to the end in its own direction and the picture stays.
    seen = StillAfter(Typed(stop));
    ASSERT_FALSE(seen.empty());
    EXPECT_TRUE(Goes(seen, direction));
    still = seen.back();
  }

  ASSERT_TRUE(x.Key("Escape"));
  ExpectEndsWithStatusZero();
}

TEST_F(PlayerTest, SpaceShowsTheTitleCardWhileTheCycleGoesOnBehindIt) {
  ASSERT_NO_FATAL_FAILURE(Start());
  WaitForFrames(started, 2);
  const Clock::time_point running = Clock::now();
  std::vector<int> seen = WaitForFrames(running, 8);
  const std::vector<Sighting> frames = screen->Sightings(running);
  ASSERT_GE(frames.size(), 8u);
  // The time of a tick, to keep the card up for a few ticks: long enough for the cycle to move
  // on several frames behind it, not so long that it could come round to the same frame.
  const Shot& from = frames[1].first;
  const Shot& to = frames.back().first;
  const auto ticks = static_cast<long>(frames.size() - 2);
  const std::chrono::nanoseconds tick = Elapsed(from, to) / ticks;

  Clock::time_point mark = Clock::now();
  ASSERT_TRUE(x.Key("space"));
  seen = screen->WaitFor(
      mark, [](const std::vector<int>& seen) { return !seen.empty() && seen.back() == kTitle; },
      kPatience);
  ASSERT_GE(seen.size(), 2u) << ::testing::PrintToString(seen);
  ASSERT_EQ(seen.back(), kTitle) << ::testing::PrintToString(seen);
  const int before = seen[seen.size() - 2];
  RunFor(6 * tick);

  // The frame after the card is the cycle's frame of the moment: several frames on.
  mark = Clock::now();
  ASSERT_TRUE(x.Key("space"));
  seen = screen->WaitForChanges(mark, 4, kPatience);
  ASSERT_GE(seen.size(), 5u) << ::testing::PrintToString(seen);
  EXPECT_EQ(seen[0], kTitle);
  EXPECT_GE(Forward(before, seen[1]), 4) << before << " before the card, " << seen[1] << " after";
  EXPECT_TRUE(Goes(seen, +1, 1));

  // When still, the card hides the frame and gives it back as it was.
  seen = StillAfter(Typed("asterisk"));
  ASSERT_FALSE(seen.empty());
  const int still = seen.back();
  EXPECT_EQ(ChangeAfter(Typed("space")), (std::vector<int>{still, kTitle}));
  EXPECT_EQ(ChangeAfter(Typed("space")), (std::vector<int>{kTitle, still}));

  ASSERT_TRUE(x.Key("Escape"));
  ExpectEndsWithStatusZero();
}

// On a screen this large, the pointer held down on the surface and dragged far below and right of
// it reaches positions whose pace is a count of hundreds of thousands: there the count, rather
// than a tick's own work (the repaint and the copy to the X server), sets how fast the cycle runs.
class SpeedModeTest : public PlayerTest {
 protected:
  SpeedModeTest() : PlayerTest(QSize(8000, 8000)) {}
};

TEST_F(SpeedModeTest, PointerInSpeedModeSetsThePaceFasterNearerTheTopAndTheLeftEdge) {
  ASSERT_NO_FATAL_FAILURE(Start());
  WaitForFrames(started, 3);
  const double start = PaceAfter([] {}, 12);

  // Anywhere on the surface the count is under a hundredth of the start pace's 1,000,000: the
  // cycle runs many times faster, at the top-left corner and at the bottom-right alike. At these
  // paces a tick's own work weighs as much as the count, so the two corners are not compared.
  const double topLeft = PaceAfter(MovedTo(Inner(1, 1)), 40);
  const double bottomRight =
      PaceAfter(MovedTo(Inner(platform::kInnerWidth - 1, platform::kClientHeight - 3)), 40);
  EXPECT_GT(topLeft, 5 * start) << "top-left " << topLeft << "/s, start " << start << "/s";
  EXPECT_GT(bottomRight, 5 * start)
      << "bottom-right " << bottomRight << "/s, start " << start << "/s";

  // Dragged with the button held, the pointer goes on setting the pace by the same rule. In the
  // screen's bottom-right corner X * 30 * Y is about 333,000. An eighth of the way there from the
  // inner area's top-left corner, on the same row (X an eighth) or in the same column (Y an
  // eighth), it is about 41,600. Eight times the count makes the cycle run at least two and a half
  // times slower, on a slow machine and under the sanitizers too; a pace that stopped following
  // the pointer's position across, or down, would run the corner and one of the two alike.
  const QSize size = x.x().ScreenSize();
  const QPoint corner(size.width() - 1, size.height() - 1);
  const QPoint origin = Inner(0, 0);
  const struct {
    const char* name;
    QPoint at;
  } eighths[] = {
      {"row", {origin.x() + (corner.x() - origin.x()) / 8, corner.y()}},
      {"column", {corner.x(), origin.y() + (corner.y() - origin.y()) / 8}},
  };
  ASSERT_TRUE(x.MoveTo(Inner(500, 300)));
  ASSERT_TRUE(x.Press());
  double far = 0;
  double near[std::size(eighths)] = {};
  // In turn, so that a change of the machine's load touches all alike.
  for (int round = 0; round < 3; ++round) {
    far += PaceAfter(MovedTo(corner), 20) / 3;
    for (std::size_t i = 0; i < std::size(eighths); ++i) {
      near[i] += PaceAfter(MovedTo(eighths[i].at), 40) / 3;
    }
  }
  // Let go far from the surface: no click.
  ASSERT_TRUE(x.Release());
  RecordProperty("frames_per_second_start", std::to_string(start));
  RecordProperty("frames_per_second_top_left", std::to_string(topLeft));
  RecordProperty("frames_per_second_bottom_right", std::to_string(bottomRight));
  RecordProperty("frames_per_second_far", std::to_string(far));
  for (std::size_t i = 0; i < std::size(eighths); ++i) {
    RecordProperty(std::string("frames_per_second_near_") + eighths[i].name,
                   std::to_string(near[i]));
    EXPECT_GT(near[i], 2.5 * far) << "an eighth of the count along the " << eighths[i].name << ": "
                                  << near[i] << "/s, the whole: " << far << "/s";
  }

  ASSERT_TRUE(x.Key("Escape"));
  ExpectEndsWithStatusZero();
}

TEST_F(PlayerTest, ClickEntersScrubModeWhereMovesStepAndASecondClickResumesTheSavedRun) {
  ASSERT_NO_FATAL_FAILURE(Start());
  WaitForFrames(started, 3);
  Clock::time_point mark = Clock::now();
  ASSERT_TRUE(x.Key("minus"));
  std::vector<int> seen = screen->WaitForChanges(mark, 5, kPatience);
  ASSERT_GE(seen.size(), 6u);
  ASSERT_TRUE(Goes(seen, -1, seen.size() - 4));  // running back by now

  // The clicks are made on the surface's border, outside the inner area, where no position is
  // reported: the pace stays the start pace, slow enough for every frame to be seen. Two clicks
  // in a row are made far apart, so that they never make a double click.
  ASSERT_TRUE(x.MoveTo(Client(1, 300)));
  ASSERT_TRUE(x.Click());

  // In scrub mode a stop key stops the run in place; the second click puts back the backward
  // run that the first one saved.
  seen = StillAfter(Typed("slash"));
  ASSERT_FALSE(seen.empty());
  EXPECT_TRUE(Goes(seen, -1));
  mark = Clock::now();
  ASSERT_TRUE(x.MoveTo(Client(1, 500)));
  ASSERT_TRUE(x.Click());
  seen = screen->WaitForChanges(mark, 5, kPatience);
  ASSERT_GE(seen.size(), 6u) << ::testing::PrintToString(seen);
  EXPECT_TRUE(RunsOneATick(seen, -1, 0));

  // Into scrub mode again: the first move stops the run in place.
  ASSERT_TRUE(x.MoveTo(Client(1, 300)));
  ASSERT_TRUE(x.Click());
  seen = StillAfter(MovedTo(Inner(0, 300)));
  ASSERT_FALSE(seen.empty());
  EXPECT_TRUE(Goes(seen, -1));
  int still = seen.back();

  // Then each move steps one frame: forward when the pointer is as low as or lower than at the
  // move before, back when higher.
  const struct {
    int column;
    int row;
    int step;
  } moves[] = {{0, 320, +1}, {0, 340, +1}, {0, 330, -1}, {40, 330, +1}, {40, 100, -1}};
  for (const auto& [column, row, step] : moves) {
    SCOPED_TRACE("to " + std::to_string(column) + ", " + std::to_string(row));
    seen = ChangeAfter(MovedTo(Inner(column, row)));
    EXPECT_EQ(seen, (std::vector<int>{still, (still + step + kCycle) % kCycle}));
    if (seen.empty()) {
      return;
    }
    still = seen.back();
  }

  // A second click puts the run back, at the pace the scrub moves set. At 10,000 counting passes
  // a tick the cycle runs too fast for screenshots to see every frame, so they cannot tell the
  // direction here (the start pace above shows it): they show that it runs again.
  mark = Clock::now();
  ASSERT_TRUE(x.Click());
  seen = screen->WaitForChanges(mark, 12, kPatience);
  ASSERT_GE(seen.size(), 13u) << ::testing::PrintToString(seen);

  // Stopped before the click, the cycle stays stopped after scrub mode: the first move steps,
  // there being no run to stop, and the second click brings no run back.
  seen = StillAfter(Typed("slash"));
  ASSERT_FALSE(seen.empty());
  still = seen.back();
  ASSERT_TRUE(x.Click());
  EXPECT_EQ(ChangeAfter(MovedTo(Inner(40, 200))), (std::vector<int>{still, (still + 1) % kCycle}));
  seen = StillAfter([this] { ASSERT_TRUE(x.Click()); });
  EXPECT_EQ(seen, (std::vector<int>{(still + 1) % kCycle}));

  // A double click ends the program.
  ASSERT_TRUE(x.DoubleClick());
  ExpectEndsWithStatusZero();
}

// Input given during the opening pause waits for the pump at the end of the first tick, so it
// takes effect from the second tick on. Input that ran during the pause would be overwritten by
// the start of playback: "-" would leave the cycle running forward.
TEST_F(PlayerTest, InputGivenDuringTheOpeningPauseTakesEffectFromTheSecondTick) {
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_NO_FATAL_FAILURE(WaitForTheOpeningPause());
  ASSERT_TRUE(x.Key("minus"));

  // The title card, slot 1 for the first tick (unless the screenshots looked away just then),
  // then the cycle running back from it: two frames on the second tick, then one a tick.
  const std::vector<int> seen = WaitForFrames(started, 6);
  ASSERT_GE(seen.size(), 7u) << ::testing::PrintToString(seen);
  EXPECT_EQ(seen[0], kTitle);
  EXPECT_LE(Step(1, seen[1], -1), 2) << ::testing::PrintToString(seen);
  EXPECT_TRUE(Goes(seen, -1, 1));

  ASSERT_TRUE(x.Key("Escape"));
  ExpectEndsWithStatusZero();
}

// Esc or a double click given during the opening pause waits likewise, then ends the program.
class QuitDuringTheOpeningPauseTest : public PlayerTest,
                                      public ::testing::WithParamInterface<const char*> {};

TEST_P(QuitDuringTheOpeningPauseTest, EndsWithStatusZeroHavingShownNoFrameButTheFirst) {
  const std::string how = GetParam();
  // The pointer rests where the window opens, over the surface, so a click needs no move.
  const QPoint centre = Centred() + QPoint(509, 301);
  ASSERT_NO_FATAL_FAILURE(Start(centre));
  ASSERT_NO_FATAL_FAILURE(WaitForTheOpeningPause());

  if (how == "Escape") {
    ASSERT_TRUE(x.Key("Escape"));
  } else {
    ASSERT_TRUE(x.DoubleClick());
  }
  ExpectEndsWithStatusZero();
  // The first tick's frame, slot 1, is on screen for one tick before the pump that ends the
  // program; the screenshots may miss it.
  const std::vector<int> seen = screen->Seen(started);
  EXPECT_TRUE(seen == std::vector<int>({kTitle}) || seen == std::vector<int>({kTitle, 1}))
      << ::testing::PrintToString(seen);
}

INSTANTIATE_TEST_SUITE_P(Inputs, QuitDuringTheOpeningPauseTest,
                         ::testing::Values("Escape", "DoubleClick"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param);
                         });

TEST_F(PlayerTest, WindowManagerCloseRequestEndsWithStatusZero) {
  ASSERT_NO_FATAL_FAILURE(Start());
  const std::vector<long> protocols = x.x().Property32(window, "WM_PROTOCOLS");
  EXPECT_NE(std::find(protocols.begin(), protocols.end(),
                      static_cast<long>(x.x().AtomOf("WM_DELETE_WINDOW"))),
            protocols.end())
      << "the window does not take close requests";
  WaitForFrames(started, 3);
  x.x().RequestClose(window);
  ExpectEndsWithStatusZero();
}

TEST_F(PlayerTest, DraggingFarBeyondTheWindowKeepsTheProgramRunning) {
  ASSERT_NO_FATAL_FAILURE(Start());
  WaitForFrames(started, 3);

  // While the button is held, the surface follows the pointer wherever it goes, so the pace
  // comes from positions far outside the inner area, on both sides of it.
  const QSize size = x.x().ScreenSize();
  ASSERT_TRUE(x.MoveTo(Inner(500, 300)));
  ASSERT_TRUE(x.Press());
  for (const QPoint far :
       {QPoint(0, 0), QPoint(size.width() - 1, 0), QPoint(size.width() - 1, size.height() - 1),
        QPoint(0, size.height() - 1), QPoint(-30000, -30000), QPoint(30000, -30000),
        QPoint(30000, 30000)}) {
    ASSERT_TRUE(x.MoveTo(far));
    std::this_thread::sleep_for(50ms);
  }
  // Let go far from the surface: no click, so still speed mode.
  ASSERT_TRUE(x.Release());

  const std::vector<int> seen = WaitForFrames(Clock::now(), 10);
  EXPECT_GE(seen.size(), 10u) << "the cycle stopped";
  EXPECT_TRUE(program->Running());
  ASSERT_TRUE(x.Key("Escape"));
  ExpectEndsWithStatusZero();
}

TEST_F(PlayerTest, ArgumentsOnTheCommandLineChangeNothing) {
  // Options that Qt would take for its own: another caption, another geometry, another platform.
  ASSERT_NO_FATAL_FAILURE(Start(std::nullopt, {"-qwindowtitle", "HELLO", "-qwindowgeometry",
                                               "300x200+5+5", "-platform", "offscreen"}));
  EXPECT_EQ(x.x().WindowName(window), platform::kCaption);
  EXPECT_EQ(placed, QRect(Centred(), QSize(1018, 602)));
  const std::vector<int> seen = WaitForFrames(started, 3);
  ASSERT_GE(seen.size(), 4u) << ::testing::PrintToString(seen);
  EXPECT_EQ(seen[0], kTitle);
  ASSERT_TRUE(x.Key("Escape"));
  ExpectEndsWithStatusZero();
}

// The window as a person meets it on a desktop, under a real window manager that frames it and
// decides which buttons its title bar shows. Metacity honours what the window asks, as the common
// desktops do; openbox keeps its own close and minimise buttons whatever a window asks.
struct Manager {
  const char* program;
  bool keepsItsOwnButtons;
};

void PrintTo(const Manager& manager, std::ostream* out) { *out << manager.program; }

class WindowManagerTest : public PlayerTest, public ::testing::WithParamInterface<Manager> {
 protected:
  void SetUp() override {
    manager = x.StartWindowManager(GetParam().program, LogFile(GetParam().program));
  }

  // The window with the frame the window manager gives it, as far as it tells (left, right, top
  // and bottom extents); the client area alone while it tells none.
  QRect Framed() const {
    const QRect client = x.x().Geometry(window);
    const std::vector<long> extents = x.x().Property32(window, "_NET_FRAME_EXTENTS");
    if (extents.size() != 4) {
      return client;
    }
    return client.adjusted(static_cast<int>(-extents[0]), static_cast<int>(-extents[2]),
                           static_cast<int>(extents[1]), static_cast<int>(extents[3]));
  }
  // How far `frame` lies from the centre of the screen, in pixels on either axis.
  QPoint OffCentre(QRect frame) const {
    const QSize screenSize = x.x().ScreenSize();
    return frame.topLeft() - QPoint((screenSize.width() - frame.width()) / 2,
                                    (screenSize.height() - frame.height()) / 2);
  }

  std::unique_ptr<Process> manager;
};

TEST_P(WindowManagerTest, CentresTheWindowFrameIncludedAtItsFixedSize) {
  ASSERT_NO_FATAL_FAILURE(Start());
  // The manager frames the window once it is mapped, and the program then centres it again:
  // wait for the frame to settle where it stays.
  QRect frame;
  const Clock::time_point deadline = Clock::now() + 20s;
  do {
    std::this_thread::sleep_for(50ms);
    frame = Framed();
  } while (OffCentre(frame).manhattanLength() > 2 && Clock::now() < deadline);
  const QRect client = x.x().Geometry(window);
  EXPECT_LT(frame.top(), client.top()) << "the window manager gave the window no title bar";
  EXPECT_LE(std::abs(OffCentre(frame).x()), 2) << frame.x() << " of " << frame.width();
  EXPECT_LE(std::abs(OffCentre(frame).y()), 2) << frame.y() << " of " << frame.height();
  EXPECT_EQ(client.size(), QSize(1018, 602));

  // No manager offers to resize or maximise a window of fixed size; whether it offers to close
  // or minimise it is the manager's policy.
  std::vector<std::string> actions;
  for (const long atom : x.x().Property32(window, "_NET_WM_ALLOWED_ACTIONS")) {
    actions.push_back(x.x().AtomName(static_cast<unsigned long>(atom)));
  }
  const auto offers = [&](const std::string& action) {
    return std::find(actions.begin(), actions.end(), "_NET_WM_ACTION_" + action) != actions.end();
  };
  ASSERT_TRUE(offers("MOVE")) << ::testing::PrintToString(actions);
  for (const char* action : {"RESIZE", "MAXIMIZE_HORZ", "MAXIMIZE_VERT"}) {
    EXPECT_FALSE(offers(action)) << action;
  }
  for (const char* action : {"CLOSE", "MINIMIZE"}) {
    EXPECT_EQ(offers(action), GetParam().keepsItsOwnButtons) << action;
  }

  // Framed and moved, the window still shows the pictures where the program draws them.
  const std::vector<int> seen = WaitForFrames(started, 3);
  ASSERT_GE(seen.size(), 4u) << ::testing::PrintToString(seen);
  EXPECT_EQ(seen[0], kTitle);
  ASSERT_TRUE(x.Key("Escape"));
  ExpectEndsWithStatusZero();
}

TEST_P(WindowManagerTest, FocusTakenAwayAndGivenBackStartsNothingAgain) {
  ASSERT_NO_FATAL_FAILURE(Start());
  WaitForFrames(started, 3);

  // The program takes its window's activation and the loss of it as the keyboard focus of the
  // surface coming and going, and repaints the whole surface, border and all, each time. A tick
  // repaints only the picture inside the border: a drawing that reaches the window's top-left
  // pixel shows that the program took the change.
  DrawingWatch drawn(x.display(), window);
  const auto wholeSurface = [](QRect area) { return area.contains(0, 0); };

  // Another window takes the focus, clear of the program's window, long enough for the program
  // to take its window as no longer active; then gives it back.
  const Window other = x.x().OpenWindow(QRect(0, 0, 100, 100), "another window");
  ASSERT_TRUE(x.Activate(other));
  EXPECT_EQ(x.x().FocusedWindow(), other);
  ASSERT_TRUE(drawn.WaitFor(wholeSurface, kPatience)) << "the program never lost the focus";
  const Clock::time_point mark = Clock::now();
  ASSERT_TRUE(x.Activate(window));
  EXPECT_EQ(x.x().FocusedWindow(), window);
  ASSERT_TRUE(drawn.WaitFor(wholeSurface, kPatience)) << "the activation never reached the program";

  // A presentation started again would put the title card up through a new opening pause; the
  // cycle instead goes on as it was.
  WaitForFrames(Clock::now(), 5);
  const std::vector<int> seen = screen->Seen(mark);
  EXPECT_EQ(std::count(seen.begin(), seen.end(), kTitle), 0) << ::testing::PrintToString(seen);
  EXPECT_TRUE(Goes(seen, +1));

  // And the keys reach it again: Space puts the title card up.
  const Clock::time_point typed = Clock::now();
  ASSERT_TRUE(x.Key("space"));
  const std::vector<int> card = screen->WaitFor(
      typed, [](const std::vector<int>& seen) { return !seen.empty() && seen.back() == kTitle; },
      kPatience);
  ASSERT_FALSE(card.empty());
  EXPECT_EQ(card.back(), kTitle) << ::testing::PrintToString(card);

  ASSERT_TRUE(x.Key("Escape"));
  ExpectEndsWithStatusZero();
}

INSTANTIATE_TEST_SUITE_P(Managers, WindowManagerTest,
                         ::testing::Values(Manager{"metacity", false}, Manager{"openbox", true}),
                         [](const ::testing::TestParamInfo<Manager>& info) {
                           return std::string(info.param.program);
                         });

}  // namespace
}  // namespace karvelion::e2e
