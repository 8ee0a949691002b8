#include "Pictures.h"

#include <QFile>
#include <cstring>
#include <stdexcept>

#include "PictureDecoder.h"

namespace karvelion::e2e {

namespace {

// The picture's top-left pixel lies on this client pixel, inside the surface's border; the
// inner area shows this many of its columns and the client area this many of its rows.
constexpr int kOffset = 2;
constexpr int kVisibleColumns = 1014;
constexpr int kVisibleRows = 600;

}  // namespace

QImage ReadPicture(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    throw std::runtime_error("cannot read " + path.toStdString());
  }
  const QByteArray data = file.readAll();
  return platform::DecodeJpeg({reinterpret_cast<const unsigned char*>(data.constData()),
                               static_cast<std::size_t>(data.size())},
                              path);
}

Pictures::Pictures(const QString& folder) {
  for (int holder = 1; holder <= kTitle + 1; ++holder) {
    const QString path = QStringLiteral("%1/Image%2.jpg").arg(folder).arg(holder);
    QImage picture = ReadPicture(path);
    if (picture.width() < kVisibleColumns || picture.height() < kVisibleRows) {
      throw std::runtime_error(path.toStdString() + " is smaller than the surface");
    }
    pictures_.push_back(std::move(picture));
  }
}

bool Pictures::Shows(const QImage& window, int slot) const {
  const QImage& picture = pictures_[static_cast<std::size_t>(slot)];
  const std::size_t bytes = kVisibleColumns * sizeof(QRgb);
  for (int row = 0; row < kVisibleRows; ++row) {
    const auto* expected = picture.constScanLine(row);
    const auto* seen = window.constScanLine(row + kOffset) + kOffset * sizeof(QRgb);
    if (std::memcmp(expected, seen, bytes) != 0) {
      return false;
    }
  }
  return true;
}

int Pictures::SlotShown(const QImage& window, int likely) const {
  if (window.format() != QImage::Format_RGB32 || window.width() < kVisibleColumns + kOffset ||
      window.height() < kVisibleRows + kOffset) {
    return -1;
  }
  // Start at the likely slot and go on through the ones after it: while the cycle runs, the
  // picture on screen is most often that one or one of the next few.
  const int count = static_cast<int>(pictures_.size());
  for (int i = 0; i < count; ++i) {
    const int slot = ((likely + i) % count + count) % count;
    if (Shows(window, slot)) {
      return slot;
    }
  }
  return -1;
}

}  // namespace karvelion::e2e
