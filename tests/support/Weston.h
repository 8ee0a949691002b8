// A Wayland session for end-to-end tests: the weston compositor on a private Xvfb, where its X11
// backend shows the compositor's output in one window, with or without XWayland. Input that
// xdotool gives on the Xvfb reaches the compositor's clients; screenshots of the output window
// show what the compositor shows.
#pragma once

#include <QPoint>
#include <QRect>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "XSession.h"

namespace karvelion::e2e {

class WestonSession {
 public:
  // The size of the compositor's output; the Xvfb's screen must be larger, so that the pointer
  // can leave the output window and come back.
  static constexpr QSize kOutput{1280, 1024};

  // A top-level window as the compositor shows it, in the output's pixels.
  struct View {
    bool x11;      // an X11 window through XWayland, not a Wayland one
    QRect frame;   // the surface the compositor shows, title bar and frame included
    QRect client;  // the client area inside it
  };

  // Starts weston on `x` (with XWayland when `xwayland`), its log in `logFile`, in a runtime
  // folder of its own, and returns once its desktop is up; throws when it does not come up.
  WestonSession(const XServer& x, bool xwayland, const std::string& logFile);
  ~WestonSession();
  WestonSession(const WestonSession&) = delete;
  WestonSession& operator=(const WestonSession&) = delete;

  // The window on the Xvfb that shows the output.
  Window output() const { return output_; }
  // The position on the Xvfb's screen of the output's pixel `point`.
  QPoint OnScreen(QPoint point) const { return outputOrigin_ + point; }
  // The X display XWayland offers to the session's clients; empty without XWayland.
  const std::string& xwaylandDisplay() const { return xwaylandDisplay_; }

  // Starts `program` as a client of the session, as a desktop of that session starts it:
  // WAYLAND_DISPLAY set, DISPLAY set to XWayland's display where there is one and unset
  // otherwise, QT_QPA_PLATFORM unset. `env` adds or takes out further variables (as Process
  // does). Output goes to `logFile`; the program runs at a lower priority, as XServer::Launch
  // starts it.
  std::unique_ptr<Process> Launch(const std::string& program, const std::string& logFile,
                                  const std::vector<std::string>& env = {}) const;

  // The top-level window named `title` as the compositor shows it now; none while it has no
  // such window, or has not drawn it yet.
  std::optional<View> FindView(const std::string& title) const;
  // Waits until the window named `title` is shown and `wanted` holds for it, `timeout` at most;
  // returns it as last seen (none when it was never shown).
  template <typename Wanted>
  std::optional<View> WaitForView(const std::string& title, const Wanted& wanted,
                                  std::chrono::milliseconds timeout) const {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::optional<View> view = FindView(title);
    while (!(view && wanted(*view)) && std::chrono::steady_clock::now() < deadline) {
      Pause();
      view = FindView(title);
    }
    return view;
  }

 private:
  // What the compositor's scene graph holds now, as its debugging tool prints it.
  std::string SceneGraph() const;
  // A short wait between two looks at the scene graph.
  static void Pause();
  // The environment of the session's clients, `env` added.
  std::vector<std::string> ClientEnvironment(const std::vector<std::string>& env) const;

  std::filesystem::path runtime_;  // XDG_RUNTIME_DIR: the session's sockets
  std::unique_ptr<Process> weston_;
  Window output_ = 0;
  QPoint outputOrigin_;
  std::string xwaylandDisplay_;
};

}  // namespace karvelion::e2e
