// A real X server for end-to-end tests: a private Xvfb, the program running on it, its window
// found by caption, screenshots of the window, and input typed and clicked through xdotool.
#pragma once

#include <sys/types.h>

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Xlib stays out of this header: its macros clash with Qt's names.
struct _XDisplay;

namespace karvelion::e2e {

// An X window id.
using Window = unsigned long;

using namespace std::chrono_literals;

// A child process, killed when its owner goes.
class Process {
 public:
  // Runs `argv` with the variables `env` ("NAME=value") added to this process's environment and
  // those named alone ("NAME") taken out of it, its stdout and stderr written to `logFile` (or left
  // as they are when empty), `niceness` steps below this process's scheduling priority.
  Process(const std::vector<std::string>& argv, const std::vector<std::string>& env,
          const std::string& logFile = "", int niceness = 0);
  ~Process();
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  // The exit status, once the process has exited within `timeout`; -1 when killed by a signal.
  std::optional<int> WaitForExit(std::chrono::milliseconds timeout);
  // True while the process has not exited.
  bool Running();
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  bool reaped_ = false;
  int exitStatus_ = -1;
};

// The processor time the main thread of process `pid` has used so far, from the scheduler's
// statistics; negative when unknown (the process has ended, or the system keeps no statistics).
std::chrono::nanoseconds ProcessorTimeUsed(pid_t pid);

// One client connection to an X server. Xlib connections are not shared between threads: a
// thread that watches the screen opens its own. X errors (a window that has just gone, say) make
// the call that caused them fail instead of ending the test program.
class XConnection {
 public:
  explicit XConnection(const std::string& display);
  ~XConnection();
  XConnection(const XConnection&) = delete;
  XConnection& operator=(const XConnection&) = delete;

  // The mapped window whose name is `caption`, a top-level window or a client window that a
  // window manager framed; 0 if none appears in `timeout`.
  Window FindWindow(const std::string& caption, std::chrono::milliseconds timeout) const;
  // A mapped top-level window that can be drawn in and is at least `atLeast` large, whatever its
  // name; 0 if there is none right now.
  Window MappedWindow(QSize atLeast) const;
  // The window's name as the window manager reads it (_NET_WM_NAME, or else WM_NAME).
  std::string WindowName(Window window) const;
  // Position of the window's top-left corner on the root window, and its size; empty when the
  // window is gone.
  QRect Geometry(Window window) const;
  // The window's contents now, `size` pixels from its top-left corner, as RGB32 with every
  // alpha byte 0xff; a null image when the window is gone or unmapped.
  QImage Capture(Window window, QSize size) const;
  QImage Capture(Window window) const { return Capture(window, Geometry(window).size()); }
  // The window's pixels in `area` (window coordinates), read through the connection's socket as
  // RGB32 with every alpha byte 0xff; a null image when the window is gone or unmapped. For looks
  // at a part of a window, which ask the server for only that part.
  QImage CaptureArea(Window window, QRect area) const;

  // The id of the atom `name`, made if it does not exist yet.
  unsigned long AtomOf(const std::string& name) const;
  // The 32-bit items of the window's property `name` (of any type); empty when it is not set.
  std::vector<long> Property32(Window window, const std::string& name) const;
  // The smallest and largest size the window tells the window manager (WM_NORMAL_HINTS);
  // empty sizes when it gives none.
  std::pair<QSize, QSize> SizeLimits(Window window) const;
  // Sends the window the close request a window manager sends (WM_PROTOCOLS with
  // WM_DELETE_WINDOW), as it does when the user closes the window from the title bar.
  void RequestClose(Window window) const;

  // The name of the atom `atom`; empty when there is none.
  std::string AtomName(unsigned long atom) const;

  // The root window of the screen.
  Window Root() const;
  // Creates and maps a plain top-level window of another client (this connection's) over
  // `area`, named `name`. It goes with the connection.
  Window OpenWindow(QRect area, const std::string& name) const;
  // The window that has the keyboard focus.
  Window FocusedWindow() const;

  QSize ScreenSize() const;

 private:
  // A screenshot buffer shared with the X server (MIT-SHM), for screenshots that do not go
  // through the connection's socket; null where the server or the build lacks it.
  class SharedImage;
  // Copies a screenshot of the window's top-left `size` pixels into `image`; false when the
  // window cannot be read now.
  bool CaptureShared(Window window, QImage& image) const;

  _XDisplay* display_ = nullptr;
  mutable std::unique_ptr<SharedImage> shared_;
};

// Xvfb on a display number of its own choosing, with one 24-bit screen.
class XServer {
 public:
  explicit XServer(int width = 1280, int height = 1024);
  ~XServer();
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  const std::string& display() const { return display_; }
  // The connection of the thread that made this server, opened on first use: a program that only
  // starts clients on the server (a benchmark of one) adds none of its own.
  const XConnection& x() const;

  // Starts `program` with the arguments `args` on this display with stderr and stdout captured
  // in `logFile`. It runs at a lower priority than the tests and the X server, so on a busy
  // machine it is the program that slows down (its pace is counted, not timed) rather than the
  // screenshots that miss frames.
  std::unique_ptr<Process> Launch(const std::string& program, const std::string& logFile,
                                  const std::vector<std::string>& args = {}) const;

  // Starts the window manager `program` (metacity, openbox) on this display, its output in
  // `logFile`, and returns once it has taken over the screen; throws when it does not.
  std::unique_ptr<Process> StartWindowManager(const std::string& program,
                                              const std::string& logFile) const;
  // Gives `window` the focus through the window manager, as a person does by clicking it or
  // choosing it in a task bar, and waits until it has it.
  bool Activate(Window window) const {
    return XDoTool({"windowactivate", "--sync", std::to_string(window)});
  }

  // Runs xdotool with `args` on this display; true when it succeeded.
  bool XDoTool(const std::vector<std::string>& args) const;

  // Input as a person gives it. Keys are X key names ("plus", "slash", "Escape"); positions are
  // pixels of the screen.
  bool Key(const std::string& name) const { return XDoTool({"key", name}); }
  bool MoveTo(QPoint screen) const;
  bool Press() const { return XDoTool({"mousedown", "1"}); }
  bool Release() const { return XDoTool({"mouseup", "1"}); }
  bool Click() const { return XDoTool({"click", "1"}); }
  // Two clicks of the primary button in quick succession.
  bool DoubleClick() const { return XDoTool({"click", "--repeat", "2", "--delay", "40", "1"}); }

 private:
  std::unique_ptr<Process> server_;
  std::string display_;
  mutable std::unique_ptr<XConnection> connection_;
};

}  // namespace karvelion::e2e
