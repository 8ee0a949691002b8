/*
 * Wraps libjpeg compression and decompression of packed 8-bit RGB behind functions that throw
 * instead of exiting. Each call puts a state object on the heap holding the libjpeg struct, an
 * ErrorManager whose error_exit longjmps back to a setjmp in that same call, and any buffer
 * libjpeg fills. After the jump the call throws, and the unique_ptr's destructor releases
 * libjpeg's memory. The created flag is set only after jpeg_create_* returns, so a failure inside
 * it never leads to a destroy call on an uninitialised struct. Warnings are collected rather than
 * printed and, for decoding, copied into the result.
 */
#include "jfif/JpegCodec.h"

#include <csetjmp>
#include <cstdlib>
#include <limits>
#include <memory>
#include <stdexcept>

namespace karvelion::jpeg {
namespace {

// libjpeg's error manager extended with a jump target. It lives on the heap inside the codec
// state, so nothing it holds is a local of the function that calls setjmp.
struct ErrorManager {
  jpeg_error_mgr base{};
  std::jmp_buf jump{};
  char message[JMSG_LENGTH_MAX]{};
  int warning_count = 0;
  char first_warning[JMSG_LENGTH_MAX]{};
};

void ExitWithError(j_common_ptr cinfo) {
  // Valid only because base is the first member and cinfo->err is set to &base before any libjpeg
  // call.
  auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
  cinfo->err->format_message(cinfo, err->message);
  std::longjmp(err->jump, 1);
}

// Keeps warnings instead of printing them; trace messages (level > 0) are dropped.
void KeepWarning(j_common_ptr cinfo, int level) {
  // Only negative levels, which libjpeg uses for warnings, are kept.
  if (level >= 0) return;
  auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
  // Only the first warning's text is formatted; later ones are just counted.
  if (err->warning_count == 0) cinfo->err->format_message(cinfo, err->first_warning);
  ++err->warning_count;
  // Keeps libjpeg's own counter in step, as its default emit_message would.
  ++cinfo->err->num_warnings;
}

void InstallErrorManager(ErrorManager& err) {
  jpeg_std_error(&err.base);
  err.base.error_exit = ExitWithError;
  err.base.emit_message = KeepWarning;
}

struct CompressState {
  jpeg_compress_struct cinfo{};
  ErrorManager err;
  unsigned char* buffer = nullptr;  // malloc'ed by libjpeg's memory destination
  unsigned long size = 0;
  bool created = false;

  CompressState() = default;
  CompressState(const CompressState&) = delete;
  CompressState& operator=(const CompressState&) = delete;
  ~CompressState() {
    if (created) jpeg_destroy_compress(&cinfo);
    // free(nullptr) does nothing, so this is harmless when no output was produced.
    std::free(buffer);
  }
};

struct DecompressState {
  jpeg_decompress_struct cinfo{};
  ErrorManager err;
  DecodedImage image;
  bool created = false;

  DecompressState() = default;
  DecompressState(const DecompressState&) = delete;
  DecompressState& operator=(const DecompressState&) = delete;
  ~DecompressState() {
    if (created) jpeg_destroy_decompress(&cinfo);
  }
};

// libjpeg cannot describe frames larger than this in either direction.
constexpr int kMaxDimension = 65500;

}  // namespace

std::vector<std::uint8_t> CompressRgb(std::span<const std::uint8_t> rgb, int width, int height,
                                      const Configure& configure, const AfterStart& after_start) {
  if (width <= 0 || height <= 0 || width > kMaxDimension || height > kMaxDimension) {
    throw std::invalid_argument("picture size " + std::to_string(width) + " x " +
                                std::to_string(height) + " is outside 1..65500");
  }
  const std::size_t row_bytes = static_cast<std::size_t>(width) * 3;
  // For example, width 4 and height 2 need exactly 4 × 3 × 2 = 24 bytes.
  if (rgb.size() != row_bytes * static_cast<std::size_t>(height)) {
    throw std::invalid_argument("RGB buffer holds " + std::to_string(rgb.size()) +
                                " bytes, expected " +
                                std::to_string(row_bytes * static_cast<std::size_t>(height)));
  }

  const auto state = std::make_unique<CompressState>();
  state->cinfo.err = &state->err.base;
  InstallErrorManager(state->err);
  // Returns nonzero only after ExitWithError jumps here; err.message was filled before the jump
  // and lives on the heap, so it is still readable.
  if (setjmp(state->err.jump) != 0) {
    throw std::runtime_error(std::string("libjpeg: ") + state->err.message);
  }
  jpeg_create_compress(&state->cinfo);
  state->created = true;
  jpeg_mem_dest(&state->cinfo, &state->buffer, &state->size);

  state->cinfo.image_width = static_cast<JDIMENSION>(width);
  state->cinfo.image_height = static_cast<JDIMENSION>(height);
  state->cinfo.input_components = 3;
  state->cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&state->cinfo);
  // configure runs after jpeg_set_defaults so that its settings override the defaults.
  if (configure) configure(state->cinfo);

  jpeg_start_compress(&state->cinfo, TRUE);
  if (after_start) after_start(state->cinfo);
  // One row per call, taken at next_scanline × row_bytes; with width 4, row 2 starts at byte 24.
  while (state->cinfo.next_scanline < state->cinfo.image_height) {
    // libjpeg takes non-const rows but only reads them.
    JSAMPROW row = const_cast<JSAMPROW>(rgb.data() + state->cinfo.next_scanline * row_bytes);
    jpeg_write_scanlines(&state->cinfo, &row, 1);
  }
  jpeg_finish_compress(&state->cinfo);

  // Copies the bytes out before the state destructor frees libjpeg's buffer.
  return {state->buffer, state->buffer + state->size};
}

DecodedImage DecompressRgb(std::span<const std::uint8_t> file) {
  // jpeg_mem_src takes an unsigned long length, so larger inputs could not be passed whole.
  if (file.empty() || file.size() > std::numeric_limits<unsigned long>::max()) {
    throw std::runtime_error("libjpeg: no data to decode");
  }
  const auto state = std::make_unique<DecompressState>();
  state->cinfo.err = &state->err.base;
  InstallErrorManager(state->err);
  if (setjmp(state->err.jump) != 0) {
    throw std::runtime_error(std::string("libjpeg: ") + state->err.message);
  }
  jpeg_create_decompress(&state->cinfo);
  state->created = true;
  jpeg_mem_src(&state->cinfo, file.data(), static_cast<unsigned long>(file.size()));
  jpeg_read_header(&state->cinfo, TRUE);
  // Must be set between jpeg_read_header and jpeg_start_decompress; requesting RGB output is what
  // makes each row width × 3 bytes, matching row_bytes.
  state->cinfo.out_color_space = JCS_RGB;
  jpeg_start_decompress(&state->cinfo);

  DecodedImage& image = state->image;
  image.width = static_cast<int>(state->cinfo.output_width);
  image.height = static_cast<int>(state->cinfo.output_height);
  const std::size_t row_bytes = static_cast<std::size_t>(image.width) * 3;
  image.rgb.resize(row_bytes * static_cast<std::size_t>(image.height));
  while (state->cinfo.output_scanline < state->cinfo.output_height) {
    JSAMPROW row = image.rgb.data() + state->cinfo.output_scanline * row_bytes;
    jpeg_read_scanlines(&state->cinfo, &row, 1);
  }
  jpeg_finish_decompress(&state->cinfo);

  image.warning_count = state->err.warning_count;
  if (image.warning_count > 0) image.first_warning = state->err.first_warning;
  // image is a reference into the heap state, so the explicit move avoids copying the pixel
  // buffer.
  return std::move(image);
}

}  // namespace karvelion::jpeg
