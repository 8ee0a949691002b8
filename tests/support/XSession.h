// A real X server for end-to-end tests: a private Xvfb, the program running on it, its window
// found by caption, screenshots of the window, and input typed and clicked through xdotool.
#pragma once

#include <sys/types.h>

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <chrono>
#include <functional>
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

// The program under test yields to the tests, their screenshots and the servers they run wherever
// they share a processor; its pace is counted in its own processor time, so it only runs slower.
inline constexpr int kProgramNiceness = 10;

// A child process, killed when its owner goes.
class Process {
 public:
  // Runs `argv` with the variables `env` ("NAME=value") added to this process's environment
  // (an entry "NAME" alone takes the variable out of it), its stdout and stderr written to
  // `logFile` (or left as they are when empty), `niceness` steps below this process's scheduling
  // priority.
  Process(const std::vector<std::string>& argv, const std::vector<std::string>& env,
          const std::string& logFile = "", int niceness = 0);
  ~Process();
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  // The exit status, once the process has exited within `timeout`; -1 when killed by a signal.
  std::optional<int> WaitForExit(std::chrono::milliseconds timeout);
  // True while the process has not exited.
  bool Running();
  // Asks the process to end (SIGTERM), as a server is asked to shut down and clean up after
  // itself, and kills it when it has not ended within `grace`.
  void Stop(std::chrono::milliseconds grace);
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  bool reaped_ = false;
  int exitStatus_ = -1;
};

// The processor time that the main thread of a process uses: the thread that runs the program's
// counts. Read to the nanosecond from the kernel's task clock (a software perf event) where the
// system lets this process open one, and otherwise from the scheduler's statistics, which move
// only in steps of a scheduler tick, a few milliseconds. One clock always reads the same source.
class ProcessorClock {
 public:
  explicit ProcessorClock(pid_t pid);
  ~ProcessorClock();
  ProcessorClock(const ProcessorClock&) = delete;
  ProcessorClock& operator=(const ProcessorClock&) = delete;

  // The time used so far, from a starting point of the clock's own: only differences count.
  // Negative when unknown (the system keeps no statistics, or the process is gone).
  std::chrono::nanoseconds Used() const;
  // True when read from the task clock.
  bool precise() const { return taskClock_ >= 0; }

 private:
  pid_t pid_;
  int taskClock_ = -1;  // the perf event's file, or -1
};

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
  QImage Capture(Window window, QSize size) const { return Capture(window, QRect({0, 0}, size)); }
  QImage Capture(Window window) const { return Capture(window, Geometry(window).size()); }
  // The same for `area` of the window (window coordinates).
  QImage Capture(Window window, QRect area) const;
  // The same into `image`, an RGB32 image of the size wanted, from `origin` of the window on:
  // made once for many screenshots, since fresh memory for each would cost as much as the
  // screenshot. False when the window is gone or unmapped.
  bool CaptureInto(Window window, QPoint origin, QImage& image) const;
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
  // Asks the window manager to add (or, with `add` false, remove) the states `states`
  // ("_NET_WM_STATE_FULLSCREEN", say) to the window, as a pager or a task bar asks it
  // (_NET_WM_STATE). One request names at most two states.
  void RequestState(Window window, bool add, const std::vector<std::string>& states) const;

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
  // Copies a screenshot of the window's pixels from `origin` on, as many as `image` holds, into
  // `image`; false when the window cannot be read now.
  bool CaptureShared(Window window, QPoint origin, QImage& image) const;

  _XDisplay* display_ = nullptr;
  mutable std::unique_ptr<SharedImage> shared_;
};

// The areas of a window that are drawn, as the X server reports them (its DAMAGE extension), from
// the moment the watch starts: each drawing into the window, by its client or by the server, is
// one rectangle in window coordinates. Through a connection of its own.
class DrawingWatch {
 public:
  DrawingWatch(const std::string& display, Window window);
  ~DrawingWatch();
  DrawingWatch(const DrawingWatch&) = delete;
  DrawingWatch& operator=(const DrawingWatch&) = delete;

  // Waits until an area is drawn for which `wanted` holds, taking the areas drawn since the last
  // call; false when none is within `timeout`.
  bool WaitFor(const std::function<bool(QRect)>& wanted, std::chrono::milliseconds timeout);

 private:
  _XDisplay* display_ = nullptr;
  unsigned long damage_ = 0;
  int eventBase_ = 0;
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
  // in `logFile`, the variables `env` ("NAME=value") added to its environment. It runs at a lower
  // priority than the tests and the X server, so on a busy machine it is the program that slows
  // down (its pace is counted, not timed) rather than the screenshots that miss frames.
  std::unique_ptr<Process> Launch(const std::string& program, const std::string& logFile,
                                  const std::vector<std::string>& args = {},
                                  const std::vector<std::string>& env = {}) const;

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
