// Watches the program's window from a thread of its own: screenshot after screenshot, each told
// apart by the picture it shows, kept with when it was taken and how much processor time the
// program had used by then.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Measures.h"
#include "Pictures.h"
#include "XSession.h"

namespace karvelion::e2e {

class Recorder {
 public:
  // Starts watching `window` on `display` through a connection of its own; `program` is the
  // process that draws the window, whose processor time each screenshot is given. The
  // screenshots show `area` of the window (window coordinates), the whole window where it is
  // empty.
  Recorder(const std::string& display, Window window, const Pictures& pictures, pid_t program,
           QRect area = {});
  ~Recorder();
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  // The screenshots started from `since` up to `until`. Those that showed none of the pictures
  // (a half-drawn or vanished window) are left out.
  std::vector<Shot> Shots(Clock::time_point since,
                          Clock::time_point until = Clock::time_point::max()) const;
  // What was on screen from `since` on, as stretches of one slot each: the last screenshot
  // before `since` (the picture on screen at that moment), then every one after it.
  std::vector<Sighting> Sightings(Clock::time_point since) const;
  // Their slots: the picture on screen at `since`, then one entry per change of the picture.
  std::vector<int> Seen(Clock::time_point since) const;

  // LongestUnseen of the screenshots from the last one before `since` on, over `span`.
  std::chrono::nanoseconds LongestUnseen(Clock::time_point since,
                                         std::chrono::nanoseconds span) const;

  // Waits until `done(Seen(since))` holds or `timeout` passes, then returns Seen(since).
  std::vector<int> WaitFor(Clock::time_point since,
                           const std::function<bool(const std::vector<int>&)>& done,
                           std::chrono::milliseconds timeout) const;
  // Waits for `changes` changes of the picture from `since` on.
  std::vector<int> WaitForChanges(Clock::time_point since, std::size_t changes,
                                  std::chrono::milliseconds timeout) const;
  // Waits until the screenshots from `since` on end in a stretch at least `still` long (see
  // Sighting::Length); returns the slots seen from `since` on, or nothing when the picture never
  // kept still that long within `timeout`.
  std::optional<std::vector<int>> WaitUntilStill(Clock::time_point since,
                                                 std::chrono::milliseconds still,
                                                 std::chrono::milliseconds timeout) const;

 private:
  void Watch(const std::string& display, Window window, pid_t program, QRect area);
  // The last screenshot before `since`, if any, and every one after it.
  std::vector<Shot> ShotsFrom(Clock::time_point since) const;
  // The first screenshot started from `since` on, in shots_; the caller holds mutex_.
  std::vector<Shot>::const_iterator FirstFrom(Clock::time_point since) const;
  template <typename Done>
  bool Wait(const Done& done, std::chrono::milliseconds timeout) const;

  const Pictures& pictures_;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<Shot> shots_;  // guarded by mutex_, in the order taken
  std::atomic<bool> stop_ = false;
  std::thread thread_;  // last: it starts once everything it uses is in place
};

}  // namespace karvelion::e2e
