/*
 * Turns a series of screenshots, each with its slot, clock time and possibly the program's
 * processor time, into the measures Measures.h describes. Elapsed compares two shots, and Spans
 * applies one time measure across the whole series. Sightings groups the series into runs of one
 * slot. LongestUnseen, TickTime and FramesPerSecond build on these two.
 */
#include "Measures.h"

#include <algorithm>
#include <iterator>

namespace karvelion::e2e {

std::chrono::nanoseconds Elapsed(const Shot& from, const Shot& to) {
  // Processor time is used only when both shots have it; a difference between a processor reading
  // and a clock reading would mean nothing.
  if (from.used.count() >= 0 && to.used.count() >= 0) {
    return to.used - from.used;
  }
  return std::chrono::duration_cast<std::chrono::nanoseconds>(to.taken - from.taken);
}

std::vector<std::chrono::nanoseconds> Spans(const std::vector<Shot>& shots) {
  // The choice is made once for the whole series: if any shot lacks processor time, every span
  // uses the clock, even for pairs that have it.
  const bool used = std::all_of(shots.begin(), shots.end(),
                                [](const Shot& shot) { return shot.used.count() >= 0; });
  std::vector<std::chrono::nanoseconds> spans;
  for (std::size_t i = 1; i < shots.size(); ++i) {
    spans.push_back(used ? Elapsed(shots[i - 1], shots[i])
                         : std::chrono::duration_cast<std::chrono::nanoseconds>(
                               shots[i].taken - shots[i - 1].taken));
  }
  return spans;
}

Clock::duration Sighting::Length() const {
  return std::chrono::duration_cast<Clock::duration>(Elapsed(first, last));
}

std::vector<Sighting> Sightings(const std::vector<Shot>& shots) {
  std::vector<Sighting> sightings;
  for (const Shot& shot : shots) {
    // Only shots in a row merge: slots 3, 3, 4, 3 give three sightings.
    if (!sightings.empty() && sightings.back().slot == shot.slot) {
      sightings.back().last = shot;
    } else {
      sightings.push_back({shot.slot, shot, shot});
    }
  }
  return sightings;
}

std::chrono::nanoseconds LongestUnseen(const std::vector<Shot>& shots,
                                       std::chrono::nanoseconds span) {
  const std::vector<std::chrono::nanoseconds> spans = Spans(shots);
  if (spans.empty()) {
    return std::chrono::nanoseconds::max();
  }
  std::chrono::nanoseconds longest{};
  std::chrono::nanoseconds elapsed{};
  for (const std::chrono::nanoseconds between : spans) {
    longest = std::max(longest, between);
    elapsed += between;
    // The span that crosses `span` has already been counted before the loop stops.
    if (elapsed > span) {
      break;
    }
  }
  return longest;
}

bool SawEveryPicture(std::chrono::nanoseconds longestUnseen, std::chrono::nanoseconds tick) {
  // For example, a 100 ms tick needs every gap under 50 ms.
  return tick != std::chrono::nanoseconds::max() && longestUnseen < tick / 2;
}

std::chrono::nanoseconds TickTime(const std::vector<Sighting>& sightings, std::size_t from,
                                  int direction) {
  long frames = 0;
  for (std::size_t i = from + 1; i < sightings.size(); ++i) {
    frames += Step(sightings[i - 1].slot, sightings[i].slot, direction);
  }
  if (frames == 0) {
    return std::chrono::nanoseconds::max();
  }
  // For example, forward through slots 5, 6, 8 gives 1 + 2 = 3 frames, so 300 ms gives 100 ms a
  // tick.
  return Elapsed(sightings[from].first, sightings.back().first) / frames;
}

double FramesPerSecond(const std::vector<Shot>& shots) {
  const std::vector<std::chrono::nanoseconds> spans = Spans(shots);
  std::vector<std::chrono::nanoseconds> sorted;
  std::copy_if(spans.begin(), spans.end(), std::back_inserter(sorted),
               [](std::chrono::nanoseconds span) { return span.count() > 0; });
  // Zero spans are left out of the median, so repeated readings of a coarse clock cannot drag the
  // cutoff to zero.
  if (sorted.empty()) {
    return 0;
  }
  const auto middle = sorted.begin() + static_cast<long>(sorted.size() / 2);
  std::nth_element(sorted.begin(), middle, sorted.end());
  // For example, a 10 ms median gives a 40 ms cutoff, and a 50 ms gap adds neither frames nor
  // time.
  const std::chrono::nanoseconds longest = 4 * *middle;
  double frames = 0;
  std::chrono::nanoseconds time{};
  for (std::size_t i = 1; i < shots.size(); ++i) {
    if (spans[i - 1].count() >= 0 && spans[i - 1] <= longest) {
      frames += Forward(shots[i - 1].slot, shots[i].slot);
      time += spans[i - 1];
    }
  }
  return time.count() > 0 ? frames / std::chrono::duration<double>(time).count() : 0;
}

}  // namespace karvelion::e2e
