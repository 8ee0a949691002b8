// A platform for the presentation's logic that runs a script instead of a window: the events a
// test queues run at the event pumps, in order, and every platform call is logged.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "Karvelion.h"
#include "Platform.h"

namespace karvelion::testing {

// Thrown by EndProgram: the program has ended.
struct ProgramEnded {};
// Thrown by RaiseError: the platform ended the program with an error message.
struct PlatformError {
  std::string object;
  std::string operation;
};
// Thrown at a pump when the script allows no more pumps: the way a test leaves the endless loop.
struct ScriptEnded {};

class FakePicture final : public Picture {
 public:
  explicit FakePicture(int holder) : holder(holder) {}
  int holder;  // the Image<holder> this picture came from
};

class ScriptedPlatform final : public Platform {
 public:
  using Event = std::function<void(Karvelion&)>;

  // Every call, in order: "picture 21", "show 21" (the holder of the picture shown), "pump",
  // "count 1000000", "pre-end", "end". Runs of the same count are folded: "count 9999 x5000".
  std::vector<std::string> log;
  // Holders of the pictures shown, in order.
  std::vector<int> shown;
  // Status that ShowPicture and PreEnd report.
  Status showStatus = 0;
  Status preEndStatus = 0;
  // Pumps left before ScriptEnded is thrown.
  int pumpsLeft = 1000;

  // Queues `event` to run at the pump numbered `pump` (1 is the first pump of the program).
  void At(int pump, Event event) {
    const auto index = static_cast<std::size_t>(pump - 1) - pumped_;
    if (events_.size() <= index) {
      events_.resize(index + 1);
    }
    events_[index].push_back(std::move(event));
  }
  // Queues `event` at the next pump.
  void Next(Event event) { At(static_cast<int>(pumped_) + 1, std::move(event)); }

  // The count seam of the presentation: logs the count instead of spending its passes.
  Karvelion::Count Counter() {
    return [this](double end) { Record("count " + Number(end)); };
  }

  void Attach(Karvelion& presentation) { presentation_ = &presentation; }

  PictureRef PictureOf(int holder) override {
    Record("picture " + std::to_string(holder));
    return std::make_shared<FakePicture>(holder);
  }

  Status ShowPicture(const PictureRef& picture) override {
    const int holder = picture ? static_cast<const FakePicture&>(*picture).holder : 0;
    Record("show " + std::to_string(holder));
    shown.push_back(holder);
    return showStatus;
  }

  void PumpEvents() override {
    if (pumpsLeft-- <= 0) {
      throw ScriptEnded{};
    }
    Record("pump");
    std::vector<Event> batch;
    if (!events_.empty()) {
      batch = std::move(events_.front());
      events_.pop_front();
    }
    ++pumped_;
    for (Event& event : batch) {
      event(*presentation_);
    }
  }

  Status PreEnd() override {
    Record("pre-end");
    return preEndStatus;
  }

  [[noreturn]] void EndProgram() override {
    Record("end");
    throw ProgramEnded{};
  }

  [[noreturn]] void RaiseError(std::string_view object, std::string_view operation) override {
    Record("error");
    throw PlatformError{std::string(object), std::string(operation)};
  }

 private:
  static std::string Number(double value) {
    std::string text = std::to_string(value);
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.') {
      text.pop_back();
    }
    return text;
  }

  void Record(std::string entry) {
    if (!log.empty() && entry.starts_with("count ")) {
      std::string& last = log.back();
      if (last == entry) {
        last += " x2";
        return;
      }
      if (last.starts_with(entry + " x")) {
        last = entry + " x" + std::to_string(std::stoi(last.substr(entry.size() + 2)) + 1);
        return;
      }
    }
    log.push_back(std::move(entry));
  }

  Karvelion* presentation_ = nullptr;
  std::deque<std::vector<Event>> events_;
  std::size_t pumped_ = 0;
};

}  // namespace karvelion::testing
