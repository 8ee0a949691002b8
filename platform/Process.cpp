#include "Process.h"

#include <QString>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>

namespace karvelion::platform {

void EndProcess(int status) {
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(status);
}

void Fail(std::string_view message) {
  std::fprintf(stderr, "karvelion: %.*s\n", static_cast<int>(message.size()), message.data());
  EndProcess(1);
}

namespace {

void OnStartUpMessage(QtMsgType type, const QMessageLogContext&, const QString& text) {
  if (type == QtFatalMsg) {
    const QByteArray detail = text.section('\n', 0, 0).toLocal8Bit();
    std::fprintf(stderr,
                 "karvelion: cannot open a window: no display could be reached (%s). Run it in "
                 "a graphical session, or set DISPLAY or WAYLAND_DISPLAY.\n",
                 detail.constData());
    EndProcess(1);
  }
}

}  // namespace

void WatchStartUp() { qInstallMessageHandler(OnStartUpMessage); }

void StopWatchingStartUp() { qInstallMessageHandler(nullptr); }

}  // namespace karvelion::platform
