#include "Weston.h"

#include <stdlib.h>

#include <QMargins>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace karvelion::e2e {

namespace {

// The name of the session's socket in its runtime folder.
constexpr char kSocket[] = "wayland-karvelion";

// The title bar and frame Qt draws around a Wayland window's client area.
constexpr QMargins kQtFrame(3, 30, 3, 3);

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream file(path);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// The rectangle printed as "(x1, y1) -> (x2, y2)" right after `label` in `line`, the second
// corner outside it; none where the line does not say so.
std::optional<QRect> RectAfter(const std::string& line, const std::string& label) {
  const std::size_t at = line.find(label);
  int x1 = 0;
  int y1 = 0;
  int x2 = 0;
  int y2 = 0;
  if (at == std::string::npos || std::sscanf(line.c_str() + at + label.size(),
                                             " (%d, %d) -> (%d, %d)", &x1, &y1, &x2, &y2) != 4) {
    return std::nullopt;
  }
  return QRect(QPoint(x1, y1), QPoint(x2 - 1, y2 - 1));
}

}  // namespace

WestonSession::WestonSession(const XServer& x, bool xwayland, const std::string& logFile) {
  std::string folder =
      (std::filesystem::temp_directory_path() / "karvelion-weston-XXXXXX").string();
  if (mkdtemp(folder.data()) == nullptr) {
    throw std::runtime_error("cannot make a runtime folder for weston");
  }
  runtime_ = folder;  // made for this user alone, as a runtime folder must be

  // Its own settings only, whatever the user's weston.ini says; the screen never blanks for
  // idleness; the debugging extension lets the tests read the scene graph.
  std::vector<std::string> argv{"weston",
                                "--backend=x11-backend.so",
                                "--use-pixman",
                                "--width=" + std::to_string(kOutput.width()),
                                "--height=" + std::to_string(kOutput.height()),
                                "--idle-time=0",
                                "--no-config",
                                "--debug",
                                std::string("--socket=") + kSocket};
  if (xwayland) {
    argv.push_back("--xwayland");
  }
  weston_ = std::make_unique<Process>(
      argv,
      std::vector<std::string>{"DISPLAY=" + x.display(), "XDG_RUNTIME_DIR=" + runtime_.string(),
                               "WAYLAND_DISPLAY", "WAYLAND_SOCKET"},
      logFile);

  // Up once its socket is there, its output shown on the Xvfb, its desktop's panel in the scene
  // graph and, with XWayland, the X display it offers named in its log.
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  for (;;) {
    if (!weston_->Running()) {
      throw std::runtime_error("weston ended as it started (are weston and xwayland installed?)");
    }
    if (output_ == 0) {
      output_ = x.x().MappedWindow(kOutput);
      outputOrigin_ = x.x().Geometry(output_).topLeft();
    }
    if (xwayland && xwaylandDisplay_.empty()) {
      const std::string log = ReadFile(logFile);
      const std::string mark = "xserver listening on display ";
      if (const std::size_t at = log.find(mark); at != std::string::npos) {
        const std::size_t end = log.find_first_of(" \n", at + mark.size());
        xwaylandDisplay_ = log.substr(at + mark.size(), end - at - mark.size());
      }
    }
    if (output_ != 0 && (!xwayland || !xwaylandDisplay_.empty()) &&
        std::filesystem::exists(runtime_ / kSocket) &&
        SceneGraph().find("panel for output") != std::string::npos) {
      return;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      throw std::runtime_error("weston did not come up; see " + logFile);
    }
    Pause();
  }
}

WestonSession::~WestonSession() {
  // Asked to end, weston ends XWayland and takes the display's lock and socket away with it.
  weston_->Stop(10s);
  std::error_code ignored;
  std::filesystem::remove_all(runtime_, ignored);
}

std::vector<std::string> WestonSession::ClientEnvironment(
    const std::vector<std::string>& env) const {
  std::vector<std::string> all{"XDG_RUNTIME_DIR=" + runtime_.string(),
                               std::string("WAYLAND_DISPLAY=") + kSocket,
                               xwaylandDisplay_.empty() ? "DISPLAY" : "DISPLAY=" + xwaylandDisplay_,
                               "QT_QPA_PLATFORM", "WAYLAND_SOCKET"};
  all.insert(all.end(), env.begin(), env.end());
  return all;
}

std::unique_ptr<Process> WestonSession::Launch(const std::string& program,
                                               const std::string& logFile,
                                               const std::vector<std::string>& env) const {
  return std::make_unique<Process>(std::vector<std::string>{program}, ClientEnvironment(env),
                                   logFile, kProgramNiceness);
}

std::string WestonSession::SceneGraph() const {
  const std::filesystem::path dump = runtime_ / "scene-graph.txt";
  Process tool({"weston-debug", "scene-graph"}, ClientEnvironment({}), dump.string());
  if (tool.WaitForExit(20s) != 0) {
    return {};
  }
  return ReadFile(dump);
}

void WestonSession::Pause() { std::this_thread::sleep_for(50ms); }

std::optional<WestonSession::View> WestonSession::FindView(const std::string& title) const {
  // A view is printed as a line naming it, then lines of its details, one more tab deep:
  //   View 0 (role xdg_toplevel, PID 12, surface ID 16, top-level window 'TITLE' of APP, 0x..):
  //     position: (103, 183) -> (1127, 818)
  //     [opaque: (106, 213) -> (1124, 815)]
  std::istringstream graph(SceneGraph());
  const std::string mark = "top-level window '" + title + "'";
  std::string line;
  while (std::getline(graph, line) && line.find(mark) == std::string::npos) {
  }
  if (!graph) {
    return std::nullopt;
  }
  View view{line.find("role xdg_toplevel") == std::string::npos, {}, {}};
  std::optional<QRect> opaque;
  bool fullyOpaque = false;
  while (std::getline(graph, line) && line.starts_with("\t\t")) {
    if (const std::optional<QRect> position = RectAfter(line, "position:")) {
      view.frame = *position;
    }
    if (const std::optional<QRect> area = RectAfter(line, "[opaque:")) {
      opaque = area;
    }
    fullyOpaque = fullyOpaque || line.find("[fully opaque]") != std::string::npos;
  }
  // A window with no frame (full screen) is opaque all over. weston marks an X11 window's client
  // area opaque with one pixel of its frame around it. Qt draws a Wayland window's title bar and
  // frame in the window's own surface, around the client area; it marks the client area opaque
  // too, but does not always mark it again when the window leaves full screen.
  if (fullyOpaque) {
    view.client = view.frame;
  } else if (!opaque) {
    return std::nullopt;  // not drawn yet
  } else if (view.x11) {
    view.client = opaque->adjusted(1, 1, -1, -1);
  } else {
    view.client = view.frame.marginsRemoved(kQtFrame);
  }
  return view;
}

}  // namespace karvelion::e2e
