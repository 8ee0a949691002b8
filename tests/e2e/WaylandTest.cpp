// The program in a Wayland session, as a new user starts it on a desktop that has Qt's Wayland
// platform installed and no platform chosen: the weston compositor on a private Xvfb, with
// XWayland and without it. Input is given on the Xvfb, as on the other end-to-end tests; what the
// compositor shows is read from screenshots of its output, and where it shows the window, at what
// size, from its scene graph.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Pictures.h"
#include "Recorder.h"
#include "Weston.h"
#include "WindowDesign.h"
#include "XSession.h"

namespace karvelion::e2e {
namespace {

using View = WestonSession::View;

// How long to wait for what should happen within a few ticks, on a busy machine too.
constexpr auto kPatience = 60s;
constexpr QSize kClient(platform::kClientWidth, platform::kClientHeight);

// Where a title bar's buttons lie: their centres, in pixels left of the client area's right edge,
// and the title bar's middle, in pixels above its top edge. Qt draws the title bar of a Wayland
// window itself, weston draws the frame of an X11 one; 0 where there is no such button.
struct TitleBar {
  int above;
  int close;
  int maximise;
  int minimise;
};
constexpr TitleBar kQtTitleBar{15, 13, 36, 59};
constexpr TitleBar kWestonFrame{13, 13, 43, 0};

// The window at its client size, framed with a title bar.
bool Framed(const View& view) {
  return view.client.size() == kClient && view.frame != view.client &&
         view.frame.contains(view.client);
}

class WestonTest : public ::testing::Test {
 protected:
  explicit WestonTest(bool xwayland) : weston(x, xwayland, LogFile("weston")) {}

  // A log file of this test's for `what`.
  static std::string LogFile(const std::string& what) {
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::replace(name.begin(), name.end(), '/', '-');
    return ::testing::TempDir() + what + "-wayland-" + name + ".log";
  }

  // Starts the program as the session's desktop starts it, with `env` added, and watches its
  // window once the compositor shows it framed at its client size.
  void Start(const std::vector<std::string>& env = {}) {
    // weston follows the pointer from the moment it enters the output's window: out, then in.
    const QSize screenSize = x.x().ScreenSize();
    ASSERT_TRUE(x.MoveTo(QPoint(screenSize.width() - 1, screenSize.height() - 1)));
    Rest();
    started = Clock::now();
    program = weston.Launch(KARVELION_BINARY, LogFile("karvelion"), env);
    const std::optional<View> shown = weston.WaitForView(platform::kCaption, Framed, kPatience);
    ASSERT_TRUE(shown && Framed(*shown)) << "the compositor shows no framed window";
    Watch(*shown);
  }

  // Watches the client area of `shown` from now on.
  void Watch(const View& shown) {
    view = shown;
    screen.reset();
    screen = std::make_unique<Recorder>(x.display(), weston.output(), pictures, program->pid(),
                                        view.client);
  }

  // Leaves the pointer at the output's top-right pixel, where no screenshot looks: on the
  // desktop's panel, or in the corner of a window that fills the output. Typed keys reach the
  // compositor through the output's window, under the pointer.
  void Rest() { ASSERT_TRUE(x.MoveTo(weston.OnScreen({WestonSession::kOutput.width() - 1, 0}))); }

  // Waits until the window shows where `wanted` holds and stays there, then watches it there;
  // false when it does not within the patience, or the program has ended.
  bool Settle(const std::function<bool(const View&)>& wanted) {
    const auto deadline = Clock::now() + kPatience;
    std::optional<View> last;
    while (Clock::now() < deadline && program->Running()) {
      const std::optional<View> seen = weston.WaitForView(platform::kCaption, wanted, 1s);
      if (seen && wanted(*seen) && last && seen->frame == last->frame &&
          seen->client == last->client) {
        Watch(*seen);
        return true;
      }
      last = seen;
      std::this_thread::sleep_for(300ms);
    }
    return false;
  }

  // The title bar's buttons, as the window shows now.
  const TitleBar& Bar() const { return view.x11 ? kWestonFrame : kQtTitleBar; }
  QPoint Button(int fromRight) const {
    return {view.client.right() - fromRight, view.client.top() - Bar().above};
  }
  QPoint TitleBarMiddle() const {
    return {view.client.center().x(), view.client.top() - Bar().above};
  }

  // A click at the output's pixel `at`, the button held down a moment as a person holds it.
  void ClickAt(QPoint at) {
    ASSERT_TRUE(x.MoveTo(weston.OnScreen(at)));
    std::this_thread::sleep_for(100ms);
    ASSERT_TRUE(x.Press());
    std::this_thread::sleep_for(150ms);
    ASSERT_TRUE(x.Release());
  }
  auto Clicked(int fromRight) {
    return [this, fromRight] { ClickAt(Button(fromRight)); };
  }
  auto DoubleClicked() {
    return [this] {
      ASSERT_TRUE(x.MoveTo(weston.OnScreen(TitleBarMiddle())));
      std::this_thread::sleep_for(100ms);
      ASSERT_TRUE(x.DoubleClick());
    };
  }
  auto Typed(const std::string& keys) {
    return [this, keys] { ASSERT_TRUE(x.Key(keys)) << keys; };
  }

  // The cycle runs in the window: the picture changes twice from now on, to frames of the cycle.
  ::testing::AssertionResult CycleRuns() const {
    const std::vector<int> seen = screen->WaitForChanges(Clock::now(), 2, kPatience);
    if (seen.size() < 3 || std::count(seen.begin() + 1, seen.end(), kTitle) != 0) {
      return ::testing::AssertionFailure()
             << "the cycle does not run on: " << ::testing::PrintToString(seen);
    }
    return ::testing::AssertionSuccess();
  }

  // One thing done to the window, and what the compositor shows once it has taken it.
  struct Step {
    std::string what;
    std::function<void()> input;
    std::function<bool(const View& before, const View& now)> took;
  };

  // Gives the step's input, waits until the compositor shows the window as the step says and
  // keeps it there, and checks that the program runs on, its cycle with it.
  void After(const Step& step) {
    SCOPED_TRACE(step.what);
    const View before = view;
    step.input();
    Rest();
    ASSERT_TRUE(Settle([&](const View& now) { return step.took(before, now); }))
        << "the window never showed the change; the program "
        << (program->Running()
                ? std::string("runs")
                : "ended with status " + std::to_string(program->WaitForExit(0ms).value_or(-1)));
    EXPECT_TRUE(CycleRuns());
  }

  void ExpectEndsWithStatusZero() {
    EXPECT_EQ(program->WaitForExit(kPatience), std::optional<int>(0));
  }

  XServer x{1400, 1100};  // larger than the output, so that the pointer can leave it
  WestonSession weston;
  Pictures pictures{KARVELION_FRAMES_DIR};
  std::unique_ptr<Process> program;
  Clock::time_point started;
  View view;
  std::unique_ptr<Recorder> screen;  // after the program: it watches the program's window
};

struct Session {
  const char* name;
  bool xwayland;
};

void PrintTo(const Session& session, std::ostream* out) { *out << session.name; }

class WaylandSessionTest : public WestonTest, public ::testing::WithParamInterface<Session> {
 protected:
  WaylandSessionTest() : WestonTest(GetParam().xwayland) {}

  // The window the program opens: an X11 one where XWayland is there, a Wayland one elsewhere.
  // The title card shows, then the cycle.
  void StartAndSeeTheTitleCardThenTheCycle() {
    ASSERT_NO_FATAL_FAILURE(Start());
    EXPECT_EQ(view.x11, GetParam().xwayland);
    const std::vector<int> seen = screen->WaitFor(
        started,
        [](const std::vector<int>& seen) {
          return std::count_if(seen.begin(), seen.end(), [](int slot) { return slot != kTitle; }) >=
                 3;
        },
        kPatience);
    ASSERT_GE(seen.size(), 4u) << ::testing::PrintToString(seen);
    EXPECT_EQ(seen.front(), kTitle) << ::testing::PrintToString(seen);
    EXPECT_EQ(std::count(seen.begin() + 1, seen.end(), kTitle), 0)
        << ::testing::PrintToString(seen);
  }
};

TEST_P(WaylandSessionTest, NoButtonOrRequestButCloseEndsTheProgramAndCloseEndsItWithStatusZero) {
  ASSERT_NO_FATAL_FAILURE(StartAndSeeTheTitleCardThenTheCycle());
  const auto moved = [](const View& before, const View& now) {
    return now.client.topLeft() != before.client.topLeft();
  };
  const auto framed = [](const View&, const View& now) { return Framed(now); };

  std::vector<Step> steps;
  std::optional<XConnection> xwayland;
  Window window = 0;
  if (view.x11) {
    // weston's frame moves the window to the desktop's corner and keeps its size: the size
    // limits hold. A double click on the title bar, and the requests a pager or task bar sends,
    // the same or full screen, which stretches the window to the whole output.
    xwayland.emplace(weston.xwaylandDisplay());
    window = xwayland->FindWindow(platform::kCaption, kPatience);
    ASSERT_NE(window, 0u);
    const auto requested = [&](bool add, std::vector<std::string> states) {
      return [&xwayland, &window, add, states] { xwayland->RequestState(window, add, states); };
    };
    const std::vector<std::string> maximised{"_NET_WM_STATE_MAXIMIZED_VERT",
                                             "_NET_WM_STATE_MAXIMIZED_HORZ"};
    const std::vector<std::string> fullScreen{"_NET_WM_STATE_FULLSCREEN"};
    steps = {
        {"maximise button", Clicked(Bar().maximise),
         [&](const View& before, const View& now) {
           return moved(before, now) && now.client.size() == kClient;
         }},
        {"maximise button again", Clicked(Bar().maximise), framed},
        {"double click on the title bar", DoubleClicked(), moved},
        {"double click on the title bar again", DoubleClicked(), framed},
        {"maximise request", requested(true, maximised), moved},
        {"maximise request withdrawn", requested(false, maximised), framed},
        {"full-screen request", requested(true, fullScreen),
         [](const View&, const View& now) { return now.frame == now.client; }},
        {"full-screen request withdrawn", requested(false, fullScreen), framed},
    };
  } else {
    // Maximised, from the title bar or by the compositor's own keys, the window takes the size
    // the compositor gives it; full screen lets it keep its own. Back to normal, it has its own
    // size again. Qt's title bar takes a double click for nothing more than the start of a move.
    const auto larger = [](const View&, const View& now) {
      return now.client.width() > kClient.width() && now.client.height() > kClient.height();
    };
    steps = {
        {"maximise button", Clicked(Bar().maximise), larger},
        {"maximise button again", Clicked(Bar().maximise), framed},
        {"maximise key", Typed("super+shift+m"), larger},
        {"maximise key again", Typed("super+shift+m"), framed},
        {"full-screen key", Typed("super+shift+f"),
         [](const View&, const View& now) {
           return now.frame == now.client && now.client.size() == kClient;
         }},
        {"full-screen key again", Typed("super+shift+f"), framed},
        {"double click on the title bar", DoubleClicked(), framed},
    };
  }
  for (const Step& step : steps) {
    ASSERT_NO_FATAL_FAILURE(After(step));
  }

  ASSERT_NO_FATAL_FAILURE(ClickAt(Button(Bar().close)));
  ExpectEndsWithStatusZero();
}

TEST_P(WaylandSessionTest, EscEndsTheProgramWithStatusZero) {
  ASSERT_NO_FATAL_FAILURE(StartAndSeeTheTitleCardThenTheCycle());
  ASSERT_TRUE(x.Key("Escape"));
  ExpectEndsWithStatusZero();
}

INSTANTIATE_TEST_SUITE_P(Sessions, WaylandSessionTest,
                         ::testing::Values(Session{"WithXWayland", true},
                                           Session{"WaylandOnly", false}),
                         [](const ::testing::TestParamInfo<Session>& info) {
                           return std::string(info.param.name);
                         });

class XWaylandTest : public WestonTest {
 protected:
  XWaylandTest() : WestonTest(true) {}
};

TEST_F(XWaylandTest, AWaylandWindowChosenByTheUserIsWhatTheProgramOpens) {
  ASSERT_NO_FATAL_FAILURE(Start({"QT_QPA_PLATFORM=wayland"}));
  EXPECT_FALSE(view.x11);
  EXPECT_TRUE(CycleRuns());
  ASSERT_TRUE(x.Key("Escape"));
  ExpectEndsWithStatusZero();
}

class WaylandOnlyTest : public WestonTest {
 protected:
  WaylandOnlyTest() : WestonTest(false) {}
};

TEST_F(WaylandOnlyTest, MinimiseButtonHidesTheWindowAndTheProgramRunsOn) {
  ASSERT_NO_FATAL_FAILURE(Start());
  EXPECT_TRUE(CycleRuns());
  ASSERT_NO_FATAL_FAILURE(ClickAt(Button(Bar().minimise)));
  // Minimised, the window is in no layer the compositor shows (and weston offers no way back).
  const auto deadline = Clock::now() + kPatience;
  while (weston.FindView(platform::kCaption) && Clock::now() < deadline) {
    std::this_thread::sleep_for(50ms);
  }
  ASSERT_FALSE(weston.FindView(platform::kCaption)) << "the window was not minimised";
  // The program runs on for a while after it: half a second of its processor time.
  const ProcessorClock clock(program->pid());
  const std::chrono::nanoseconds used = clock.Used();
  while (program->Running() && clock.Used() - used < 500ms && Clock::now() < deadline) {
    std::this_thread::sleep_for(20ms);
  }
  EXPECT_TRUE(program->Running());
}

}  // namespace
}  // namespace karvelion::e2e
