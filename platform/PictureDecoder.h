// Decoding of the built-in JPEG pictures.
#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <functional>
#include <span>
#include <stdexcept>

namespace karvelion::platform {

class DecodeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Gives the image a picture of the given size is decoded into: QImage::Format_RGB32 and of that
// size, or a null image when there is no room for it.
using DecodeTarget = std::function<QImage(QSize)>;

// Decodes a baseline JPEG into a 32-bit image ready to draw, made by `target` once the picture's
// size is known, so that the pixels can go straight into memory of the caller's. Decoding ends at
// the end-of-image marker; bytes after it are ignored. Throws DecodeError naming `name` when the
// data is not a picture that can be decoded or `target` has no room for it.
QImage DecodeJpeg(std::span<const unsigned char> data, const QString& name,
                  const DecodeTarget& target);

// The same into an image of its own.
QImage DecodeJpeg(std::span<const unsigned char> data, const QString& name);

}  // namespace karvelion::platform
