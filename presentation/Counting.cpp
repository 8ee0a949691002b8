#include "Counting.h"

namespace karvelion {

namespace {

// Keeps `value` in a register the optimiser must treat as read and written, so no round of the
// work can be folded or dropped.
inline void Keep(std::uint32_t& value) {
#if defined(__GNUC__) || defined(__clang__)
  __asm__ volatile("" : "+r"(value));
#else
  volatile std::uint32_t sink = value;
  value = sink;
#endif
}

}  // namespace

#if defined(__GNUC__) || defined(__clang__)
__attribute__((noinline))
#endif
bool CountingStep(std::int64_t& counter, double end) {
  auto work = static_cast<std::uint32_t>(counter);
  for (int round = 0; round < kWorkPerPass; ++round) {
    work = work * 1664525u + 1013904223u;
    Keep(work);
  }
  ++counter;
  return static_cast<double>(counter) <= end;
}

std::int64_t CountTo(double end) {
  std::int64_t counter = 0;
  if (static_cast<double>(counter) <= end) {
    while (CountingStep(counter, end)) {
    }
  }
  return counter;
}

}  // namespace karvelion
