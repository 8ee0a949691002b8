// A presentation on a scripted platform, with helpers to drive it.
#pragma once

#include <gtest/gtest.h>

#include "Karvelion.h"
#include "ScriptedPlatform.h"

namespace karvelion::testing {

class PresentationTest : public ::testing::Test {
 protected:
  PresentationTest() : presentation(platform, platform.Counter()) { platform.Attach(presentation); }

  // Runs RunPresentation until the script allows no more pumps or the program ends.
  void RunFor(int pumps) {
    platform.pumpsLeft = pumps;
    try {
      presentation.RunPresentation();
    } catch (const ScriptEnded&) {
    }
  }

  // Fills the frame set as the start-up sequence does, without running it.
  void LoadFrames() {
    for (int slot = 0; slot < kSlots; ++slot) {
      presentation.frames[static_cast<std::size_t>(slot)] = std::make_shared<FakePicture>(slot + 1);
    }
  }

  // Runs one tick and returns the slot it showed.
  int TickShowing() {
    presentation.Tick();
    return platform.shown.back() - 1;
  }

  ScriptedPlatform platform;
  Karvelion presentation;
};

}  // namespace karvelion::testing
