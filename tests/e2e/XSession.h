// A real X server for end-to-end tests: a private Xvfb, the program running on it, its window
// found by caption, screenshots of the window, and input typed and clicked through xdotool.
#pragma once

#include <sys/types.h>

#include <QImage>
#include <QRect>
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
  // Runs `argv` with the variables `env` ("NAME=value") added to this process's environment,
  // its stdout and stderr written to `logFile` (or left as they are when empty).
  Process(const std::vector<std::string>& argv, const std::vector<std::string>& env,
          const std::string& logFile = "");
  ~Process();
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  // The exit status, once the process has exited within `timeout`; -1 when killed by a signal.
  std::optional<int> WaitForExit(std::chrono::milliseconds timeout);
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  bool reaped_ = false;
  int exitStatus_ = -1;
};

// Xvfb on a display number of its own choosing, with one 24-bit screen.
class XServer {
 public:
  explicit XServer(int width = 1280, int height = 1024);
  ~XServer();
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  const std::string& display() const { return display_; }

  // Starts `program` on this display with stderr and stdout captured in `logFile`.
  std::unique_ptr<Process> Launch(const std::string& program, const std::string& logFile) const;

  // The top-level window whose name is `caption`, once mapped; 0 if none appears in `timeout`.
  Window FindWindow(const std::string& caption, std::chrono::milliseconds timeout) const;
  // The window's name as the window manager reads it (_NET_WM_NAME, or else WM_NAME).
  std::string WindowName(Window window) const;
  // Position of the window's top-left corner on the root window, and its size.
  QRect Geometry(Window window) const;
  // The window's contents now, as 32-bit RGB.
  QImage Capture(Window window) const;

  // Runs xdotool with `args` on this display; true when it succeeded.
  bool XDoTool(const std::vector<std::string>& args) const;

 private:
  std::unique_ptr<Process> server_;
  std::string display_;
  _XDisplay* connection_ = nullptr;
};

}  // namespace karvelion::e2e
