// Thin RAII wrappers around libjpeg compression and decompression.
//
// libjpeg reports fatal errors through a callback that must not return; these wrappers turn
// them into C++ exceptions without letting a longjmp cross any live C++ object.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>  // jpeglib.h needs FILE and size_t declared first
#include <functional>
#include <span>
#include <string>
#include <vector>

#include <jpeglib.h>

namespace karvelion::jpeg {

// Called after jpeg_set_defaults(); may change any compression parameter.
using Configure = std::function<void(jpeg_compress_struct&)>;
// Called after jpeg_start_compress() and before the first scanline, e.g. to add markers.
using AfterStart = std::function<void(jpeg_compress_struct&)>;

// Compresses tightly packed 8-bit RGB rows. Throws std::invalid_argument for a bad size and
// std::runtime_error with libjpeg's message if libjpeg fails.
std::vector<std::uint8_t> CompressRgb(std::span<const std::uint8_t> rgb, int width, int height,
                                      const Configure& configure,
                                      const AfterStart& after_start = {});

// The compression settings of the built-in picture encoding (see Jfif.h), for a
// jpeg_compress_struct that jpeg_set_defaults() has prepared. EncodeJfif uses exactly these;
// tests start from them to make files that deviate in one respect.
void UseJfifSettings(jpeg_compress_struct& cinfo);

struct DecodedImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;  // tightly packed 8-bit RGB rows
  int warning_count = 0;          // recoverable problems libjpeg met (corrupt data and the like)
  std::string first_warning;      // libjpeg's text for the first of them
};

// Decodes a whole JPEG file to RGB. Throws std::runtime_error with libjpeg's message if the
// file cannot be decoded at all.
DecodedImage DecompressRgb(std::span<const std::uint8_t> file);

}  // namespace karvelion::jpeg
