/*
 * Parses binary PPM (P6) bytes into an RgbImage; ReadPpm loads a file and hands the bytes to the
 * parser. ParsePpm checks the two-byte magic number, then a HeaderReader whose cursor starts just
 * past it returns width, height and maxval in that order. DataStart must be called last, while the
 * cursor still sits right after the maxval digits. The samples are copied from that point, and
 * every failure throws std::runtime_error.
 */
#include "jfif/Ppm.h"

#include <cctype>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace karvelion {
namespace {

// Takes a uint8_t so isspace never receives a negative char value.
bool IsSpace(std::uint8_t byte) { return std::isspace(byte) != 0; }

// Reads one unsigned decimal header field, skipping whitespace and '#' comments before it.
class HeaderReader {
 public:
  explicit HeaderReader(std::span<const std::uint8_t> file) : file_(file) {}

  long Field(const char* name) {
    SkipSpaceAndComments();
    // A field must begin with a digit, so a sign or any other character is rejected.
    if (pos_ >= file_.size() || !std::isdigit(file_[pos_])) {
      throw std::runtime_error(std::string("bad PPM header: missing ") + name);
    }
    long value = 0;
    while (pos_ < file_.size() && std::isdigit(file_[pos_])) {
      value = value * 10 + (file_[pos_++] - '0');
      // Checked after every digit, so the value can never overflow; 1000001 is rejected.
      if (value > 1'000'000) {
        throw std::runtime_error(std::string("bad PPM header: ") + name + " is too large");
      }
    }
    return value;
  }

  // After maxval exactly one whitespace byte separates the header from the samples.
  std::size_t DataStart() {
    // No whitespace or comments are skipped here; a '#' straight after maxval is an error.
    if (pos_ >= file_.size() || !IsSpace(file_[pos_])) {
      throw std::runtime_error("bad PPM header: no whitespace after maxval");
    }
    return pos_ + 1;
  }

 private:
  void SkipSpaceAndComments() {
    while (pos_ < file_.size()) {
      if (IsSpace(file_[pos_])) {
        ++pos_;
      } else if (file_[pos_] == '#') {
        while (pos_ < file_.size() && file_[pos_] != '\n' && file_[pos_] != '\r') ++pos_;
      } else {
        break;
      }
    }
  }

  std::span<const std::uint8_t> file_;
  // ParsePpm has already checked that bytes 0 and 1 are "P6".
  std::size_t pos_ = 2;  // after the magic number
};

}  // namespace

RgbImage ParsePpm(std::span<const std::uint8_t> file) {
  if (file.size() < 2 || file[0] != 'P' || file[1] != '6') {
    throw std::runtime_error("not a binary PPM file (magic number P6 missing)");
  }
  HeaderReader header(file);
  const long width = header.Field("width");
  const long height = header.Field("height");
  const long maxval = header.Field("maxval");
  if (width <= 0 || height <= 0) {
    throw std::runtime_error("bad PPM header: size " + std::to_string(width) + " x " +
                             std::to_string(height) + " is empty");
  }
  if (maxval != 255) {
    throw std::runtime_error("unsupported PPM maxval " + std::to_string(maxval) +
                             ", only 255 (8-bit samples) is supported");
  }
  const std::size_t start = header.DataStart();
  // For example, 2 × 3 pixels need 18 bytes.
  const std::size_t needed = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3;
  // Guards against unsigned underflow when the file ends right at the separator byte.
  const std::size_t available = file.size() > start ? file.size() - start : 0;
  if (available < needed) {
    throw std::runtime_error("PPM data is short: " + std::to_string(width) + " x " +
                             std::to_string(height) + " needs " + std::to_string(needed) +
                             " bytes, the file has " + std::to_string(available));
  }
  RgbImage image;
  // Each field is at most 1,000,000, so the narrowing casts cannot lose value.
  image.width = static_cast<int>(width);
  image.height = static_cast<int>(height);
  const auto data = file.subspan(start, needed);
  image.rgb.assign(data.begin(), data.end());
  return image;
}

RgbImage ReadPpm(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + path.string());
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                        std::istreambuf_iterator<char>()};
  if (in.bad()) throw std::runtime_error("cannot read " + path.string());
  try {
    return ParsePpm(bytes);
  } catch (const std::runtime_error& error) {
    // Rethrows with the path prefixed, so the message names the file.
    throw std::runtime_error(path.string() + ": " + error.what());
  }
}

}  // namespace karvelion
