/*
 * Runs end-to-end test processes on a private Xvfb display and inspects their windows through one
 * Xlib connection. Process forks and execs a child with extra environment variables and an
 * optional log file, and kills and reaps it on destruction unless WaitForExit already reaped it.
 * XServer starts Xvfb as such a Process, learns the display number Xvfb chose, and opens its
 * connection. Launch and XDoTool start further Processes on that display, while FindWindow,
 * WindowName, Geometry and Capture query windows through the shared connection.
 */
#include "XSession.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <thread>

namespace karvelion::e2e {

Process::Process(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                 const std::string& logFile) {
  // The log file is opened before fork so the child inherits the descriptor, and the parent closes
  // its copy afterwards.
  const int log = logFile.empty() ? -1 : open(logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_ = fork();
  if (pid_ < 0) {
    throw std::runtime_error("fork failed");
  }
  if (pid_ == 0) {
    // Runs only in the child, so setenv changes only the child's environment before exec.
    for (const std::string& entry : env) {
      const auto equals = entry.find('=');
      setenv(entry.substr(0, equals).c_str(), entry.substr(equals + 1).c_str(), 1);
    }
    const int null = open("/dev/null", O_RDWR);
    // stdin comes from /dev/null, and stdout and stderr stay inherited when no log file was given.
    dup2(null, 0);
    if (log >= 0) {
      dup2(log, 1);
      dup2(log, 2);
    }
    std::vector<char*> args;
    for (const std::string& arg : argv) {
      args.push_back(const_cast<char*>(arg.c_str()));
    }
    args.push_back(nullptr);
    // execvp searches PATH for argv[0], and the strings stay valid because the child's copy of
    // `argv` is untouched until exec.
    execvp(args[0], args.data());
    // Reached only when exec fails; _exit skips the parent's atexit handlers and destructors
    // copied into the child.
    _exit(127);
  }
  if (log >= 0) {
    close(log);
  }
}

Process::~Process() {
  // A still-running child is killed and then waited for, so no zombie outlives the object.
  if (!reaped_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

std::optional<int> Process::WaitForExit(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // Polls every 10 ms; once reaped, later calls return the cached status straight away without
  // touching waitpid.
  while (!reaped_) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      reaped_ = true;
      // A signal-terminated child yields -1 rather than a status.
      exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      break;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      return std::nullopt;
    }
    std::this_thread::sleep_for(10ms);
  }
  return exitStatus_;
}

XServer::XServer(int width, int height) {
  int fds[2];
  if (pipe(fds) != 0) {
    throw std::runtime_error("pipe failed");
  }
  // Xvfb picks a free display number and writes it to the pipe once it accepts connections.
  const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  server_ = std::make_unique<Process>(
      std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", screen,
                               "-nolisten", "tcp"},
      std::vector<std::string>{});
  // The parent must drop its write end, or a read would never see end-of-file if Xvfb exits
  // without writing a number.
  close(fds[1]);
  std::string number;
  char c = 0;
  // Reads one byte at a time up to the newline, so a display number "99\n" yields display ":99".
  while (read(fds[0], &c, 1) == 1 && c != '\n') {
    number += c;
  }
  close(fds[0]);
  if (number.empty()) {
    // Throwing here still destroys `server_`, which kills and reaps Xvfb.
    throw std::runtime_error("Xvfb did not start (is it installed?)");
  }
  display_ = ":" + number;
  connection_ = XOpenDisplay(display_.c_str());
  if (connection_ == nullptr) {
    throw std::runtime_error("cannot connect to Xvfb on " + display_);
  }
}

// The connection closes in the body, before `server_` is destroyed and Xvfb is killed.
XServer::~XServer() {
  if (connection_ != nullptr) {
    XCloseDisplay(connection_);
  }
}

std::unique_ptr<Process> XServer::Launch(const std::string& program,
                                         const std::string& logFile) const {
  return std::make_unique<Process>(
      std::vector<std::string>{program},
      std::vector<std::string>{"DISPLAY=" + display_, "QT_QPA_PLATFORM=xcb"}, logFile);
}

std::string XServer::WindowName(Window window) const {
  const Atom netName = XInternAtom(connection_, "_NET_WM_NAME", False);
  const Atom utf8 = XInternAtom(connection_, "UTF8_STRING", False);
  Atom type = None;
  int format = 0;
  unsigned long items = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  std::string name;
  // The length 4096 is counted in 32-bit units, and for an 8-bit UTF8_STRING property `items` is
  // the byte count.
  if (XGetWindowProperty(connection_, window, netName, 0, 4096, False, utf8, &type, &format, &items,
                         &after, &data) == Success &&
      data != nullptr) {
    name.assign(reinterpret_cast<char*>(data), items);
    XFree(data);
    return name;
  }
  char* plain = nullptr;
  // Falls back to WM_NAME when the _NET_WM_NAME request fails or returns no data.
  if (XFetchName(connection_, window, &plain) != 0 && plain != nullptr) {
    name = plain;
    XFree(plain);
  }
  return name;
}

Window XServer::FindWindow(const std::string& caption, std::chrono::milliseconds timeout) const {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // do-while makes at least one scan even with a zero timeout, and later scans follow every 20 ms.
  do {
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (XQueryTree(connection_, DefaultRootWindow(connection_), &root, &parent, &children,
                   &count) != 0) {
      // Only direct children of the root that are viewable are checked, and the first whose name
      // matches wins.
      for (unsigned i = 0; i < count && found == 0; ++i) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(connection_, children[i], &attributes) != 0 &&
            attributes.map_state == IsViewable && WindowName(children[i]) == caption) {
          found = children[i];
        }
      }
      XFree(children);
    }
    if (found != 0) {
      return found;
    }
    std::this_thread::sleep_for(20ms);
  } while (std::chrono::steady_clock::now() < deadline);
  return 0;
}

QRect XServer::Geometry(Window window) const {
  XWindowAttributes attributes;
  XGetWindowAttributes(connection_, window, &attributes);
  int x = 0;
  int y = 0;
  Window child = 0;
  // Translating the window's own (0, 0) gives its top-left corner in root coordinates.
  XTranslateCoordinates(connection_, window, DefaultRootWindow(connection_), 0, 0, &x, &y, &child);
  return {x, y, attributes.width, attributes.height};
}

QImage XServer::Capture(Window window) const {
  const QRect area = Geometry(window);
  XImage* shot = XGetImage(connection_, window, 0, 0, static_cast<unsigned>(area.width()),
                           static_cast<unsigned>(area.height()), AllPlanes, ZPixmap);
  if (shot == nullptr) {
    return {};
  }
  QImage image(area.width(), area.height(), QImage::Format_RGB32);
  for (int y = 0; y < area.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < area.width(); ++x) {
      // The X pixel value fills the low 24 bits and the alpha byte is forced opaque.
      line[x] = 0xff000000u | static_cast<QRgb>(XGetPixel(shot, x, y));
    }
  }
  XDestroyImage(shot);
  return image;
}

bool XServer::XDoTool(const std::vector<std::string>& args) const {
  std::vector<std::string> argv{"xdotool"};
  argv.insert(argv.end(), args.begin(), args.end());
  Process tool(argv, {"DISPLAY=" + display_});
  const std::optional<int> status = tool.WaitForExit(10s);
  // A timeout gives nullopt, which compares unequal to 0, and the Process destructor then kills
  // xdotool.
  return status == 0;
}

}  // namespace karvelion::e2e
