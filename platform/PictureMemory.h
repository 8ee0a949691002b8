// One block of memory for pictures that are decoded once and kept for the whole run.
#pragma once

#include <cstddef>
#include <span>

namespace karvelion::platform {

// Fresh anonymous memory, mapped at once and returned to the system when the object goes. Filling
// fresh memory costs a page fault per page on first touch, which for tens of megabytes of
// pictures takes longer than decoding them; so the block starts on a multiple of the huge page
// size of the common processors, takes whole huge pages and is advised to use huge pages, and
// where the system offers them a fault fills a whole huge page at once. Elsewhere the advice is
// ignored and it is plain memory, which works the same, only slower to fill.
class PictureMemory {
 public:
  // The alignment and the unit of the block: 2 MiB, the huge page size of x86-64 and of ARM64 with
  // 4 KiB pages.
  static constexpr std::size_t kHugePageSize = std::size_t{2} << 20;

  // A block of `bytes` bytes (more than 0). Throws std::bad_alloc when the system gives no memory.
  explicit PictureMemory(std::size_t bytes);
  ~PictureMemory();
  PictureMemory(const PictureMemory&) = delete;
  PictureMemory& operator=(const PictureMemory&) = delete;

  // The usable bytes: as many as asked for, from the start of the block.
  std::span<std::byte> bytes() const { return {begin_, size_}; }

 private:
  std::byte* begin_ = nullptr;  // the start of the mapping
  std::size_t mappedSize_ = 0;  // whole huge pages
  std::size_t size_ = 0;
};

}  // namespace karvelion::platform
