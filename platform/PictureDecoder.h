// Decoding of the built-in JPEG pictures.
#pragma once

#include <QImage>
#include <QString>
#include <span>
#include <stdexcept>

namespace karvelion::platform {

class DecodeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Decodes a baseline JPEG into a 32-bit image ready to draw. Decoding ends at the end-of-image
// marker; bytes after it are ignored. Throws DecodeError naming `name` when the data is not a
// picture that can be decoded.
QImage DecodeJpeg(std::span<const unsigned char> data, const QString& name);

}  // namespace karvelion::platform
