// The baseline of the start-up and memory figures: the smallest Qt Widgets program that puts the
// title card on screen. It is built with the same built-in pictures as the player and decodes the
// title card the same way, after the application object as the player does, then shows it
// unscaled in a window of its own size. Nothing else: no other picture, no presentation.
#include <QApplication>
#include <QPainter>
#include <QResource>
#include <QWidget>
#include <cstdio>
#include <utility>

#include "PictureDecoder.h"

namespace {

class Viewer final : public QWidget {
 public:
  explicit Viewer(QImage picture) : picture_(std::move(picture)) {
    setWindowTitle(QStringLiteral("minimal viewer"));
    setFixedSize(picture_.size());
    setAttribute(Qt::WA_OpaquePaintEvent);
  }

 protected:
  void paintEvent(QPaintEvent* /*event*/) override { QPainter(this).drawImage(0, 0, picture_); }

 private:
  QImage picture_;
};

}  // namespace

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);

  const QResource resource(QStringLiteral(":/frames/Image21.jpg"));
  const QByteArray data = resource.uncompressedData();
  QImage picture;
  try {
    picture =
        karvelion::platform::DecodeJpeg({reinterpret_cast<const unsigned char*>(data.constData()),
                                         static_cast<std::size_t>(data.size())},
                                        QStringLiteral("Image21"));
  } catch (const karvelion::platform::DecodeError& error) {
    std::fprintf(stderr, "minimal_viewer: %s\n", error.what());
    return 1;
  }

  Viewer viewer(std::move(picture));
  viewer.show();
  return QApplication::exec();
}
