// The rules by which the end-to-end tests read a series of screenshots: how long the program ran
// between two of them, whether they looked often enough to see a picture that stays on screen for
// one tick, how long a tick is and how fast the cycle runs. Plain functions of the series, so that
// they can be tried on series made up for the purpose.
#pragma once

#include <chrono>
#include <cstddef>
#include <vector>

namespace karvelion::e2e {

using Clock = std::chrono::steady_clock;

// Slots of the pictures: 0 to 19 the cycle, 20 the title card.
inline constexpr int kCycle = 20;
inline constexpr int kTitle = 20;

// How far the cycle went forward from slot `from` to slot `to`: 0 to 19.
inline int Forward(int from, int to) { return ((to - from) % kCycle + kCycle) % kCycle; }
// How far the cycle moved from `from` to `to` in `direction` (+1 forward, -1 backward): 0 to 19.
inline int Step(int from, int to, int direction) {
  return direction > 0 ? Forward(from, to) : Forward(to, from);
}

// One screenshot that showed one of the pictures.
struct Shot {
  Clock::time_point taken;  // when the screenshot started
  // The processor time the program had used by the screenshot; negative when unknown.
  std::chrono::nanoseconds used;
  int slot;
};

// How long the program ran from screenshot `from` to screenshot `to`: its processor time, in
// which it could change the picture; the clock's time where either screenshot lacks it.
std::chrono::nanoseconds Elapsed(const Shot& from, const Shot& to);
// The same from each screenshot of `shots` to the next, all in one measure: the processor time,
// or the clock's time for every one where any screenshot lacks it, the two not being comparable.
std::vector<std::chrono::nanoseconds> Spans(const std::vector<Shot>& shots);

// A stretch of screenshots in a row that all showed the same slot.
struct Sighting {
  int slot;
  Shot first;
  Shot last;

  // How long the stretch lasted in the program's processor time: the time in which it ran and
  // could have changed the picture. In the clock's time when that is unknown.
  Clock::duration Length() const;
};

// `shots` as stretches of one slot each, in order.
std::vector<Sighting> Sightings(const std::vector<Shot>& shots);

// The longest span (see Spans) between two screenshots in a row of `shots`, from the first on,
// until the program has had `span` more time than at the first (and the one after that). A
// picture the program kept on screen longer than this was seen; max() when there are not two
// screenshots.
std::chrono::nanoseconds LongestUnseen(const std::vector<Shot>& shots,
                                       std::chrono::nanoseconds span);

// Whether screenshots that looked away for at most `longestUnseen` at a time saw every picture
// of a cycle running at one picture per `tick`: each stays on screen for a tick, so they did when
// they never looked away for half of one.
bool SawEveryPicture(std::chrono::nanoseconds longestUnseen, std::chrono::nanoseconds tick);

// The time of one tick over the run in `direction` that `sightings` show from entry `from` to the
// last: from the first screenshot of entry `from` to the first of the last entry, over the frames
// the cycle moved meanwhile; max() when it did not move.
std::chrono::nanoseconds TickTime(const std::vector<Sighting>& sightings, std::size_t from,
                                  int direction);

// The frames the cycle moved forward per second of the program's processor time over `shots` (of
// the clock's time where that is unknown). Frames and time are summed over the whole series, so
// that a time read in steps coarser than the screenshots cancels out. Pairs of screenshots more
// than four times the median span apart are left out: the screenshots looked away there, and the
// cycle may have gone round more often than they show.
double FramesPerSecond(const std::vector<Shot>& shots);

}  // namespace karvelion::e2e
