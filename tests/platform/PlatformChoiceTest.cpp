// Which platform the program asks Qt for, from the environment a session gives it.
#include <gtest/gtest.h>

#include "PlatformChoice.h"

namespace karvelion::platform {
namespace {

TEST(PlatformChoiceTest, AnXServerInAWaylandSessionComesFirstUnlessThePlatformIsChosen) {
  const struct {
    const char* chosen;
    const char* display;
    const char* waylandDisplay;
    const char* platform;
  } cases[] = {
      // A Wayland session with XWayland: the X11 window, Wayland where X cannot be reached.
      {nullptr, ":1", "wayland-0", "xcb;wayland"},
      {"", ":1", "wayland-0", "xcb;wayland"},
      // The user's choice stands, whatever the session.
      {"wayland", ":1", "wayland-0", ""},
      {"xcb", nullptr, "wayland-0", ""},
      {"offscreen", ":1", nullptr, ""},
      // Wayland alone, X11 alone or nothing: the one there is, X11 where there is none.
      {nullptr, nullptr, "wayland-0", "wayland"},
      {nullptr, "", "wayland-0", "wayland"},
      {nullptr, ":1", nullptr, "xcb"},
      {nullptr, ":1", "", "xcb"},
      {nullptr, nullptr, nullptr, "xcb"},
      {nullptr, "", "", "xcb"},
  };
  for (const auto& [chosen, display, waylandDisplay, platform] : cases) {
    EXPECT_EQ(PlatformFor(chosen, display, waylandDisplay), platform)
        << "QT_QPA_PLATFORM " << (chosen ? chosen : "unset") << ", DISPLAY "
        << (display ? display : "unset") << ", WAYLAND_DISPLAY "
        << (waylandDisplay ? waylandDisplay : "unset");
  }
}

}  // namespace
}  // namespace karvelion::platform
