// The empty count that paces every tick, with real counting passes.
#include <gtest/gtest.h>

#include "Counting.h"

namespace karvelion {
namespace {

TEST(CountingTest, PassesAreTheWholePartOfTheEndPlusOneAndNoneBelowZero) {
  struct Case {
    double end;
    std::int64_t passes;
  };
  // For example, an end of 10436.7 has whole part 10436, so 10437 passes; any end below zero, even
  // -0.5, gives none.
  const Case cases[] = {
      {1000000, 1000001}, {10000, 10001}, {0, 1},  {0.5, 1},
      {1.5, 2},           {-0.5, 0},      {-3, 0}, {10436.7, 10437},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CountTo(c.end), c.passes) << "end " << c.end;
  }
}

TEST(CountingTest, TheCounterHoldsEveryWholeNumberPastSixteenAndThirtyTwoBits) {
  // Starting at 2^32 - 1, the step to 2^32 still reaches the end, so it continues; the next, to
  // 2^32 + 1, passes it, so it stops.
  std::int64_t counter = 4294967295;
  EXPECT_TRUE(CountingStep(counter, 4294967296.0));
  EXPECT_FALSE(CountingStep(counter, 4294967296.0));
  EXPECT_EQ(counter, 4294967297);
}

}  // namespace
}  // namespace karvelion
