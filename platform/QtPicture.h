// A built-in picture as the Qt layer holds it: decoded once, drawn as it is.
#pragma once

#include <QImage>

#include "Platform.h"

namespace karvelion::platform {

class QtPicture final : public Picture {
 public:
  explicit QtPicture(QImage image) : image_(std::move(image)) {}
  const QImage& image() const { return image_; }

 private:
  QImage image_;
};

}  // namespace karvelion::platform
