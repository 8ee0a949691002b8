/*
 * Runs a thread that watches one window and answers questions about what it showed. The
 * constructor starts Watch on that thread. Watch screenshots the area again and again and matches
 * each screenshot to a slot of `pictures_`. It stores each match in `shots_` under `mutex_` and
 * wakes `changed_` after every try. Queries lock `mutex_` and binary-search `shots_` by start
 * time. The waits sleep on `changed_` until their condition holds or the deadline passes. The
 * destructor stops and joins the thread.
 */
#include "Recorder.h"

#include <algorithm>

namespace karvelion::e2e {

Recorder::Recorder(const std::string& display, Window window, const Pictures& pictures,
                   pid_t program, QRect area)
    : pictures_(pictures),
      thread_([this, display, window, program, area] { Watch(display, window, program, area); }) {}

Recorder::~Recorder() {
  // Watch checks the flag once per loop, so the join waits for at most one capture plus the 1ms
  // sleep.
  stop_ = true;
  thread_.join();
}

void Recorder::Watch(const std::string& display, Window window, pid_t program, QRect area) {
  const XConnection x(display);
  const ProcessorClock used(program);
  if (area.isEmpty()) {
    area = QRect(QPoint(0, 0), x.Geometry(window).size());
  }
  QImage shot(area.size(), QImage::Format_RGB32);
  // Slot of the last matched screenshot, passed to SlotShown with the next one.
  int likely = 0;
  while (!stop_) {
    const Clock::time_point taken = Clock::now();
    // The screenshot is made at some moment between the two readings.
    const std::chrono::nanoseconds before = used.Used();
    const bool captured = x.CaptureInto(window, area.topLeft(), shot);
    const std::chrono::nanoseconds after = used.Used();
    // If either reading failed (negative), `after` is used as it is. With readings of 10ms and
    // 14ms the middle is 12ms.
    const std::chrono::nanoseconds middle =
        before.count() < 0 || after.count() < 0 ? after : before + (after - before) / 2;
    // A failed capture or an unmatched picture gives -1 and is not stored.
    const int slot = captured ? pictures_.SlotShown(shot, likely) : -1;
    if (slot >= 0) {
      likely = slot;
      const std::lock_guard lock(mutex_);
      shots_.push_back({taken, middle, slot});
    }
    // Waiters are woken after every try, stored or not, so they re-check their condition.
    changed_.notify_all();
    if (slot < 0) {
      std::this_thread::sleep_for(1ms);  // nothing to tell yet: the window may be gone
    }
  }
}

std::vector<Shot>::const_iterator Recorder::FirstFrom(Clock::time_point since) const {
  // Needs `shots_` sorted by `taken`, which appending in capture order keeps.
  return std::lower_bound(
      shots_.begin(), shots_.end(), since,
      [](const Shot& shot, Clock::time_point time) { return shot.taken < time; });
}

std::vector<Shot> Recorder::Shots(Clock::time_point since, Clock::time_point until) const {
  const std::lock_guard lock(mutex_);
  const auto from = FirstFrom(since);
  // Shots taken exactly at `until` are included.
  const auto to =
      std::upper_bound(from, shots_.end(), until,
                       [](Clock::time_point time, const Shot& shot) { return time < shot.taken; });
  return {from, to};
}

std::vector<Shot> Recorder::ShotsFrom(Clock::time_point since) const {
  const std::lock_guard lock(mutex_);
  auto from = FirstFrom(since);
  // The last screenshot before `since` shows what was on screen at that moment: without it, a
  // picture replaced before the next screenshot would be missing from what was seen.
  if (from != shots_.begin()) {
    --from;
  }
  return {from, shots_.end()};
}

std::vector<Sighting> Recorder::Sightings(Clock::time_point since) const {
  return e2e::Sightings(ShotsFrom(since));
}

std::vector<int> Recorder::Seen(Clock::time_point since) const {
  std::vector<int> seen;
  for (const Sighting& sighting : Sightings(since)) {
    seen.push_back(sighting.slot);
  }
  return seen;
}

std::chrono::nanoseconds Recorder::LongestUnseen(Clock::time_point since,
                                                 std::chrono::nanoseconds span) const {
  return e2e::LongestUnseen(ShotsFrom(since), span);
}

template <typename Done>
bool Recorder::Wait(const Done& done, std::chrono::milliseconds timeout) const {
  const Clock::time_point deadline = Clock::now() + timeout;
  while (!done()) {
    // The lock lives inside the loop body, so it is released before `done()` is called. `done()`
    // takes `mutex_` itself through Seen or Sightings.
    std::unique_lock lock(mutex_);
    // A screenshot may come between the check and the wait; the next one wakes it anyway.
    if (changed_.wait_until(lock, deadline) == std::cv_status::timeout) {
      // Released first so that `done()` can lock `mutex_`.
      lock.unlock();
      return done();
    }
  }
  return true;
}

std::vector<int> Recorder::WaitFor(Clock::time_point since,
                                   const std::function<bool(const std::vector<int>&)>& done,
                                   std::chrono::milliseconds timeout) const {
  // Wait's result is not used; Seen is read again either way.
  Wait([&] { return done(Seen(since)); }, timeout);
  return Seen(since);
}

std::vector<int> Recorder::WaitForChanges(Clock::time_point since, std::size_t changes,
                                          std::chrono::milliseconds timeout) const {
  // The first entry is the picture shown at `since`, so 2 changes need 3 entries.
  return WaitFor(
      since, [changes](const std::vector<int>& seen) { return seen.size() > changes; }, timeout);
}

std::optional<std::vector<int>> Recorder::WaitUntilStill(Clock::time_point since,
                                                         std::chrono::milliseconds still,
                                                         std::chrono::milliseconds timeout) const {
  const bool kept = Wait(
      [&] {
        const std::vector<Sighting> seen = Sightings(since);
        return !seen.empty() && seen.back().Length() >= still;
      },
      timeout);
  if (!kept) {
    return std::nullopt;
  }
  return Seen(since);
}

}  // namespace karvelion::e2e
