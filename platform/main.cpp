// Starts the presentation: decodes the built-in pictures, builds the window and shows it. The
// window's first activation runs the presentation, which ends only through the process end.
#include <QApplication>
#include <future>

#include "BuiltInPictures.h"
#include "KarvelionWindow.h"
#include "PictureDecoder.h"
#include "Process.h"

int main(int argc, char* argv[]) {
  using namespace karvelion::platform;
  // The pictures decode while the application connects to the display: neither needs the other.
  auto loading = std::async(std::launch::async, [] { return LoadBuiltInPictures(); });

  WatchStartUp();
  QApplication app(argc, argv);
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
