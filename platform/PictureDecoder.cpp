#include "PictureDecoder.h"

#include <csetjmp>
#include <cstdio>
#include <string>

// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>

namespace karvelion::platform {

namespace {

// libjpeg reports fatal errors through error_exit, which must not return: it jumps back to the
// setjmp of the step that called libjpeg. Those steps hold no C++ object with a destructor, so
// the jump skips nothing; the caller turns the message into an exception.
struct ErrorManager {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void OnError(j_common_ptr info) {
  auto* errors = reinterpret_cast<ErrorManager*>(info->err);
  (*info->err->format_message)(info, errors->message);
  std::longjmp(errors->jump, 1);
}

// Warnings (corrupt data that libjpeg could decode around) are failures too: a built-in
// picture must decode cleanly.
void OnMessage(j_common_ptr info, int level) {
  if (level < 0) {
    OnError(info);
  }
}

// Pixel layout of QImage::Format_RGB32 in memory: 0xffRRGGBB as a native 32-bit word.
constexpr J_COLOR_SPACE kRgb32Layout =
    Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? JCS_EXT_BGRA : JCS_EXT_ARGB;

// Sets up libjpeg's decoder state, which takes memory. False when libjpeg failed.
bool Create(jpeg_decompress_struct& info, ErrorManager& errors) {
  if (setjmp(errors.jump) != 0) {
    return false;
  }
  jpeg_create_decompress(&info);
  return true;
}

// Reads the header and starts decompression. False when libjpeg failed.
bool Start(jpeg_decompress_struct& info, ErrorManager& errors,
           std::span<const unsigned char> data) {
  if (setjmp(errors.jump) != 0) {
    return false;
  }
  jpeg_mem_src(&info, data.data(), static_cast<unsigned long>(data.size()));
  jpeg_read_header(&info, TRUE);
  info.out_color_space = kRgb32Layout;
  jpeg_start_decompress(&info);
  return true;
}

// Decodes every row into `bits`, one row every `stride` bytes. False when libjpeg failed.
bool ReadRows(jpeg_decompress_struct& info, ErrorManager& errors, unsigned char* bits,
              std::size_t stride) {
  if (setjmp(errors.jump) != 0) {
    return false;
  }
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = bits + info.output_scanline * stride;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  return true;
}

// Owns libjpeg's decoder state for the length of one decode, once Create has set it up: it frees
// what Create set up, all of it or what there is of it after a failure.
class Decompressor {
 public:
  Decompressor() {
    info_.err = jpeg_std_error(&errors_.pub);
    errors_.pub.error_exit = OnError;
    errors_.pub.emit_message = OnMessage;
  }
  ~Decompressor() { jpeg_destroy_decompress(&info_); }
  Decompressor(const Decompressor&) = delete;
  Decompressor& operator=(const Decompressor&) = delete;

  jpeg_decompress_struct& info() { return info_; }
  ErrorManager& errors() { return errors_; }

 private:
  jpeg_decompress_struct info_{};
  ErrorManager errors_{};
};

}  // namespace

QImage DecodeJpeg(std::span<const unsigned char> data, const QString& name,
                  const DecodeTarget& target) {
  Decompressor decoder;
  auto fail = [&](const std::string& why) {
    return DecodeError("cannot decode the built-in picture " + name.toStdString() + ": " + why);
  };
  if (!Create(decoder.info(), decoder.errors()) || !Start(decoder.info(), decoder.errors(), data)) {
    throw fail(decoder.errors().message);
  }
  const QSize size(static_cast<int>(decoder.info().output_width),
                   static_cast<int>(decoder.info().output_height));
  QImage image = target(size);
  if (image.size() != size || image.format() != QImage::Format_RGB32) {
    throw fail("no room for " + std::to_string(size.width()) + " x " +
               std::to_string(size.height()) + " pixels");
  }
  if (!ReadRows(decoder.info(), decoder.errors(), image.bits(),
                static_cast<std::size_t>(image.bytesPerLine()))) {
    throw fail(decoder.errors().message);
  }
  return image;
}

QImage DecodeJpeg(std::span<const unsigned char> data, const QString& name) {
  return DecodeJpeg(data, name, [](QSize size) { return QImage(size, QImage::Format_RGB32); });
}

}  // namespace karvelion::platform
