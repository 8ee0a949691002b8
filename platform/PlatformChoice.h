// Which of Qt's window-system platforms the program asks for.
#pragma once

#include <string>

namespace karvelion::platform {

// The platform list to hand Qt through QT_QPA_PLATFORM, from the environment's QT_QPA_PLATFORM,
// DISPLAY and WAYLAND_DISPLAY (null where unset); empty to keep the user's choice. A Wayland
// session that also offers an X server (XWayland) gets the X11 window first, Wayland only where
// the X server cannot be reached: a window of fixed size is what X11 window managers are built
// for, while a Wayland compositor may demand any size of it. Without a Wayland display it is X11
// alone, so that Qt, which tries Wayland wherever WAYLAND_DISPLAY is set even empty, does not;
// where no display can be reached at all, the one message is then X11's.
std::string PlatformFor(const char* chosen, const char* display, const char* waylandDisplay);

// Sets QT_QPA_PLATFORM as PlatformFor says. It changes the environment, so it runs before
// QApplication is made and before any other thread starts.
void ChoosePlatform();

}  // namespace karvelion::platform
