// Writing the tools' output files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

namespace karvelion {

// Writes `bytes` to `path` through a temporary file renamed into place, so a failed run never
// leaves a half-written file behind. Throws std::runtime_error naming the file on failure.
void WriteFileAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

}  // namespace karvelion
