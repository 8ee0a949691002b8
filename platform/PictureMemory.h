// One block of memory for pictures that are decoded once and kept for the whole run.
#pragma once

#include <cstddef>
#include <span>

namespace karvelion::platform {

// Fresh anonymous memory, mapped at once and returned to the system when the object goes. Filling
// fresh memory costs a page fault per page on first touch, which for tens of megabytes of
// pictures takes longer than decoding them; so where the system offers transparent huge pages,
// the block is aligned to the huge page size, rounded up to whole huge pages and advised to use
// them, and a fault fills a whole huge page at once. Elsewhere it is plain memory, which works
// the same, only slower to fill.
class PictureMemory {
 public:
  // A block of `bytes` bytes (more than 0). `hugePageSize` is the size of a transparent huge page,
  // a multiple of the page size, or 0 for none; the block starts on a multiple of it. Throws
  // std::bad_alloc when the system gives no memory.
  PictureMemory(std::size_t bytes, std::size_t hugePageSize);
  ~PictureMemory();
  PictureMemory(const PictureMemory&) = delete;
  PictureMemory& operator=(const PictureMemory&) = delete;

  // The usable bytes: as many as asked for, from the start of the block.
  std::span<std::byte> bytes() const { return {begin_, size_}; }

  // The size of the transparent huge pages the system offers to a program that asks for them,
  // 0 where it offers none (not built in, or switched off).
  static std::size_t SystemHugePageSize();

 private:
  std::byte* begin_ = nullptr;  // the start of the mapping
  std::size_t mappedSize_ = 0;  // whole pages
  std::size_t size_ = 0;
};

}  // namespace karvelion::platform
