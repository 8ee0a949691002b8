/*
 * Writes the bytes to the path with ".partial" appended, then renames that file over the target
 * only after it was written and closed without error; on a failed write or rename the partial file
 * is removed and a std::runtime_error names it.
 */
#include "jfif/Files.h"

#include <fstream>
#include <stdexcept>
#include <system_error>

namespace karvelion {

void WriteFileAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  std::filesystem::path partial = path;
  partial += ".partial";
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot create " + partial.string());
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // Closing before the check makes failures while flushing buffered data show in the stream
    // state, not only failures of the write call itself.
    out.close();
    if (!out) {
      std::filesystem::remove(partial);
      throw std::runtime_error("cannot write " + partial.string());
    }
  }
  std::error_code error;
  std::filesystem::rename(partial, path, error);
  if (error) {
    std::filesystem::remove(partial);
    throw std::runtime_error("cannot rename " + partial.string() + " to " + path.string() + ": " +
                             error.message());
  }
}

}  // namespace karvelion
