// karvelion-placeholders OUTPUT_DIR
//
// Draws the temporary built-in pictures used until the rendered ones exist and writes them in
// the built-in picture encoding as OUTPUT_DIR/Image1.jpg .. Image21.jpg: Image1..Image20 show
// slot 0..19, Image21 is the title card. Runs headless.
#include <QtGui/QFont>
#include <QtGui/QFontInfo>
#include <QtGui/QFontMetrics>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QLinearGradient>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <cstdint>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "jfif/Files.h"
#include "jfif/Jfif.h"

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 600;
constexpr int kSlots = 20;
constexpr const char* kTitle = "KARVELION  /  Portable-Ovrin";

QImage NewCanvas() {
  QImage image(kWidth, kHeight, QImage::Format_RGB888);
  image.fill(Qt::black);
  return image;
}

// Fills `painter`'s whole canvas with a vertical gradient.
void FillGradient(QPainter& painter, const QColor& top, const QColor& bottom) {
  QLinearGradient gradient(0, 0, 0, kHeight);
  gradient.setColorAt(0, top);
  gradient.setColorAt(1, bottom);
  painter.fillRect(0, 0, kWidth, kHeight, gradient);
}

// Draws `text` centred in `area` as a filled outline, so it stays crisp at any size.
void DrawCentredText(QPainter& painter, const QRectF& area, const QString& text, const QFont& font,
                     const QColor& fill, const QColor& outline, qreal outline_width) {
  QPainterPath path;
  path.addText(0, 0, font, text);
  // Kerned neighbours overlap (serifs of "KA"); odd-even filling would punch holes there.
  path.setFillRule(Qt::WindingFill);
  const QRectF bounds = path.boundingRect();
  path.translate(area.center() - bounds.center());
  if (outline_width > 0) painter.strokePath(path, QPen(outline, outline_width));
  painter.fillPath(path, fill);
}

QImage DrawSlotFrame(int slot) {
  QImage image = NewCanvas();
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  FillGradient(painter, QColor(0x4f, 0xa8, 0xe8), QColor(0xc8, 0xe8, 0xfa));

  // A full-height strip whose position moves with the slot, plus a matching tick along the
  // bottom edge, so neighbouring slots differ in many pixels and not only in the digits.
  const int strip_width = kWidth / kSlots;
  const int strip_x = slot * strip_width;
  painter.fillRect(strip_x, 0, strip_width, kHeight, QColor(0xf2, 0x8c, 0x28));
  painter.fillRect(0, kHeight - 24, strip_x + strip_width, 24, QColor(0x1d, 0x3f, 0x8a));

  QFont font("DejaVu Sans");
  font.setBold(true);
  font.setPixelSize(380);
  DrawCentredText(painter, QRectF(0, 0, kWidth, kHeight), QString::number(slot), font, Qt::white,
                  QColor(0x12, 0x2c, 0x5c), 14);
  return image;
}

QImage DrawTitleCard() {
  QImage image = NewCanvas();
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  FillGradient(painter, QColor(0x08, 0x1c, 0x44), QColor(0x14, 0x3c, 0x78));

  QFont font("DejaVu Serif");
  font.setBold(true);
  // The largest size at which the title fits with a margin on either side.
  const QString title = QString::fromUtf8(kTitle);
  for (int size = 80; size > 8; size -= 2) {
    font.setPixelSize(size);
    if (QFontMetrics(font).horizontalAdvance(title) <= kWidth - 120) break;
  }
  DrawCentredText(painter, QRectF(0, 0, kWidth, kHeight), title, font, Qt::white, QColor(), 0);
  return image;
}

std::vector<std::uint8_t> Encode(const QImage& image) {
  const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
  const auto row_bytes = static_cast<std::size_t>(rgb.width()) * 3;
  std::vector<std::uint8_t> pixels(row_bytes * static_cast<std::size_t>(rgb.height()));
  for (int y = 0; y < rgb.height(); ++y) {
    const uchar* row = rgb.constScanLine(y);  // rows may be padded, so copy each one
    std::copy(row, row + row_bytes, pixels.begin() + static_cast<std::ptrdiff_t>(y * row_bytes));
  }
  std::vector<std::uint8_t> jpeg = karvelion::EncodeJfif(pixels, rgb.width(), rgb.height());
  const std::vector<std::string> problems = karvelion::CheckJfif(jpeg, rgb.width(), rgb.height());
  if (!problems.empty()) throw std::runtime_error("encoded picture deviates: " + problems.front());
  return jpeg;
}

// Fails early if the fonts the pictures are designed around are missing, because a fallback
// font would silently change the pictures.
void RequireFont(const QString& family) {
  const QString found = QFontInfo(QFont(family)).family();
  if (found != family) {
    throw std::runtime_error("font " + family.toStdString() + " is not installed (got " +
                             found.toStdString() + ")");
  }
}

int Run(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: karvelion-placeholders OUTPUT_DIR\n";
    return 2;
  }
  const std::filesystem::path out_dir = argv[1];
  if (!std::filesystem::is_directory(out_dir)) {
    throw std::runtime_error(out_dir.string() + " is not a directory");
  }
  // No display is needed: the pictures are painted into memory.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  int app_argc = 1;
  QGuiApplication app(app_argc, argv);
  RequireFont("DejaVu Sans");
  RequireFont("DejaVu Serif");

  for (int slot = 0; slot < kSlots; ++slot) {
    karvelion::WriteFileAtomically(out_dir / ("Image" + std::to_string(slot + 1) + ".jpg"),
                                   Encode(DrawSlotFrame(slot)));
  }
  karvelion::WriteFileAtomically(out_dir / ("Image" + std::to_string(kSlots + 1) + ".jpg"),
                                 Encode(DrawTitleCard()));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const std::exception& error) {
    std::cerr << "karvelion-placeholders: " << error.what() << '\n';
    return 1;
  }
}
