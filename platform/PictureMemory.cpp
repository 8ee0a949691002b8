#include "PictureMemory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <new>
#include <string>

namespace karvelion::platform {

namespace {

std::size_t RoundUp(std::size_t bytes, std::size_t unit) {
  return (bytes + unit - 1) / unit * unit;
}

}  // namespace

PictureMemory::PictureMemory(std::size_t bytes, std::size_t hugePageSize) : size_(bytes) {
  const auto pageSize = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  const bool huge = hugePageSize > pageSize;
  const std::size_t alignment = huge ? hugePageSize : pageSize;
  mappedSize_ = RoundUp(bytes, alignment);

  // Map enough to find an aligned start inside, then give back what lies before and after it.
  const std::size_t slack = alignment - pageSize;
  void* mapped = mmap(nullptr, mappedSize_ + slack, PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) {
    throw std::bad_alloc();
  }
  auto* start = static_cast<std::byte*>(mapped);
  const std::size_t lead = RoundUp(reinterpret_cast<std::uintptr_t>(start), alignment) -
                           reinterpret_cast<std::uintptr_t>(start);
  if (lead > 0) {
    munmap(start, lead);
  }
  if (slack - lead > 0) {
    munmap(start + lead + mappedSize_, slack - lead);
  }
  begin_ = start + lead;

  // Only advice: where the system declines it (no huge pages built in), the block keeps its
  // ordinary pages and nothing else changes.
  if (huge) {
    madvise(begin_, mappedSize_, MADV_HUGEPAGE);
  }
}

PictureMemory::~PictureMemory() { munmap(begin_, mappedSize_); }

std::size_t PictureMemory::SystemHugePageSize() {
  // "always [madvise] never": the mode in force is the one in brackets.
  std::ifstream enabled("/sys/kernel/mm/transparent_hugepage/enabled");
  std::string modes;
  if (!std::getline(enabled, modes) || modes.find("[never]") != std::string::npos) {
    return 0;
  }
  std::ifstream size("/sys/kernel/mm/transparent_hugepage/hpage_pmd_size");
  std::size_t bytes = 0;
  return size >> bytes ? bytes : 0;
}

}  // namespace karvelion::platform
