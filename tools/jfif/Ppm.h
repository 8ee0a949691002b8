// Reading binary PPM (P6) pictures with 8-bit samples, the format the rendering pipeline writes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

namespace karvelion {

struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;  // tightly packed 8-bit RGB rows
};

// Parses a P6 file with maxval 255. Throws std::runtime_error describing what is wrong with the
// header or the data. Bytes after the last row are ignored.
RgbImage ParsePpm(std::span<const std::uint8_t> file);

// Reads and parses a P6 file; throws std::runtime_error naming the file on any failure.
RgbImage ReadPpm(const std::filesystem::path& path);

}  // namespace karvelion
