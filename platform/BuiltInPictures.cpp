#include "BuiltInPictures.h"

#include <QResource>
#include <QString>

#include "PictureDecoder.h"

namespace karvelion::platform {

std::vector<std::shared_ptr<const QtPicture>> LoadBuiltInPictures() {
  std::vector<std::shared_ptr<const QtPicture>> pictures;
  pictures.reserve(kBuiltInPictures);
  for (int holder = 1; holder <= kBuiltInPictures; ++holder) {
    const QString name = QStringLiteral("Image%1").arg(holder);
    // The pictures are stored uncompressed in the program, so this reads them in place.
    const QResource resource(QStringLiteral(":/frames/%1.jpg").arg(name));
    if (!resource.isValid()) {
      throw DecodeError("the built-in picture " + name.toStdString() + " is missing");
    }
    const QByteArray data = resource.uncompressedData();
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.constData());
    pictures.push_back(std::make_shared<const QtPicture>(
        DecodeJpeg({bytes, static_cast<std::size_t>(data.size())}, name)));
  }
  return pictures;
}

}  // namespace karvelion::platform
