#include "XSession.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ipc.h>
#include <sys/resource.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string_view>
#include <thread>

namespace karvelion::e2e {

namespace {

// Xlib's default handler ends the whole test program on any X error. The tests look at windows
// that may vanish at any moment (the program under test ends when told to), so an error only
// fails the call that caused it.
int IgnoreXError(Display* /*display*/, XErrorEvent* /*error*/) { return 0; }

// The program under test yields to the tests, their screenshots and the X server wherever they
// share a processor; its pace is counted in its own processor time, so it only runs slower.
constexpr int kProgramNiceness = 10;

}  // namespace

Process::Process(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                 const std::string& logFile, int niceness) {
  // Everything the child needs is built before it starts.
  std::vector<char*> args;
  for (const std::string& arg : argv) {
    args.push_back(const_cast<char*>(arg.c_str()));
  }
  args.push_back(nullptr);
  // This process's environment with the variables of `env` put in place of their namesakes, or
  // taken out where `env` names them alone.
  std::vector<char*> variables;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view variable(*entry);
    const auto replaced = [&](const std::string& added) {
      return variable.starts_with(added.substr(0, added.find('=')) + "=");
    };
    if (std::none_of(env.begin(), env.end(), replaced)) {
      variables.push_back(*entry);
    }
  }
  for (const std::string& added : env) {
    if (added.find('=') != std::string::npos) {
      variables.push_back(const_cast<char*>(added.c_str()));
    }
  }
  variables.push_back(nullptr);

  // The child is spawned, not forked: a fork would copy this process's page tables (tens of
  // megabytes of pictures and screenshots) and hold up its other threads meanwhile, the recorder
  // among them, just when the input the child gives is taking effect.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (!logFile.empty()) {
    posix_spawn_file_actions_addopen(&actions, 1, logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
  }
  const int failed = posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), variables.data());
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) {
    throw std::runtime_error("cannot start " + argv.front() + ": " + std::strerror(failed));
  }
  if (niceness != 0) {
    // Best effort: where it is refused, the process runs at the usual priority.
    errno = 0;
    const int current = getpriority(PRIO_PROCESS, 0);
    if (errno == 0) {
      setpriority(PRIO_PROCESS, static_cast<id_t>(pid_), current + niceness);
    }
  }
}

Process::~Process() {
  if (!reaped_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

std::optional<int> Process::WaitForExit(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!reaped_) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      reaped_ = true;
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

bool Process::Running() { return !WaitForExit(0ms).has_value(); }

class XConnection::SharedImage {
 public:
  // A buffer of `size` for `display`; an unusable one without a display.
  SharedImage(Display* display, QSize size) : display_(display) {
    if (display == nullptr) {
      return;
    }
    const int screen = DefaultScreen(display);
    image_ = XShmCreateImage(display, DefaultVisual(display, screen),
                             static_cast<unsigned>(DefaultDepth(display, screen)), ZPixmap, nullptr,
                             &segment_, static_cast<unsigned>(size.width()),
                             static_cast<unsigned>(size.height()));
    if (image_ == nullptr) {
      return;
    }
    segment_.shmid = shmget(
        IPC_PRIVATE,
        static_cast<std::size_t>(image_->bytes_per_line) * static_cast<std::size_t>(image_->height),
        IPC_CREAT | 0600);
    if (segment_.shmid < 0) {
      return;
    }
    segment_.shmaddr = image_->data = static_cast<char*>(shmat(segment_.shmid, nullptr, 0));
    // Marked for removal at once: the segment goes when the last process lets go of it.
    shmctl(segment_.shmid, IPC_RMID, nullptr);
    segment_.readOnly = False;
    attached_ = segment_.shmaddr != reinterpret_cast<char*>(-1) && XShmAttach(display, &segment_);
    XSync(display, False);
  }
  ~SharedImage() {
    if (attached_) {
      XShmDetach(display_, &segment_);
      XSync(display_, False);
    }
    if (segment_.shmaddr != nullptr && segment_.shmaddr != reinterpret_cast<char*>(-1)) {
      shmdt(segment_.shmaddr);
    }
    if (image_ != nullptr) {
      image_->data = nullptr;  // the segment is not Xlib's to free
      XDestroyImage(image_);
    }
  }
  SharedImage(const SharedImage&) = delete;
  SharedImage& operator=(const SharedImage&) = delete;

  bool usable() const { return attached_; }
  QSize size() const { return image_ != nullptr ? QSize(image_->width, image_->height) : QSize(); }
  XImage* image() const { return image_; }

 private:
  Display* display_;
  XShmSegmentInfo segment_{};
  XImage* image_ = nullptr;
  bool attached_ = false;
};

namespace {

// Copies the pixels of `shot` into `image` (as large as the shot or smaller), every alpha byte
// set. A 24-bit screen hands out 32-bit pixels laid out as 0x00RRGGBB in this machine's order;
// any other layout goes the slow way, pixel by pixel.
void CopyPixels(XImage* shot, QImage& image) {
  const bool native = shot->bits_per_pixel == 32 && shot->red_mask == 0xff0000 &&
                      shot->green_mask == 0xff00 && shot->blue_mask == 0xff &&
                      shot->byte_order == (Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? LSBFirst : MSBFirst);
  for (int y = 0; y < image.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    if (native) {
      std::memcpy(line, shot->data + static_cast<std::ptrdiff_t>(y) * shot->bytes_per_line,
                  static_cast<std::size_t>(image.width()) * sizeof(QRgb));
      for (int x = 0; x < image.width(); ++x) {
        line[x] |= 0xff000000u;
      }
    } else {
      for (int x = 0; x < image.width(); ++x) {
        line[x] = 0xff000000u | static_cast<QRgb>(XGetPixel(shot, x, y));
      }
    }
  }
}

// The first window below `parent` on `display`, depth first and in stacking order from the
// bottom, for which `wanted` holds; 0 when none does. With `deep` false only the children of
// `parent` are looked at; with it true their descendants too, where a window manager puts the
// clients' windows inside frames of its own.
Window FindBelow(Display* display, Window parent, bool deep,
                 const std::function<bool(Window, const XWindowAttributes&)>& wanted) {
  Window root = 0;
  Window grandparent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  Window found = 0;
  if (XQueryTree(display, parent, &root, &grandparent, &children, &count) != 0) {
    for (unsigned i = 0; i < count && found == 0; ++i) {
      XWindowAttributes attributes;
      if (XGetWindowAttributes(display, children[i], &attributes) == 0) {
        continue;
      }
      if (wanted(children[i], attributes)) {
        found = children[i];
      } else if (deep && attributes.map_state == IsViewable) {
        found = FindBelow(display, children[i], deep, wanted);
      }
    }
    XFree(children);
  }
  return found;
}

// The first top-level window on `display` for which `wanted` holds; 0 when none does.
Window TopLevel(Display* display,
                const std::function<bool(Window, const XWindowAttributes&)>& wanted) {
  return FindBelow(display, DefaultRootWindow(display), false, wanted);
}

}  // namespace

std::chrono::nanoseconds ProcessorTimeUsed(pid_t pid) {
  const int file =
      pid > 0 ? open(("/proc/" + std::to_string(pid) + "/schedstat").c_str(), O_RDONLY | O_CLOEXEC)
              : -1;
  if (file < 0) {
    return std::chrono::nanoseconds(-1);
  }
  char text[128];
  const ssize_t length = read(file, text, sizeof text - 1);
  close(file);
  if (length <= 0) {
    return std::chrono::nanoseconds(-1);
  }
  text[length] = '\0';
  return std::chrono::nanoseconds(std::strtoll(text, nullptr, 10));
}

XConnection::XConnection(const std::string& display) {
  XSetErrorHandler(IgnoreXError);
  display_ = XOpenDisplay(display.c_str());
  if (display_ == nullptr) {
    throw std::runtime_error("cannot connect to the X server on " + display);
  }
}

XConnection::~XConnection() {
  shared_.reset();
  XCloseDisplay(display_);
}

std::string XConnection::WindowName(Window window) const {
  const Atom netName = XInternAtom(display_, "_NET_WM_NAME", False);
  const Atom utf8 = XInternAtom(display_, "UTF8_STRING", False);
  Atom type = None;
  int format = 0;
  unsigned long items = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  std::string name;
  if (XGetWindowProperty(display_, window, netName, 0, 4096, False, utf8, &type, &format, &items,
                         &after, &data) == Success &&
      data != nullptr) {
    name.assign(reinterpret_cast<char*>(data), items);
    XFree(data);
    return name;
  }
  char* plain = nullptr;
  if (XFetchName(display_, window, &plain) != 0 && plain != nullptr) {
    name = plain;
    XFree(plain);
  }
  return name;
}

Window XConnection::FindWindow(const std::string& caption,
                               std::chrono::milliseconds timeout) const {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  do {
    const Window found =
        FindBelow(display_, DefaultRootWindow(display_), true,
                  [&](Window window, const XWindowAttributes& attributes) {
                    return attributes.map_state == IsViewable && WindowName(window) == caption;
                  });
    if (found != 0) {
      return found;
    }
    std::this_thread::sleep_for(20ms);
  } while (std::chrono::steady_clock::now() < deadline);
  return 0;
}

Window XConnection::MappedWindow(QSize atLeast) const {
  return TopLevel(display_, [&](Window /*window*/, const XWindowAttributes& attributes) {
    return attributes.map_state == IsViewable && attributes.c_class == InputOutput &&
           attributes.width >= atLeast.width() && attributes.height >= atLeast.height();
  });
}

QRect XConnection::Geometry(Window window) const {
  XWindowAttributes attributes;
  if (XGetWindowAttributes(display_, window, &attributes) == 0) {
    return {};
  }
  int x = 0;
  int y = 0;
  Window child = 0;
  XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &x, &y, &child);
  return {x, y, attributes.width, attributes.height};
}

bool XConnection::CaptureShared(Window window, QImage& image) const {
  if (!shared_ || shared_->size() != image.size()) {
    shared_.reset();
    if (XShmQueryExtension(display_)) {
      shared_ = std::make_unique<SharedImage>(display_, image.size());
    }
  }
  if (!shared_ || !shared_->usable()) {
    return false;
  }
  if (!XShmGetImage(display_, window, shared_->image(), 0, 0, AllPlanes)) {
    return false;
  }
  CopyPixels(shared_->image(), image);
  return true;
}

QImage XConnection::Capture(Window window, QSize size) const {
  if (size.isEmpty()) {
    return {};
  }
  const bool tryShared = shared_ == nullptr || shared_->usable();
  if (tryShared) {
    QImage image(size, QImage::Format_RGB32);
    if (CaptureShared(window, image)) {
      return image;
    }
  }
  QImage image = CaptureArea(window, QRect(QPoint(0, 0), size));
  if (tryShared && !image.isNull()) {
    // The window could be read, only not through shared memory: the server refused the buffer.
    // Screenshots go through the socket from now on.
    shared_ = std::make_unique<SharedImage>(nullptr, QSize());
  }
  return image;
}

QImage XConnection::CaptureArea(Window window, QRect area) const {
  if (area.isEmpty()) {
    return {};
  }
  XImage* shot =
      XGetImage(display_, window, area.x(), area.y(), static_cast<unsigned>(area.width()),
                static_cast<unsigned>(area.height()), AllPlanes, ZPixmap);
  if (shot == nullptr) {
    return {};  // the window cannot be read now: gone or unmapped
  }
  QImage image(area.size(), QImage::Format_RGB32);
  CopyPixels(shot, image);
  XDestroyImage(shot);
  return image;
}

unsigned long XConnection::AtomOf(const std::string& name) const {
  return XInternAtom(display_, name.c_str(), False);
}

std::vector<long> XConnection::Property32(Window window, const std::string& name) const {
  const Atom property = AtomOf(name);
  Atom type = None;
  int format = 0;
  unsigned long items = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  std::vector<long> values;
  if (XGetWindowProperty(display_, window, property, 0, 1024, False, AnyPropertyType, &type,
                         &format, &items, &after, &data) == Success &&
      data != nullptr) {
    // Xlib hands 32-bit items out as longs.
    if (format == 32) {
      const auto* longs = reinterpret_cast<const long*>(data);
      values.assign(longs, longs + items);
    }
    XFree(data);
  }
  return values;
}

std::pair<QSize, QSize> XConnection::SizeLimits(Window window) const {
  XSizeHints hints{};
  long supplied = 0;
  if (XGetWMNormalHints(display_, window, &hints, &supplied) == 0) {
    return {};
  }
  std::pair<QSize, QSize> limits;
  if ((hints.flags & PMinSize) != 0) {
    limits.first = QSize(hints.min_width, hints.min_height);
  }
  if ((hints.flags & PMaxSize) != 0) {
    limits.second = QSize(hints.max_width, hints.max_height);
  }
  return limits;
}

void XConnection::RequestClose(Window window) const {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display_, window, False, NoEventMask, &event);
  XSync(display_, False);
}

std::string XConnection::AtomName(unsigned long atom) const {
  char* name = XGetAtomName(display_, atom);
  if (name == nullptr) {
    return {};
  }
  std::string text(name);
  XFree(name);
  return text;
}

Window XConnection::Root() const { return DefaultRootWindow(display_); }

Window XConnection::OpenWindow(QRect area, const std::string& name) const {
  const Window window =
      XCreateSimpleWindow(display_, DefaultRootWindow(display_), area.x(), area.y(),
                          static_cast<unsigned>(area.width()), static_cast<unsigned>(area.height()),
                          0, 0, WhitePixel(display_, DefaultScreen(display_)));
  XStoreName(display_, window, name.c_str());
  XMapWindow(display_, window);
  XSync(display_, False);
  return window;
}

Window XConnection::FocusedWindow() const {
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(display_, &focus, &revert);
  return focus;
}

QSize XConnection::ScreenSize() const {
  return {DisplayWidth(display_, DefaultScreen(display_)),
          DisplayHeight(display_, DefaultScreen(display_))};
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
      std::vector<std::string>{}, "/dev/null");  // its notes on display numbers it tried
  close(fds[1]);
  std::string number;
  char c = 0;
  while (read(fds[0], &c, 1) == 1 && c != '\n') {
    number += c;
  }
  close(fds[0]);
  if (number.empty()) {
    throw std::runtime_error("Xvfb did not start (is the xvfb package installed?)");
  }
  display_ = ":" + number;
}

XServer::~XServer() = default;

const XConnection& XServer::x() const {
  if (!connection_) {
    connection_ = std::make_unique<XConnection>(display_);
  }
  return *connection_;
}

std::unique_ptr<Process> XServer::Launch(const std::string& program, const std::string& logFile,
                                         const std::vector<std::string>& args) const {
  std::vector<std::string> argv{program};
  argv.insert(argv.end(), args.begin(), args.end());
  return std::make_unique<Process>(
      argv, std::vector<std::string>{"DISPLAY=" + display_, "QT_QPA_PLATFORM=xcb"}, logFile,
      kProgramNiceness);
}

std::unique_ptr<Process> XServer::StartWindowManager(const std::string& program,
                                                     const std::string& logFile) const {
  auto manager = std::make_unique<Process>(
      std::vector<std::string>{program}, std::vector<std::string>{"DISPLAY=" + display_}, logFile);
  // A window manager that has taken over the screen says so on the root window.
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (x().Property32(x().Root(), "_NET_SUPPORTING_WM_CHECK").empty()) {
    if (!manager->Running() || std::chrono::steady_clock::now() >= deadline) {
      throw std::runtime_error(program + " did not take over the screen (is it installed?)");
    }
    std::this_thread::sleep_for(20ms);
  }
  return manager;
}

bool XServer::XDoTool(const std::vector<std::string>& args) const {
  std::vector<std::string> argv{"xdotool"};
  argv.insert(argv.end(), args.begin(), args.end());
  Process tool(argv, {"DISPLAY=" + display_});
  const std::optional<int> status = tool.WaitForExit(20s);
  return status == 0;
}

bool XServer::MoveTo(QPoint screen) const {
  // "--" lets a position left of or above the screen through as numbers, not options.
  return XDoTool({"mousemove", "--", std::to_string(screen.x()), std::to_string(screen.y())});
}

}  // namespace karvelion::e2e
