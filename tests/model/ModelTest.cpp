// A randomized model check of the presentation's logic. Many runs of a presentation on the
// scripted platform take millions of random key presses, pointer moves and clicks, a random
// number of them at each event pump. Every tick is held against a table, written out here, of
// what a tick does with each pending command and run state, and every handled event against a
// model of the handlers.
//
// Reproducible: KARVELION_MODEL_SEED sets the seed (decimal or 0x hex), KARVELION_MODEL_EVENTS
// the number of events each test gives. A failure names the seed, writes the failing run's whole
// history to a file and quotes its end; the same seed replays the same runs.
#include <gtest/gtest.h>

#include <array>
#include <bitset>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <limits>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "Karvelion.h"
#include "ScriptedPlatform.h"
#include "WindowDesign.h"

namespace karvelion::testing {
namespace {

constexpr std::uint64_t kDefaultSeed = 20240611;

// Whether AddressSanitizer instruments this build (GCC tells one way, Clang another).
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
constexpr bool kSanitized = __has_feature(address_sanitizer);
#else
constexpr bool kSanitized = false;
#endif

// Events each test gives by default: fewer in a sanitized build, which runs slower.
constexpr std::int64_t kDefaultEvents = kSanitized ? 2'000'000 : 4'000'000;

// ---------------------------------------------------------------------------------------------
// What one tick does, by the command pending at its start and the run flag set then.

enum class Flags { kNeither, kBackward, kForward, kAny };  // kBackward: m = 1; kForward: mm = 1

constexpr int kKept = std::numeric_limits<int>::min();  // the field keeps its value

struct TickRule {
  int n;
  Flags flags;
  int move;  // frames l moves, modulo 20
  int nAfter, mAfter, mmAfter;
};

constexpr TickRule kTickTable[] = {
    // n   run flags at start  move   n after  m after  mm after
    {-1, Flags::kAny, -2, 1, 1, 0},      // run backward: two frames back at once
    {3, Flags::kAny, +2, 1, 0, 1},       // run forward: two frames forward at once
    {-2, Flags::kNeither, -1, 0, 0, 0},  // stopped: step back
    {-2, Flags::kBackward, 0, 0, 0, 0},  // running: stop where it is
    {-2, Flags::kForward, 0, 0, 0, 0},
    {2, Flags::kNeither, +1, 0, 0, 0},  // stopped: step forward
    {2, Flags::kBackward, 0, 0, 0, 0},  // running: stop where it is
    {2, Flags::kForward, 0, 0, 0, 0},
    {1, Flags::kNeither, +1, kKept, kKept, kKept},  // keep running
    {1, Flags::kBackward, -1, kKept, kKept, kKept},
    {1, Flags::kForward, +1, kKept, kKept, kKept},
    {0, Flags::kAny, 0, kKept, kKept, kKept},  // still
};

// The rule for a tick that starts with these values; none when the state is one no run reaches.
const TickRule* RuleFor(int n, int m, int mm) {
  if (m < 0 || m > 1 || mm < 0 || mm > 1 || (m == 1 && mm == 1)) {
    return nullptr;
  }
  const Flags flags = m == 1 ? Flags::kBackward : mm == 1 ? Flags::kForward : Flags::kNeither;
  for (const TickRule& rule : kTickTable) {
    if (rule.n == n && (rule.flags == Flags::kAny || rule.flags == flags)) {
      return &rule;
    }
  }
  return nullptr;
}

// ---------------------------------------------------------------------------------------------
// The playback state, and the model of what the handlers do to it.

struct State {
  float k = 0;
  int l = 0, m = 0, mm = 0, n = 0, nm = 0, n1 = 0, m1 = 0, mm1 = 0;
  float yyy = 0;
  int showtitle = 0;
  bool operator==(const State&) const = default;
};

State Read(const Karvelion& p) {
  return {p.k, p.l, p.m, p.mm, p.n, p.nm, p.n1, p.m1, p.mm1, p.yyy, p.showtitle};
}

void Write(const State& s, Karvelion& p) {
  p.k = s.k;
  p.l = s.l;
  p.m = s.m;
  p.mm = s.mm;
  p.n = s.n;
  p.nm = s.nm;
  p.n1 = s.n1;
  p.m1 = s.m1;
  p.mm1 = s.mm1;
  p.yyy = s.yyy;
  p.showtitle = s.showtitle;
}

std::ostream& operator<<(std::ostream& out, const State& s) {
  return out << std::setprecision(9) << "l=" << s.l << " n=" << s.n << " m=" << s.m
             << " mm=" << s.mm << " k=" << s.k << " nm=" << s.nm << " n1=" << s.n1 << " m1=" << s.m1
             << " mm1=" << s.mm1 << " yyy=" << s.yyy << " showtitle=" << s.showtitle;
}

// What a state must never be. After a tick the pending command has been applied, so n is 1 or
// 0; between ticks it may hold any command.
std::string Broken(const State& s, bool afterTick) {
  std::ostringstream out;
  if (s.l < 0 || s.l > 19) out << " l outside 0..19;";
  if (s.m < 0 || s.m > 1 || s.mm < 0 || s.mm > 1) out << " a run flag not 0 or 1;";
  if (s.m == 1 && s.mm == 1) out << " m and mm both set;";
  if (afterTick && s.n != 0 && s.n != 1) out << " n neither 0 nor 1 after a tick;";
  // Only a stop leaves n at 0, and it clears both flags; the copies are such a state too.
  if (s.n == 0 && (s.m != 0 || s.mm != 0)) out << " still with a run flag set;";
  if (s.n1 == 0 && (s.m1 != 0 || s.mm1 != 0)) out << " still copy with a run flag set;";
  if (s.n < -2 || s.n > 3) out << " n not a command;";
  if (s.nm != 0 && s.nm != 1) out << " nm not 0 or 1;";
  if (s.showtitle != 0 && s.showtitle != 1) out << " showtitle not 0 or 1;";
  if (!std::isfinite(s.k)) out << " k not finite;";
  if (!std::isfinite(s.yyy)) out << " yyy not finite;";
  return out.str();
}

// The command each key records. Esc ends the program, Space switches the title card, and every
// other code does nothing.
struct KeyRule {
  std::int16_t code;
  int n;
};
constexpr KeyRule kKeyTable[] = {{'-', -1}, {'+', 3}, {',', 3}, {'/', -2}, {'*', 2}, {'.', 2}};
constexpr std::int16_t kEsc = 27;

void ModelKey(State& s, std::int16_t code) {
  for (const KeyRule& rule : kKeyTable) {
    if (rule.code == code) s.n = rule.n;
  }
  if (code == ' ') s.showtitle = 1 - s.showtitle;
}

void ModelMove(State& s, float x, float y) {
  if (s.nm == 0) {  // speed mode: the pace from the pointer
    s.k = static_cast<float>(static_cast<double>(x) * 30.0 * static_cast<double>(y));
  } else {  // scrub mode: a step down the cycle when moving down (or not at all), else back
    s.k = 10000;
    s.n = y >= s.yyy ? 2 : -2;
    s.yyy = y;
  }
}

void ModelClick(State& s) {
  if (s.nm == 0) {  // into scrub mode, keeping the run as it was
    s.n1 = s.n;
    s.m1 = s.m;
    s.mm1 = s.mm;
    s.nm = 1;
  } else {  // back to speed mode, resuming it
    s.nm = 0;
    s.n = s.n1;
    s.m = s.m1;
    s.mm = s.mm1;
  }
}

// ---------------------------------------------------------------------------------------------
// Random input.

class Random {
 public:
  explicit Random(std::uint64_t seed) : engine_(seed) {}
  std::uint64_t Below(std::uint64_t bound) { return engine_() % bound; }
  int Between(std::int64_t low, std::int64_t high) {
    return static_cast<int>(
        low + static_cast<std::int64_t>(Below(static_cast<std::uint64_t>(high - low) + 1)));
  }
  bool OneIn(std::uint64_t odds) { return Below(odds) == 0; }

 private:
  std::mt19937_64 engine_;
};

// Every key code from 0 to 65535 in a shuffled order, round after round.
class KeySweep {
 public:
  explicit KeySweep(Random& random) : random_(random) {
    for (int code = 0; code < kCodes; ++code) order_.push_back(static_cast<std::uint16_t>(code));
    Shuffle();
  }
  std::int16_t Next() {
    if (next_ == order_.size()) Shuffle();
    return static_cast<std::int16_t>(order_[next_++]);
  }
  static constexpr int kCodes = 65536;

 private:
  void Shuffle() {
    for (std::size_t i = order_.size() - 1; i > 0; --i) {
      std::swap(order_[i], order_[random_.Below(i + 1)]);
    }
    next_ = 0;
  }
  Random& random_;
  std::vector<std::uint16_t> order_;
  std::size_t next_ = 0;
};

struct Event {
  enum class Kind : std::uint8_t { kKey, kMove, kClick, kDoubleClick } kind = Kind::kKey;
  std::int16_t code = 0;
  int button = 0, shift = 0, column = 0, row = 0;
};

// Where the surface reports a pointer: columns and rows of its inner area, the border around it
// and anywhere beyond, as far as a held button drags it.
bool Inside(int column, int row) {
  return column >= 0 && column < platform::kInnerWidth && row >= 0 && row < platform::kInnerHeight;
}

struct Place {
  int column, row;
};

Place RandomPlace(Random& random) {
  constexpr int w = platform::kInnerWidth;
  constexpr int h = platform::kInnerHeight;
  constexpr int b = platform::kSurfaceBorder;
  const auto r = random.Below(100);
  if (r < 10) {  // an inner edge or corner
    return {random.OneIn(2) ? (random.OneIn(2) ? 0 : w - 1) : random.Between(0, w - 1),
            random.OneIn(2) ? (random.OneIn(2) ? 0 : h - 1) : random.Between(0, h - 1)};
  }
  if (r < 55) return {random.Between(0, w - 1), random.Between(0, h - 1)};
  if (r < 75) {  // on the border: one coordinate in it, the other anywhere along the surface
    if (random.OneIn(2)) {
      return {random.OneIn(2) ? random.Between(-b, -1) : random.Between(w, w + b - 1),
              random.Between(-b, h + b - 1)};
    }
    return {random.Between(-b, w + b - 1),
            random.OneIn(2) ? random.Between(-b, -1) : random.Between(h, h + b - 1)};
  }
  if (r < 92) return {random.Between(-3000, 4000), random.Between(-3000, 4000)};
  return {random.Between(-(1 << 30), 1 << 30), random.Between(-(1 << 30), 1 << 30)};
}

// ---------------------------------------------------------------------------------------------
// One run: a presentation from its construction to its end, driven and checked at each pump.

struct ModelFault {
  std::string what;
};

struct Totals {
  std::int64_t events = 0;
  std::int64_t ticks = 0;
  std::int64_t runs = 0;
  std::int64_t ended = 0;  // runs ended by Esc or a double click
  std::bitset<KeySweep::kCodes> keys;
  std::array<std::int64_t, std::size(kTickTable)> rulesUsed{};  // ticks by the rule they followed
};

class Run {
 public:
  enum class Kind { kStartUp, kTicks };

  Run(Kind kind, Random& random, KeySweep& sweep, Totals& totals)
      : kind_(kind),
        random_(random),
        sweep_(sweep),
        totals_(totals),
        presentation_(platform_, [this](double end) { counts_.push_back(end); }) {
    platform_.Attach(presentation_);
    // Most runs are long and patient; some end quickly, often still loading.
    endOdds_ = random_.OneIn(8) ? 60 : 40000;
  }
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;

  // Runs to the end; the fault found, if any.
  std::optional<std::string> Execute() {
    try {
      platform_.Next([this](Karvelion&) { OnPump(); });
      if (kind_ == Kind::kStartUp) {
        // Now and then a start-up alone, mostly a start-up and then a long playback.
        const int ticks = random_.OneIn(4) ? random_.Between(0, 3) : random_.Between(0, 4000);
        platform_.pumpsLeft = kLoadingPumps + ticks;
        try {
          presentation_.RunPresentation();
        } catch (const ScriptEnded&) {
          CheckTick();  // the last tick ran up to its pump, which ended the script
        }
      } else {
        StartFromRandomState();
        platform_.pumpsLeft = std::numeric_limits<int>::max();
        for (int ticks = random_.Between(1, 4000); ticks > 0; --ticks) {
          presentation_.Tick();
        }
      }
    } catch (const ProgramEnded&) {
      if (!endExpected_) return "the program ended with no Esc or double click";
      if (platform_.log != std::vector<std::string>{"pre-end", "end"}) {
        return "the program ended without the pre-end call just before its end";
      }
      ++totals_.ended;
      return std::nullopt;
    } catch (const PlatformError& error) {
      return "platform error: " + error.object + ": " + error.operation;
    } catch (const ScriptEnded&) {
      return "more pumps than ticks";
    } catch (const ModelFault& fault) {
      return fault.what;
    }
    return std::nullopt;
  }

  // The run's history, one line per pump, tick and event, the state it started from first.
  std::vector<std::string> History() const {
    std::vector<std::string> lines;
    std::ostringstream start;
    if (kind_ == Kind::kStartUp) {
      start << "whole start-up, every field 0 at construction";
    } else {
      start << "frames loaded, ticks from the state " << initial_;
    }
    lines.push_back(start.str());
    for (const Entry& entry : history_) lines.push_back(Describe(entry));
    return lines;
  }

 private:
  static constexpr int kLoadingPumps = 20;

  struct Entry {
    enum class What : std::uint8_t { kLoadingPump, kTick, kEvent, kUnreported } what;
    int pump;
    Event event;   // kEvent, kUnreported
    State before;  // kTick: the state the tick started with
    int lAfter;    // kTick
  };

  static std::string Describe(const Entry& entry) {
    std::ostringstream out;
    out << std::setprecision(9);
    switch (entry.what) {
      case Entry::What::kLoadingPump:
        out << "pump " << entry.pump << " (loading)";
        break;
      case Entry::What::kTick:
        out << "tick, pump " << entry.pump << ": from " << entry.before << " -> l=" << entry.lAfter;
        break;
      case Entry::What::kEvent:
      case Entry::What::kUnreported: {
        const Event& e = entry.event;
        out << "  ";
        switch (e.kind) {
          case Event::Kind::kKey:
            out << "key " << e.code;
            if (e.code > 32 && e.code < 127) out << " '" << static_cast<char>(e.code) << "'";
            break;
          case Event::Kind::kMove: {
            const platform::ScalePoint p = platform::ToSurfaceScale(e.column, e.row);
            out << "move button " << e.button << " shift " << e.shift << " column " << e.column
                << " row " << e.row << " (x=" << p.x << " y=" << p.y << ")";
            if (entry.what == Entry::What::kUnreported) out << " not reported: no button, outside";
            break;
          }
          case Event::Kind::kClick:
            out << "click";
            break;
          case Event::Kind::kDoubleClick:
            out << "double click";
            break;
        }
      }
    }
    return out.str();
  }

  [[noreturn]] static void Fault(const std::string& what) { throw ModelFault{what}; }

  void StartFromRandomState() {
    for (int slot = 0; slot < kSlots; ++slot) {
      presentation_.frames[static_cast<std::size_t>(slot)] =
          std::make_shared<FakePicture>(slot + 1);
    }
    constexpr int kCommands[] = {-1, 3, -2, 2, 1, 0};
    // A run state that input can reach: at most one run flag, and none while still (n = 0 is
    // reached only by a stop, which clears both flags). The copies taken on entering scrub mode
    // are such a state too.
    const auto runState = [&](int& n, int& m, int& mm) {
      n = kCommands[random_.Below(6)];
      const auto which = n == 0 ? 0 : random_.Below(3);
      m = which == 1 ? 1 : 0;
      mm = which == 2 ? 1 : 0;
    };
    State s;
    s.l = random_.Between(0, 19);
    runState(s.n, s.m, s.mm);
    s.nm = random_.Between(0, 1);
    runState(s.n1, s.m1, s.mm1);
    const Place place = RandomPlace(random_);
    const platform::ScalePoint point = platform::ToSurfaceScale(place.column, place.row);
    s.yyy = point.y;
    s.k = random_.OneIn(3) ? 1000000.0f : random_.OneIn(2) ? 10000.0f : point.x * 30.0f * point.y;
    s.showtitle = random_.Between(0, 1);
    Write(s, presentation_);
    initial_ = before_ = model_ = s;
  }

  // Every pump: check what happened since the last one, give this pump's input, and come back at
  // the next pump.
  void OnPump() {
    ++pump_;
    if (kind_ == Kind::kStartUp && pump_ <= kLoadingPumps) {
      CheckLoadingPump();
    } else {
      CheckTick();
    }
    GiveInput();
    before_ = Read(presentation_);
    platform_.Next([this](Karvelion&) { OnPump(); });
  }

  void CheckLoadingPump() {
    history_.push_back({Entry::What::kLoadingPump, pump_, {}, {}, 0});
    // Loading only fills the frames: the state changes by input alone.
    if (Read(presentation_) != model_) Fault("the state changed while loading");
    if (!counts_.empty()) Fault("a count ran while loading");
    const std::vector<int> shown = pump_ == 1 ? std::vector<int>{21} : std::vector<int>{};
    if (platform_.shown != shown) Fault("loading showed other than the title card once, first");
    const auto* loaded = dynamic_cast<const FakePicture*>(
        presentation_.frames[static_cast<std::size_t>(pump_ - 1)].get());
    if (loaded == nullptr || loaded->holder != pump_) {
      Fault("slot " + std::to_string(pump_ - 1) + " was not loaded before its pump");
    }
    Clear();
  }

  void CheckTick() {
    ++totals_.ticks;
    State start = before_;
    std::vector<double> counts;
    if (kind_ == Kind::kStartUp && ticks_++ == 0) {
      // Start-up ends with the opening pause, 5000 counts of 0 to 9999 with no pump, then sets
      // its start values over whatever input the loading let in.
      counts.assign(5000, 9999);
      start.showtitle = 0;
      start.n = 1;
      start.k = 1000000;
    }
    counts.push_back(start.k);  // the frame delay counts to k as the tick found it

    const State actual = Read(presentation_);
    history_.push_back({Entry::What::kTick, pump_, {}, start, actual.l});
    std::ostringstream fault;
    const TickRule* rule = RuleFor(start.n, start.m, start.mm);
    if (rule == nullptr) {
      fault << "no tick starts from n=" << start.n << " m=" << start.m << " mm=" << start.mm;
      Fault(fault.str());
    }
    ++totals_.rulesUsed[static_cast<std::size_t>(rule - kTickTable)];
    State expected = start;
    expected.l = ((start.l + rule->move) % 20 + 20) % 20;
    if (rule->nAfter != kKept) expected.n = rule->nAfter;
    if (rule->mAfter != kKept) expected.m = rule->mAfter;
    if (rule->mmAfter != kKept) expected.mm = rule->mmAfter;

    if (const std::string broken = Broken(actual, true); !broken.empty()) {
      fault << "after a tick:" << broken << "\n  state " << actual;
      Fault(fault.str());
    }
    if (actual.l != expected.l) {
      fault << "the tick moved l from " << start.l << " to " << actual.l << ", the table says by "
            << rule->move << " to " << expected.l << "\n  started from " << start;
      Fault(fault.str());
    }
    if (actual != expected) {
      fault << "after the tick from " << start << "\n  expected " << expected << "\n  found    "
            << actual;
      Fault(fault.str());
    }
    const int holder = start.showtitle == 1 ? 21 : expected.l + 1;
    if (platform_.shown != std::vector<int>{holder}) {
      fault << "the tick from " << start << " showed";
      for (const int shown : platform_.shown) fault << " Image" << shown;
      fault << ", not Image" << holder << " alone";
      Fault(fault.str());
    }
    if (counts_ != counts) {
      fault << "the tick from " << start << " counted " << counts_.size() << " times, the last to "
            << (counts_.empty() ? 0 : counts_.back()) << "; expected " << counts.size()
            << ", the last to " << counts.back();
      Fault(fault.str());
    }
    model_ = expected;
    Clear();
  }

  void Clear() {
    platform_.log.clear();
    platform_.shown.clear();
    counts_.clear();
  }

  // A random number of events: often none or a few, sometimes a burst.
  void GiveInput() {
    const auto r = random_.Below(100);
    const int events = r < 35   ? 0
                       : r < 70 ? random_.Between(1, 3)
                       : r < 95 ? random_.Between(4, 10)
                                : random_.Between(11, 40);
    for (int i = 0; i < events; ++i) Give(NextEvent());
  }

  Event NextEvent() {
    Event e;
    if (random_.OneIn(endOdds_)) {
      e.kind = random_.OneIn(2) ? Event::Kind::kDoubleClick : Event::Kind::kKey;
      e.code = kEsc;
      return e;
    }
    const auto r = random_.Below(100);
    if (r < 45) {
      e.kind = Event::Kind::kKey;
      // Half the keys are commands, half come from the sweep over every code (Esc among them).
      constexpr std::int16_t kCommandKeys[] = {'-', '+', ',', '/', '*', '.', ' '};
      e.code = random_.OneIn(2) ? kCommandKeys[random_.Below(7)] : sweep_.Next();
    } else if (r < 90) {
      e.kind = Event::Kind::kMove;
      e.button = random_.OneIn(2) ? 0 : random_.Between(1, 7);
      e.shift = random_.Between(0, 7);
      const Place place = RandomPlace(random_);
      e.column = place.column;
      e.row = place.row;
    } else {
      e.kind = Event::Kind::kClick;
    }
    return e;
  }

  void Give(const Event& e) {
    ++totals_.events;
    switch (e.kind) {
      case Event::Kind::kKey:
        history_.push_back({Entry::What::kEvent, pump_, e, {}, 0});
        totals_.keys.set(static_cast<std::uint16_t>(e.code));
        endExpected_ = e.code == kEsc;
        ModelKey(model_, e.code);
        presentation_.OnKeyPress(e.code);
        if (endExpected_) Fault("Esc did not end the program");
        break;
      case Event::Kind::kMove: {
        // With no button held the surface reports only positions over its inner area.
        if (e.button == 0 && !Inside(e.column, e.row)) {
          history_.push_back({Entry::What::kUnreported, pump_, e, {}, 0});
          return;
        }
        history_.push_back({Entry::What::kEvent, pump_, e, {}, 0});
        const platform::ScalePoint point = platform::ToSurfaceScale(e.column, e.row);
        ModelMove(model_, point.x, point.y);
        presentation_.OnMouseMove(e.button, e.shift, point.x, point.y);
        break;
      }
      case Event::Kind::kClick:
        history_.push_back({Entry::What::kEvent, pump_, e, {}, 0});
        ModelClick(model_);
        presentation_.OnClick();
        break;
      case Event::Kind::kDoubleClick:
        history_.push_back({Entry::What::kEvent, pump_, e, {}, 0});
        endExpected_ = true;
        presentation_.OnDblClick();
        Fault("a double click did not end the program");
    }
    const State actual = Read(presentation_);
    std::ostringstream fault;
    if (const std::string broken = Broken(actual, false); !broken.empty()) {
      fault << "after an event:" << broken << "\n  state " << actual;
      Fault(fault.str());
    }
    if (actual != model_) {
      fault << "after the last event\n  expected " << model_ << "\n  found    " << actual;
      Fault(fault.str());
    }
  }

  Kind kind_;
  Random& random_;
  KeySweep& sweep_;
  Totals& totals_;
  std::uint64_t endOdds_ = 0;  // one event in this many is an Esc or a double click

  ScriptedPlatform platform_;
  std::vector<double> counts_;  // the counts made since the last pump, by their end values
  Karvelion presentation_;

  State model_;    // what the state should be now
  State before_;   // the state the next tick starts from
  State initial_;  // the state a run of ticks started from
  int pump_ = 0;
  int ticks_ = 0;
  bool endExpected_ = false;
  std::vector<Entry> history_;
};

// ---------------------------------------------------------------------------------------------

std::optional<std::uint64_t> FromEnvironment(const char* name) {
  const char* text = std::getenv(name);
  if (text == nullptr || *text == '\0') return std::nullopt;
  char* end = nullptr;
  const std::uint64_t value = std::strtoull(text, &end, 0);
  if (*end != '\0') {
    ADD_FAILURE() << name << "=" << text << " is not a number; using the default";
    return std::nullopt;
  }
  return value;
}

// Gives runs of `kind` until the events reach the test's total, stopping at the first fault.
void CheckRuns(Run::Kind kind, std::uint64_t stream) {
  const std::uint64_t seed = FromEnvironment("KARVELION_MODEL_SEED").value_or(kDefaultSeed);
  const auto events =
      static_cast<std::int64_t>(FromEnvironment("KARVELION_MODEL_EVENTS").value_or(kDefaultEvents));
  Random random(seed ^ stream);
  KeySweep sweep(random);
  Totals totals;
  while (totals.events < events) {
    Run run(kind, random, sweep, totals);
    ++totals.runs;
    if (const std::optional<std::string> fault = run.Execute()) {
      const std::vector<std::string> history = run.History();
      const std::string path = ::testing::TempDir() + "karvelion-model-failure.txt";
      std::ofstream file(path);
      for (const std::string& line : history) file << line << '\n';
      std::ostringstream tail;
      constexpr std::size_t kTail = 60;
      const std::size_t from = history.size() > kTail ? history.size() - kTail : 1;
      for (std::size_t i = from; i < history.size(); ++i) tail << history[i] << '\n';
      FAIL() << *fault << "\nseed " << seed << " (replay with KARVELION_MODEL_SEED=" << seed
             << "), run " << totals.runs << ": " << history.front() << "\nits last "
             << history.size() - from << " of " << history.size() - 1 << " entries:\n"
             << tail.str() << "its whole history: " << path;
    }
  }
  std::cout << "seed " << seed << ": " << totals.runs << " runs, " << totals.ended
            << " ended by Esc or a double click, " << totals.ticks << " ticks, " << totals.events
            << " events\n";
  // The input reached every key code and every rule of the table; fewer events than this need
  // not.
  if (events >= KeySweep::kCodes * 4) {
    EXPECT_TRUE(totals.keys.all()) << "only " << totals.keys.count() << " key codes were given";
    for (std::size_t i = 0; i < std::size(kTickTable); ++i) {
      EXPECT_GT(totals.rulesUsed[i], 0) << "no tick followed rule " << i << " of the table";
    }
  }
}

TEST(ModelCheck, WholeStartUpsAndPlaybackUnderRandomInput) {
  CheckRuns(Run::Kind::kStartUp, 0x5354415254);
}

TEST(ModelCheck, TicksFromRandomStatesUnderRandomInput) {
  CheckRuns(Run::Kind::kTicks, 0x5449434b);
}

}  // namespace
}  // namespace karvelion::testing
