// Helpers shared by the encoding tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace karvelion::support {

// A smooth picture with a different ramp in each channel, so swapped channels, flipped rows or a
// wrong row stride all show up as large errors after a round trip.
inline std::vector<std::uint8_t> GradientPicture(int width, int height) {
  std::vector<std::uint8_t> rgb;
  rgb.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      rgb.push_back(static_cast<std::uint8_t>(40 + 180 * x / width));
      rgb.push_back(static_cast<std::uint8_t>(30 + 200 * y / height));
      rgb.push_back(static_cast<std::uint8_t>(220 - 160 * (x + y) / (width + height)));
    }
  }
  return rgb;
}

inline std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

}  // namespace karvelion::support
