// The window as the Qt layer builds it: caption, geometry, the surface's scale and its input.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>

#include "BuiltInPictures.h"
#include "KarvelionWindow.h"
#include "Process.h"
#include "WindowDesign.h"

namespace karvelion::platform {
namespace {

// Input as the platform delivers it to the surface.
void Move(PictureSurface& surface, QPoint at, Qt::MouseButtons buttons = Qt::NoButton) {
  QMouseEvent event(QEvent::MouseMove, at, surface.mapToGlobal(at), Qt::NoButton, buttons,
                    Qt::NoModifier);
  QApplication::sendEvent(&surface, &event);
}

void Button(PictureSurface& surface, QEvent::Type type, QPoint at) {
  QMouseEvent event(type, at, surface.mapToGlobal(at), Qt::LeftButton,
                    type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(&surface, &event);
}

void Click(PictureSurface& surface, QPoint at) {
  Button(surface, QEvent::MouseButtonPress, at);
  Button(surface, QEvent::MouseButtonRelease, at);
}

void Type(PictureSurface& surface, int key, const QString& text, bool autoRepeat = false) {
  QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, text, autoRepeat);
  QApplication::sendEvent(&surface, &event);
}

// A window whose presentation takes input, as from its first event pump on, without running it.
class WindowTest : public ::testing::Test {
 protected:
  WindowTest() : window(LoadBuiltInPictures()) { window.Picture1().TakeInput(); }

  Karvelion& state() { return window.presentation(); }

  void Move(QPoint at, Qt::MouseButtons buttons = Qt::NoButton) {
    platform::Move(window.Picture1(), at, buttons);
  }
  void Button(QEvent::Type type, QPoint at) { platform::Button(window.Picture1(), type, at); }
  void Type(int key, const QString& text, bool autoRepeat = false) {
    platform::Type(window.Picture1(), key, text, autoRepeat);
  }

  KarvelionWindow window;
};

TEST_F(WindowTest, CaptionIsTheFullTextWithItsRunsOfSpaces) {
  const std::string caption = window.windowTitle().toStdString();
  EXPECT_EQ(caption.size(), 188u);
  EXPECT_EQ(caption, std::string(21, ' ') + "KARVELION  /  Portable-Ovrin" + std::string(85, ' ') +
                         "Use: SpaceBar . / , + *  mouse" + std::string(13, ' ') + "ESC to Quit");
}

TEST_F(WindowTest, FixedWindowWithNoCloseMinimiseOrMaximiseAndATallerSurface) {
  EXPECT_EQ(window.size(), QSize(1018, 602));
  EXPECT_EQ(window.minimumSize(), window.maximumSize());
  const Qt::WindowFlags flags = window.windowFlags();
  EXPECT_TRUE(flags & Qt::WindowTitleHint);
  for (const Qt::WindowType absent : {Qt::WindowCloseButtonHint, Qt::WindowMinimizeButtonHint,
                                      Qt::WindowMaximizeButtonHint, Qt::WindowSystemMenuHint}) {
    EXPECT_FALSE(flags & absent) << absent;
  }
  const PictureSurface& surface = window.Picture1();
  EXPECT_EQ(surface.geometry(), QRect(0, 0, 1018, 768));
  EXPECT_EQ(surface.contentsRect(), QRect(2, 2, 1014, 764));
  EXPECT_EQ(window.focusWidget(), &surface);
}

TEST(SurfaceScaleTest, InnerPixelsMapOntoTheSurfacesScale) {
  struct Case {
    int column, row;
    float x, y;
  };
  const Case cases[] = {
      {0, 0, 0.0f, 0.0f},
      {0, 599, 0.0f, 23.3984375f},  // the lowest row in the window
      {1013, 0, 14.868138f, 0.0f},  // the rightmost column in the window
      {1014, 764, kScaleWidth, 29.84375f},
      {-1, -2, -0.014677333f, -0.078125f},
  };
  for (const Case& c : cases) {
    const ScalePoint point = ToSurfaceScale(c.column, c.row);
    EXPECT_FLOAT_EQ(point.x, c.x) << c.column;
    EXPECT_EQ(point.y, c.y) << c.row;  // 5/128 per row: exact
  }
  // The width is the single-precision number nearest 14.882816, not the one nearest 14.88282.
  EXPECT_EQ(kScaleWidth, 14.882816f);
  EXPECT_NE(kScaleWidth, 14.88282f);
  const ScalePoint corner = ToSurfaceScale(1013, 599);
  EXPECT_NEAR(corner.x * 30.0 * corner.y, 10436.7, 0.1);
}

TEST_F(WindowTest, TheBorderReportsNoPositionUnlessAButtonIsHeld) {
  state().k = 5;
  Move({1, 1});
  Move({1016, 300});
  EXPECT_EQ(state().k, 5);
  Move({2, 302});  // inner column 0: the left edge gives the fastest pace
  EXPECT_EQ(state().k, 0);
  // Held: inner (-1, -1), above and left, a positive pace: (14.882816 / 1014) * 30 * (1 / 25.6).
  Move({1, 1}, Qt::LeftButton);
  EXPECT_FLOAT_EQ(state().k, 0.0172f);
  // Dragged out to the right, inner (1100, 50): 1100 times that, times 50.
  Move({1102, 52}, Qt::LeftButton);
  EXPECT_FLOAT_EQ(state().k, 946.0f);
}

TEST_F(WindowTest, AClickIsAPressAndReleaseOverTheSurface) {
  Button(QEvent::MouseButtonPress, {50, 50});
  Button(QEvent::MouseButtonRelease, {60, 70});
  EXPECT_EQ(state().nm, 1);
  Button(QEvent::MouseButtonRelease, {60, 70});  // no press before it
  EXPECT_EQ(state().nm, 1);
  Button(QEvent::MouseButtonPress, {50, 50});
  Button(QEvent::MouseButtonRelease, {1200, 70});  // released off the surface
  EXPECT_EQ(state().nm, 1);
}

TEST_F(WindowTest, TypedCharactersReachTheKeyHandler) {
  state().n = kKeepRunning;
  Type(Qt::Key_Plus, "+");
  EXPECT_EQ(state().n, kRunForward);
  Type(Qt::Key_Left, "");  // types nothing
  EXPECT_EQ(state().n, kRunForward);
  Type(Qt::Key_Tab, "\t");  // the surface keeps the focus
  EXPECT_EQ(window.focusWidget(), &window.Picture1());
  Type(Qt::Key_unknown, "/ ");  // one event typing two characters
  EXPECT_EQ(state().n, kStopOrStepBack);
  EXPECT_EQ(state().showtitle, 1);
}

TEST_F(WindowTest, AKeyHeldDownDeliversEveryRepeat) {
  // Space held: the press and every repeat after it switch the title card.
  for (int delivered = 1; delivered <= 5; ++delivered) {
    Type(Qt::Key_Space, " ", delivered > 1);
    EXPECT_EQ(state().showtitle, delivered % 2) << delivered;
  }
}

// Runs `report` when the window hides: the pre-end call hides it just before the program ends, so
// `report` sees the presentation as the last handler left it.
class AtTheEnd : public QObject {
 public:
  explicit AtTheEnd(std::function<void()> report) : report_(std::move(report)) {}
  bool eventFilter(QObject* /*watched*/, QEvent* event) override {
    if (event->type() == QEvent::Hide) {
      report_();
    }
    return false;
  }

 private:
  std::function<void()> report_;
};

TEST_F(WindowTest, ADoubleClickGivesOneClickAndThenEndsTheProgram) {
  // The program ends inside the test: it runs in a process of its own.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto doubleClick = [this] {
    window.show();
    AtTheEnd watch([this] { std::fprintf(stderr, "mouse mode at the end: %d\n", state().nm); });
    window.installEventFilter(&watch);
    // What the platform delivers for a double click: press, release, double click, release.
    Button(QEvent::MouseButtonPress, {50, 50});
    Button(QEvent::MouseButtonRelease, {50, 50});
    Button(QEvent::MouseButtonDblClick, {50, 50});
    Button(QEvent::MouseButtonRelease, {50, 50});
  };
  // One click switched to scrub mode; a second would have switched back.
  EXPECT_EXIT(doubleClick(), ::testing::ExitedWithCode(0), "mouse mode at the end: 1\n");
}

// Counts the activations and deactivations a window is given.
class Activations : public QObject {
 public:
  bool eventFilter(QObject* /*watched*/, QEvent* event) override {
    activated += event->type() == QEvent::WindowActivate ? 1 : 0;
    deactivated += event->type() == QEvent::WindowDeactivate ? 1 : 0;
    return false;
  }
  int activated = 0;
  int deactivated = 0;
};

// Runs the event loop until the presentation, started by the window's activation, ends the
// program; says so and ends with status 2 when it has not within ten seconds.
[[noreturn]] void RunUntilTheProgramEnds() {
  QElapsedTimer waited;
  waited.start();
  while (waited.elapsed() < 10'000) {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  }
  std::fprintf(stderr, "the program did not end\n");
  EndProcess(2);
}

// The presentation running in the window as in the program: each test runs it in a process of
// its own, since it ends only with the program. Its counts make no passes.
TEST(RunningWindowTest, InputGivenBeforeThePresentationStartsRunsAtItsFirstPumpInOrder) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto run = [] {
    KarvelionWindow window(LoadBuiltInPictures(), [](double /*end*/) {});
    const Karvelion& presentation = window.presentation();
    AtTheEnd report([&] {
      const auto filled = std::count_if(presentation.frames.begin(), presentation.frames.end(),
                                        [](const PictureRef& slot) { return slot != nullptr; });
      std::fprintf(stderr, "slots filled: %ld, n1: %d, mouse mode: %d\n", static_cast<long>(filled),
                   presentation.n1, presentation.nm);
    });
    window.installEventFilter(&report);
    window.show();
    // As the window appears, before its activation starts the presentation: "+", a click, which
    // saves the command that "+" gave, and Esc.
    PictureSurface& surface = window.Picture1();
    Type(surface, Qt::Key_Plus, "+");
    Click(surface, {50, 50});
    Type(surface, Qt::Key_Escape, "\x1b");
    window.activateWindow();
    RunUntilTheProgramEnds();
  };
  // Handled at the first pump, after the title card and slot 0: the slots after it stay empty.
  EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "slots filled: 2, n1: 3, mouse mode: 1\n");
}

TEST(RunningWindowTest, ASecondActivationStartsNothingAgain) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto run = [] {
    QWidget other;
    KarvelionWindow* shown = nullptr;
    Activations activations;
    int pauses = 0;
    bool pausing = false;
    int ticks = 0;
    // The counts of the opening pause tell each start of the presentation; the ticks' counts give
    // the moments at which another window takes the focus and gives it back.
    const auto count = [&](double end) {
      if (end == kPauseInnerPasses - 1) {
        pauses += pausing ? 0 : 1;
        pausing = true;
        return;
      }
      pausing = false;
      switch (++ticks) {
        case 2:
          other.show();
          other.activateWindow();
          break;
        case 4:
          shown->activateWindow();
          break;
        case 8:
          std::fprintf(stderr, "activated %d times, deactivated %d times, opening pauses: %d\n",
                       activations.activated, activations.deactivated, pauses);
          EndProcess(0);
        default:
          break;
      }
    };
    KarvelionWindow window(LoadBuiltInPictures(), count);
    shown = &window;
    window.installEventFilter(&activations);
    window.show();
    window.activateWindow();
    RunUntilTheProgramEnds();
  };
  EXPECT_EXIT(run(), ::testing::ExitedWithCode(0),
              "activated 2 times, deactivated 1 times, opening pauses: 1\n");
}

}  // namespace
}  // namespace karvelion::platform

int main(int argc, char* argv[]) {
  // Widgets run on Qt's offscreen platform: these tests need no display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
