#include "PictureMemory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <new>

namespace karvelion::platform {

namespace {

std::size_t RoundUp(std::size_t bytes, std::size_t unit) {
  return (bytes + unit - 1) / unit * unit;
}

}  // namespace

PictureMemory::PictureMemory(std::size_t bytes)
    : mappedSize_(RoundUp(bytes, kHugePageSize)), size_(bytes) {
  // Map enough to find an aligned start inside, then give back what lies before and after it.
  const auto pageSize = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  const std::size_t slack = kHugePageSize - pageSize;
  void* mapped = mmap(nullptr, mappedSize_ + slack, PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) {
    throw std::bad_alloc();
  }
  auto* start = static_cast<std::byte*>(mapped);
  const std::size_t lead = RoundUp(reinterpret_cast<std::uintptr_t>(start), kHugePageSize) -
                           reinterpret_cast<std::uintptr_t>(start);
  if (lead > 0) {
    munmap(start, lead);
  }
  if (slack - lead > 0) {
    munmap(start + lead + mappedSize_, slack - lead);
  }
  begin_ = start + lead;

  // Only advice: where the system has no transparent huge pages, or has them switched off, the
  // block keeps its ordinary pages and nothing else changes.
  madvise(begin_, mappedSize_, MADV_HUGEPAGE);
}

PictureMemory::~PictureMemory() { munmap(begin_, mappedSize_); }

}  // namespace karvelion::platform
