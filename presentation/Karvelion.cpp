#include "Karvelion.h"

#include <cmath>
#include <limits>
#include <utility>

namespace karvelion {

namespace {

// Frame index arithmetic: every change of the index stays within the cycle, and adding
// kCycleFrames - 1 steps one frame back. Callers never hand it a negative sum.
int Wrap(int index) { return index % kCycleFrames; }

constexpr int kOneBack = kCycleFrames - 1;

}  // namespace

Karvelion::Karvelion(Platform& platform, Count count)
    : platform_(platform), count_(std::move(count)) {}

void Karvelion::RunPresentation() {
  // The title card goes up first and stays through the loading and the opening pause.
  frames[kTitleSlot] = platform_.PictureOf(kTitleSlot + 1);
  Show(frames[kTitleSlot]);

  // Slot i takes the picture of Image<i + 1>; input runs after each slot.
  for (int slot = 0; slot < kCycleFrames; ++slot) {
    frames[slot] = platform_.PictureOf(slot + 1);
    platform_.PumpEvents();
  }

  OpeningPause();

  showtitle = 0;
  n = kKeepRunning;
  k = kStartPace;

  for (;;) {
    Tick();
  }
}

void Karvelion::Tick() {
  // Separate tests, each reading the fields as the ones before left them. Each command leaves n
  // at 1 or 0, which no later command test matches.
  if (n == kRunBackward) {
    l = Wrap(l + kOneBack);
    mm = 0;
    m = 1;
    n = kKeepRunning;
  }
  if (n == kRunForward) {
    l = Wrap(l + 1);
    m = 0;
    mm = 1;
    n = kKeepRunning;
  }
  // A set run flag cancels the step, so a stop command during a run stops in place.
  if (n == kStopOrStepBack) {
    l = Wrap(l + kOneBack + m + mm);
    mm = 0;
    m = 0;
    n = kStill;
  }
  if (n == kStopOrStepForward) {
    l = Wrap(l + 1 - m - mm);
    mm = 0;
    m = 0;
    n = kStill;
  }

  // The run rule.
  if (m == 0 && n != kStill) {
    l = Wrap(l + n);
  }
  if (m == 1) {
    l = Wrap(l + kOneBack);
  }

  Show(frames[showtitle == 0 ? l : kTitleSlot]);
  FrameDelay();
}

void Karvelion::FrameDelay() {
  // k is taken once, as it stands: a fractional count is neither rounded nor cut.
  const double end = k;
  count_(end);
  platform_.PumpEvents();
}

void Karvelion::OpeningPause() {
  // No pump runs here: input given now waits for the first tick's pump.
  for (int outer = 1; outer <= kPauseOuterPasses; ++outer) {
    count_(kPauseInnerPasses - 1);  // a count from 0 to 9999 makes the 10000 inner passes
  }
}

void Karvelion::Show(const PictureRef& picture) {
  if (platform_.ShowPicture(picture) < 0) {
    platform_.RaiseError("Picture1", "show picture");
  }
}

void Karvelion::Quit() {
  if (platform_.PreEnd() < 0) {
    platform_.RaiseError("Karvelion", "pre-end call");
  }
  platform_.EndProgram();
}

void Karvelion::OnKeyPress(std::int16_t keyAscii) {
  // Independent tests on the unchanged code; only Esc cuts the sequence short.
  if (keyAscii == kEscape) {
    Quit();
  }
  if (keyAscii == '-') {
    n = kRunBackward;
  }
  if (keyAscii == '+' || keyAscii == ',') {
    n = kRunForward;
  }
  if (keyAscii == '/') {
    n = kStopOrStepBack;
  }
  if (keyAscii == '*' || keyAscii == '.') {
    n = kStopOrStepForward;
  }
  if (keyAscii == ' ') {
    showtitle = (showtitle + 1) % 2;
  }
}

void Karvelion::OnMouseMove(int /*button*/, int /*shift*/, float x, float y) {
  if (nm == 0) {
    // Speed mode: the pace follows the pointer, fastest at the top and left edges. Both products
    // are exact in double precision; the pace keeps the nearest single-precision value.
    const double pace = static_cast<double>(x) * kSpeedFactor * static_cast<double>(y);
    if (!(std::fabs(pace) <= std::numeric_limits<float>::max())) {
      platform_.RaiseError("Picture1", "MouseMove: pace out of range");
    }
    k = static_cast<float>(pace);
  }
  if (nm != 0) {
    // Scrub mode: one stop-or-step command per move, its direction from the vertical motion
    // (Y grows downward).
    k = kScrubPace;
    n = y >= yyy ? kStopOrStepForward : kStopOrStepBack;
    yyy = y;
  }
}

void Karvelion::OnClick() {
  // Entering scrub mode saves the run state; leaving it puts that state back.
  if (nm == 0) {
    n1 = n;
    mm1 = mm;
    m1 = m;
  }
  nm = (nm + 1) % 2;
  if (nm == 0) {
    n = n1;
    mm = mm1;
    m = m1;
  }
}

void Karvelion::OnDblClick() { Quit(); }

}  // namespace karvelion
