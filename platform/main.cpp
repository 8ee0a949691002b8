// Starts the presentation: decodes the built-in pictures, builds the window and shows it. The
// window's first activation runs the presentation, which ends only through the process end.
#include <QApplication>

#include "BuiltInPictures.h"
#include "KarvelionWindow.h"
#include "PlatformChoice.h"
#include "Process.h"

int main(int argc, char* argv[]) {
  using namespace karvelion::platform;
  // First, before any other thread starts: both change the environment, which no other thread
  // may read meanwhile. Qt's own event dispatcher rather than GLib's: GLib aborts the process where
  // an allocation fails, so that a start short of memory would end in an abort instead of a line.
  ChoosePlatform();
  qputenv("QT_NO_GLIB", "1");
  // From here on every failure, a picture that cannot be decoded or a thread that cannot start as
  // much as no display, ends the program with one line that says what failed, and status 1.
  FailureNet failures;

  // The pictures decode while the application connects to the display: neither needs the other.
  auto loading = StartLoadingBuiltInPictures();

  // The program takes no command line: Qt is handed the program's name alone, so that none of
  // its own options (a caption, a geometry, another platform) can change the window. Where to
  // draw still comes from the environment, as a desktop sets it.
  char name[] = "karvelion";
  char* qtArgv[] = {argc > 0 && argv[0] != nullptr ? argv[0] : name, nullptr};
  int qtArgc = 1;
  QApplication app(qtArgc, qtArgv);

  KarvelionWindow window(loading.get(), karvelion::CountTo, [&failures] { failures.Shown(); });
  window.show();
  window.activateWindow();
  failures.Started();
  return QApplication::exec();
}
