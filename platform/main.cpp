// Starts the presentation: decodes the built-in pictures, builds the window and shows it. The
// window's first activation runs the presentation, which ends only through the process end.
#include <QApplication>
#include <future>

#include "BuiltInPictures.h"
#include "KarvelionWindow.h"
#include "PictureDecoder.h"
#include "PlatformChoice.h"
#include "Process.h"

int main(int argc, char* argv[]) {
  using namespace karvelion::platform;
  ChoosePlatform();  // first: it changes the environment, which no other thread may read meanwhile

  // The pictures decode while the application connects to the display: neither needs the other.
  auto loading = std::async(std::launch::async, [] { return LoadBuiltInPictures(); });

  // The program takes no command line: Qt is handed the program's name alone, so that none of
  // its own options (a caption, a geometry, another platform) can change the window. Where to
  // draw still comes from the environment, as a desktop sets it.
  char name[] = "karvelion";
  char* qtArgv[] = {argc > 0 && argv[0] != nullptr ? argv[0] : name, nullptr};
  int qtArgc = 1;
  WatchStartUp();
  QApplication app(qtArgc, qtArgv);
  StopWatchingStartUp();

  std::vector<std::shared_ptr<const QtPicture>> pictures;
  try {
    pictures = loading.get();
  } catch (const DecodeError& error) {
    Fail(error.what());
  }

  KarvelionWindow window(std::move(pictures));
  window.show();
  window.activateWindow();
  return QApplication::exec();
}
