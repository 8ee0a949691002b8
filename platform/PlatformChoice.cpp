/*
 * Turns the environment's display variables into a QT_QPA_PLATFORM value and writes it back,
 * leaving a value the user already set alone.
 */
#include "PlatformChoice.h"

#include <cstdlib>

namespace karvelion::platform {

namespace {

bool IsSet(const char* value) { return value != nullptr && *value != '\0'; }

}  // namespace

std::string PlatformFor(const char* chosen, const char* display, const char* waylandDisplay) {
  // Any non-empty user choice wins, so an empty result means leave the environment unchanged.
  if (IsSet(chosen)) {
    return {};
  }
  if (!IsSet(waylandDisplay)) {
    return "xcb";
  }
  // With both displays set the list puts X11 first and falls back to Wayland.
  return IsSet(display) ? "xcb;wayland" : "wayland";
}

void ChoosePlatform() {
  const std::string platform = PlatformFor(std::getenv("QT_QPA_PLATFORM"), std::getenv("DISPLAY"),
                                           std::getenv("WAYLAND_DISPLAY"));
  if (!platform.empty()) {
    setenv("QT_QPA_PLATFORM", platform.c_str(), 1);
  }
}

}  // namespace karvelion::platform
