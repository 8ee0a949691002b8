// The counted busy loop that paces the presentation.
//
// Pacing is a number of counting passes, never a time: nothing here reads a clock. Each pass is
// one call of CountingStep, which the optimiser can neither inline nor drop, so every pass of a
// count really runs and a count lasts as long as its passes take on the processor in use.
#pragma once

#include <cstdint>

namespace karvelion {

// Rounds of fixed work in every counting pass, on top of its add and compare. A bare call that
// adds and compares takes about 2 ns on a current desktop core; at that speed the start pace
// (1,000,001 passes a tick) would spin the cycle some twenty times a second. With this much work
// one pass takes about 30 ns, so the start pace shows about 30 frames a second and the opening
// pause of fifty million passes lasts about a second and a half.
inline constexpr int kWorkPerPass = 45;

// One counting pass: the fixed work, then adds 1 to `counter`. Returns whether the counter is
// still not greater than `end`.
bool CountingStep(std::int64_t& counter, double end);

// Counts from 0 while the counter is not greater than `end`, one CountingStep per pass: the whole
// part of `end` plus 1 passes when `end` is 0 or more, none when it is negative. A fractional end
// is never rounded. Returns the number of passes made.
std::int64_t CountTo(double end);

}  // namespace karvelion
