#include "BuiltInPictures.h"

#include <QResource>
#include <QString>
#include <algorithm>
#include <atomic>
#include <exception>
#include <thread>

#include "PictureDecoder.h"

namespace karvelion::platform {

std::vector<std::shared_ptr<const QtPicture>> LoadBuiltInPictures() {
  // Each picture's JPEG data is found first, in order, on this thread. The resources are stored
  // without further compression in the program, so the data is read in place.
  std::vector<QString> names;
  std::vector<QByteArray> data;
  for (int holder = 1; holder <= kBuiltInPictures; ++holder) {
    const QString name = QStringLiteral("Image%1").arg(holder);
    const QResource resource(QStringLiteral(":/frames/%1.jpg").arg(name));
    if (!resource.isValid()) {
      throw DecodeError("the built-in picture " + name.toStdString() + " is missing");
    }
    names.push_back(name);
    data.push_back(resource.uncompressedData());
  }

  // Each picture decodes on its own, so they decode side by side, each worker taking the next
  // picture not yet taken. One core is left to the GUI thread, which builds the application while
  // the pictures decode. Slot i still ends up holding Image<i + 1>, and a failure is reported for
  // the first failing picture in that order, as a serial decode would.
  std::vector<QImage> images(kBuiltInPictures);
  std::vector<std::exception_ptr> failures(kBuiltInPictures);
  std::atomic<int> next = 0;
  auto work = [&] {
    for (int i = next++; i < kBuiltInPictures; i = next++) {
      const auto slot = static_cast<std::size_t>(i);
      try {
        const auto* bytes = reinterpret_cast<const unsigned char*>(data[slot].constData());
        images[slot] =
            DecodeJpeg({bytes, static_cast<std::size_t>(data[slot].size())}, names[slot]);
      } catch (...) {
        failures[slot] = std::current_exception();
      }
    }
  };
  {
    const int workers =
        std::clamp(static_cast<int>(std::thread::hardware_concurrency()) - 1, 1, kBuiltInPictures);
    std::vector<std::jthread> helpers;
    for (int helper = 1; helper < workers; ++helper) {
      helpers.emplace_back(work);
    }
    work();
  }  // the helpers are joined here

  std::vector<std::shared_ptr<const QtPicture>> pictures;
  pictures.reserve(kBuiltInPictures);
  for (std::size_t slot = 0; slot < images.size(); ++slot) {
    if (failures[slot]) {
      std::rethrow_exception(failures[slot]);
    }
    pictures.push_back(std::make_shared<const QtPicture>(std::move(images[slot])));
  }
  return pictures;
}

}  // namespace karvelion::platform
