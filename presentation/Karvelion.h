// The presentation window object: its playback state, the start-up sequence, the playback loop,
// the pacing delay and the input handlers.
//
// Everything runs on the platform's one GUI thread. RunPresentation never returns; the handlers
// run only inside the event pumps it makes, and they never draw: they record commands in the
// fields below, which the next tick of the loop applies.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "Counting.h"
#include "Platform.h"

namespace karvelion {

// Pictures of one working cycle, and the slot of the title card after them.
inline constexpr int kCycleFrames = 20;
inline constexpr int kTitleSlot = 20;
inline constexpr int kSlots = 21;

// Command codes held in `n`.
inline constexpr int kRunBackward = -1;
inline constexpr int kRunForward = 3;
inline constexpr int kStopOrStepBack = -2;
inline constexpr int kStopOrStepForward = 2;
inline constexpr int kKeepRunning = 1;
inline constexpr int kStill = 0;

// Pacing counts: the end values of the empty count of a tick.
inline constexpr float kStartPace = 1000000;
inline constexpr float kScrubPace = 10000;
inline constexpr double kSpeedFactor = 30.0;

// The opening pause: an outer count of 5000 passes, each holding an inner count of 10000.
inline constexpr int kPauseOuterPasses = 5000;
inline constexpr int kPauseInnerPasses = 10000;

// Character codes of the keyboard commands.
inline constexpr std::int16_t kEscape = 27;

class Karvelion {
 public:
  // Runs one empty count from 0 while the counter is not greater than `end`. The program counts
  // with CountTo; tests count passes without spending them.
  using Count = std::function<void(double end)>;

  explicit Karvelion(Platform& platform, Count count = CountTo);

  // Handler of the window's first activation: the start-up sequence, then the playback loop,
  // without end. The program ends only from a handler, through the platform.
  [[noreturn]] void RunPresentation();

  // One pass of the playback loop: apply the pending command and the run rule, show a picture,
  // then FrameDelay.
  void Tick();

  // Handlers of the surface Picture1.
  void OnKeyPress(std::int16_t keyAscii);
  void OnMouseMove(int button, int shift, float x, float y);
  void OnClick();
  void OnDblClick();

  // Playback state. A field never set acts as 0, so every field starts at 0.
  float k = 0;        // pacing count: end value of the empty count of each tick
  int l = 0;          // frame index 0 to 19: the slot shown while the title card is off
  int m = 0;          // backward-run flag
  int mm = 0;         // forward-run flag (never 1 together with m)
  int n = 0;          // pending command code, or after a tick 1 (keep running) or 0 (still)
  int nm = 0;         // mouse mode: 0 speed mode, 1 scrub mode
  int n1 = 0;         // n as it was when the mouse last entered scrub mode
  int m1 = 0;         // m as it was when the mouse last entered scrub mode
  int mm1 = 0;        // mm as it was when the mouse last entered scrub mode
  float yyy = 0;      // Y of the last pointer move handled in scrub mode
  int showtitle = 0;  // 1 while the title card is shown in place of the frame

  // Slots 0 to 19 hold the frames of the cycle, slot 20 the title card.
  std::array<PictureRef, kSlots> frames;

 private:
  void FrameDelay();
  void OpeningPause();
  void Show(const PictureRef& picture);
  // The pre-end call and the program end, made by Esc and by a double click. Through the
  // platform, it does not return.
  void Quit();

  Platform& platform_;
  Count count_;
};

}  // namespace karvelion
