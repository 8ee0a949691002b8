#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Pose.h"
#include "PovInclude.h"

namespace karvelion::scene {
namespace {

constexpr double kEps = 1e-9;

double crownSeparation(const Pose& pose) { return pose.right.crownX - pose.left.crownX; }

// Horizontal direction of a rotor's first blade.
struct Plan {
  double x;
  double z;
};
Plan bladePlan(const SidePose& side) {
  const Segment blade = bladeAxes(side)[0];
  const double x = blade.to.x - blade.from.x;
  const double z = blade.to.z - blade.from.z;
  const double length = std::hypot(x, z);
  return {x / length, z / length};
}

// Turning sense from a to b seen from above (back of the machine at the top, +x to the right):
// positive counter-clockwise, negative clockwise.
double turnSeenFromAbove(Plan a, Plan b) { return a.x * b.z - a.z * b.x; }

double distance(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.y - b.y, a.z - b.z); }

void expectNear(Vec3 actual, Vec3 expected, const char* what) {
  EXPECT_NEAR(actual.x, expected.x, kEps) << what;
  EXPECT_NEAR(actual.y, expected.y, kEps) << what;
  EXPECT_NEAR(actual.z, expected.z, kEps) << what;
}

void expectSameBlades(const std::array<Segment, 2>& a, const std::array<Segment, 2>& b,
                      bool swapped) {
  for (int i = 0; i < 2; ++i) {
    const Segment& other = b[swapped ? 1 - i : i];
    expectNear(a[i].from, other.from, "blade root");
    expectNear(a[i].to, other.to, "blade tip");
  }
}

TEST(SlotTiming, EachSlotTurnsTheShaftsEighteenDegrees) {
  const struct {
    int slot;
    double degrees;
  } cases[] = {{0, 0}, {1, 18}, {5, 90}, {10, 180}, {15, 270}, {19, 342}, {20, 0}, {-1, 342}};
  for (const auto& c : cases) {
    EXPECT_NEAR(degrees(shaftAngleForSlot(c.slot)), c.degrees, kEps) << "slot " << c.slot;
  }
}

TEST(SlotTiming, LastSlotLeadsToTheFirstBySameStepAsAnyOther) {
  // Continuing the motion one step past slot 19 must land exactly on slot 0.
  const Pose past = poseAt(shaftAngleForSlot(19) + radians(kDegreesPerSlot));
  const Pose first = poseForSlot(0);
  for (const auto& [a, b] :
       {std::pair{past.left, first.left}, std::pair{past.right, first.right}}) {
    expectNear(a.crankPin, b.crankPin, "crank pin");
    expectNear(a.yokePin, b.yokePin, "yoke pin");
    expectNear(a.discCentre, b.discCentre, "disc");
    EXPECT_NEAR(a.crownX, b.crownX, kEps);
    expectSameBlades(bladeAxes(a), bladeAxes(b), false);
  }
}

TEST(Rotors, LeftTurnsClockwiseAndRightCounterClockwiseByEighteenDegreesPerSlot) {
  const double stepSine = std::sin(radians(kDegreesPerSlot));
  for (int slot = 0; slot < kSlots; ++slot) {
    const Pose now = poseForSlot(slot);
    const Pose next = poseForSlot(slot + 1);
    EXPECT_NEAR(turnSeenFromAbove(bladePlan(now.left), bladePlan(next.left)), -stepSine, kEps)
        << "slot " << slot;
    EXPECT_NEAR(turnSeenFromAbove(bladePlan(now.right), bladePlan(next.right)), stepSine, kEps)
        << "slot " << slot;
  }
}

TEST(Rotors, LieAlongAndAcrossTheAxisInSlotsZeroAndFive) {
  const struct {
    int slot;
    bool leftAlongAxis;
  } cases[] = {{0, true}, {5, false}, {10, true}, {15, false}};
  for (const auto& c : cases) {
    const Pose pose = poseForSlot(c.slot);
    const Plan left = bladePlan(pose.left);
    const Plan right = bladePlan(pose.right);
    // |x| near 1 means along the axis, |z| near 1 across it.
    EXPECT_NEAR(std::abs(c.leftAlongAxis ? left.x : left.z), 1, kEps) << "slot " << c.slot;
    EXPECT_NEAR(std::abs(c.leftAlongAxis ? right.z : right.x), 1, kEps) << "slot " << c.slot;
  }
}

TEST(Rotors, SlotsHalfACycleApartShowTheSameRotors) {
  for (int slot = 0; slot < kSlots / 2; ++slot) {
    const Pose a = poseForSlot(slot);
    const Pose b = poseForSlot(slot + kSlots / 2);
    expectSameBlades(bladeAxes(a.left), bladeAxes(b.left), true);
    expectSameBlades(bladeAxes(a.right), bladeAxes(b.right), true);
  }
}

TEST(Rotors, BladesReachPastTheOtherHub) {
  const Linkage linkage;
  const double reach = linkage.bladeLength * std::cos(radians(linkage.bladeConing));
  EXPECT_GT(reach, 2 * linkage.shaftX + linkage.hubRadius);
}

// Closest approach over a full turn of two geared rotors, blade to blade and blade to the other
// rotor's hub (with its mast or shaft), sampled every 0.05 degrees.
struct RotorGaps {
  double blades = std::numeric_limits<double>::infinity();
  double hub = std::numeric_limits<double>::infinity();
};
template <typename RotorsAt>
RotorGaps rotorGapsOverATurn(RotorsAt rotorsAt, const Segment& leftHub, const Segment& rightHub) {
  RotorGaps gaps;
  for (int step = 0; step < 7200; ++step) {
    const auto [leftRotor, rightRotor] = rotorsAt(radians(step * 0.05));
    const auto left = bladeAxes(leftRotor);
    const auto right = bladeAxes(rightRotor);
    for (const Segment& l : left) {
      for (const Segment& r : right) gaps.blades = std::min(gaps.blades, segmentDistance(l, r));
      gaps.hub = std::min(gaps.hub, segmentDistance(l, rightHub));
    }
    for (const Segment& r : right) gaps.hub = std::min(gaps.hub, segmentDistance(r, leftHub));
  }
  return gaps;
}

TEST(Rotors, NeverTouchEachOtherOrTheOtherHubOverAFullTurn) {
  const Linkage linkage;
  const RotorGaps gaps = rotorGapsOverATurn(
      [&](double angle) {
        const Pose pose = poseAt(angle);
        return std::pair{rotorOf(pose.left), rotorOf(pose.right)};
      },
      {{-linkage.shaftX, linkage.hubBottom, 0}, {-linkage.shaftX, linkage.hubTop, 0}},
      {{linkage.shaftX, linkage.hubBottom, 0}, {linkage.shaftX, linkage.hubTop, 0}});
  // Each blade fits in a capsule of radius half its chord around its centre line, each hub in one
  // of the hub's radius.
  EXPECT_GT(gaps.blades, linkage.bladeChord + 0.05);
  EXPECT_GT(gaps.hub, linkage.hubRadius + linkage.bladeChord / 2 + 0.05);
}

TEST(TitleCard, RotorsStandAtDifferentHeightsAndNeverTouchOverAFullTurn) {
  const TitleMachine machine;
  // The blades reach past the other mast, so they cross the other rotor's circle.
  EXPECT_GT(machine.bladeLength * std::cos(radians(machine.bladeRise)),
            2 * machine.hubX + machine.hubRadius);
  EXPECT_GT(std::abs(machine.leftLevel - machine.rightLevel), 0.05);
  const auto rotorsAt = [&](double angle) {
    return std::pair{machine.leftRotor(angle), machine.rightRotor(angle)};
  };
  const RotorGaps gaps =
      rotorGapsOverATurn(rotorsAt, machine.mastAxis(-machine.hubX), machine.mastAxis(machine.hubX));
  EXPECT_GT(gaps.blades, 2 * machine.bladeHalfChord + 0.05);
  EXPECT_GT(gaps.hub, machine.hubRadius + machine.bladeHalfChord + 0.05);
}

TEST(Pistons, OuterDeadCentreAtSlotZeroAndInnerAtSlotTen) {
  const Linkage linkage;
  double widest = 0;
  double narrowest = std::numeric_limits<double>::infinity();
  double widestAt = -1;
  double narrowestAt = -1;
  for (int step = 0; step < 3600; ++step) {
    const double angle = step * 0.1;
    const double separation = crownSeparation(poseAt(radians(angle)));
    if (separation > widest) {
      widest = separation;
      widestAt = angle;
    }
    if (separation < narrowest) {
      narrowest = separation;
      narrowestAt = angle;
    }
  }
  EXPECT_NEAR(widestAt, 0, kEps);
  EXPECT_NEAR(narrowestAt, 180, kEps);
  EXPECT_NEAR(crownSeparation(poseForSlot(0)), widest, kEps);
  EXPECT_NEAR(crownSeparation(poseForSlot(10)), narrowest, kEps);
  // At inner dead centre the crowns almost touch: a small positive gap.
  EXPECT_GT(narrowest, 0);
  EXPECT_LT(narrowest, 0.1 * linkage.cylinderBore);
  // The stroke is twice the crank radius on each side.
  EXPECT_NEAR(widest - narrowest, 4 * linkage.crankRadius, kEps);
}

TEST(Pistons, CloseThroughSlotsOneToNineAndOpenThroughElevenToNineteen) {
  for (int slot = 0; slot < kSlots; ++slot) {
    const double now = crownSeparation(poseForSlot(slot));
    const double next = crownSeparation(poseForSlot(slot + 1));
    if (slot < kSlots / 2) {
      EXPECT_LT(next, now) << "slot " << slot;
    } else {
      EXPECT_GT(next, now) << "slot " << slot;
    }
  }
  // Slots 5 and 15 stand about half-way.
  const double outer = crownSeparation(poseForSlot(0));
  const double inner = crownSeparation(poseForSlot(10));
  for (int slot : {5, 15}) {
    const double travelled = (outer - crownSeparation(poseForSlot(slot))) / (outer - inner);
    EXPECT_GT(travelled, 0.35) << "slot " << slot;
    EXPECT_LT(travelled, 0.65) << "slot " << slot;
  }
}

TEST(Pistons, MirrorSlotsShowPistonsYokesAndPinsInTheSamePlace) {
  for (int slot = 1; slot < kSlots / 2; ++slot) {
    const Pose a = poseForSlot(slot);
    const Pose b = poseForSlot(kSlots - slot);
    for (const auto& [x, y] : {std::pair{a.left, b.left}, std::pair{a.right, b.right}}) {
      EXPECT_NEAR(x.crownX, y.crownX, kEps) << "slot " << slot;
      expectNear(x.yokePin, y.yokePin, "yoke pin");
      // The crank, and so the rod, stands on the other side of the axis.
      EXPECT_NEAR(x.crankPin.z, -y.crankPin.z, kEps) << "slot " << slot;
      EXPECT_GT(std::abs(x.crankPin.z), 0.1) << "slot " << slot;
    }
  }
}

TEST(Pistons, SlotsFiveAndFifteenDifferOnlyInRodsAndDiscs) {
  const Pose a = poseForSlot(5);
  const Pose b = poseForSlot(15);
  for (const auto& [x, y] : {std::pair{a.left, b.left}, std::pair{a.right, b.right}}) {
    EXPECT_NEAR(x.crownX, y.crownX, kEps);
    expectNear(x.yokePin, y.yokePin, "yoke pin");
    expectSameBlades(bladeAxes(x), bladeAxes(y), true);
    EXPECT_GT(distance(x.crankPin, y.crankPin), 1.0);
    EXPECT_GT(distance(x.discCentre, y.discCentre), 0.5);
  }
}

TEST(Linkage, RodsKeepTheirLengthAndPinsStayOnTheAxis) {
  const Linkage linkage;
  for (int step = 0; step < 360; ++step) {
    const Pose pose = poseAt(radians(step));
    for (const SidePose& side : {pose.left, pose.right}) {
      EXPECT_NEAR(distance(side.yokePin, side.crankPin), linkage.rodLength, kEps);
      EXPECT_NEAR(distance(side.crankPin, side.shaft), linkage.crankRadius, kEps);
      EXPECT_NEAR(side.yokePin.z, 0, kEps);
      // The yoke reaches outward past its shaft.
      EXPECT_GT(std::abs(side.yokePin.x), std::abs(side.shaft.x) + 0.5);
      EXPECT_NEAR(distance(side.discCentre, {side.shaft.x, linkage.discLevel, side.shaft.z}),
                  linkage.discEccentricity, kEps);
    }
  }
}

TEST(Linkage, YokeCrossbarClearsTheCylinderHeadAndTheShaft) {
  const Linkage linkage;
  for (int step = 0; step < 360; ++step) {
    const SidePose side = poseAt(radians(step)).right;
    const double barInner = side.crownX + linkage.yokeBarOffset;
    const double barOuter = barInner + linkage.yokeBarThickness;
    EXPECT_GT(barInner, linkage.cylinderEnd + 0.02) << step << " degrees";
    EXPECT_LT(barOuter, side.shaft.x - linkage.shaftRadius - 0.02) << step << " degrees";
    // The piston never leaves the bore.
    EXPECT_LT(side.crownX + linkage.pistonLength, linkage.cylinderEnd) << step << " degrees";
  }
}

// Closest approach over a whole turn, sampled every 0.05 degrees, between the moving solids of
// one end that belong to different bodies: the crankshaft, the rod and the yoke. The rod turns on
// the crank pin and the yoke pin, so those two pairs alone are left out.
struct ClosestPair {
  double distance = std::numeric_limits<double>::infinity();
  std::string between;
  double atDegrees = 0;
};
ClosestPair closestMovingParts(const Linkage& linkage) {
  ClosestPair closest;
  const auto compare = [&](const std::vector<Upright>& a, const std::vector<Upright>& b,
                           double angle) {
    for (const Upright& p : a) {
      for (const Upright& q : b) {
        const double gap = clearance(p, q);
        if (gap < closest.distance) closest = {gap, std::string(p.name) + " / " + q.name, angle};
      }
    }
  };
  for (int step = 0; step < 7200; ++step) {
    const double angle = step * 0.05;
    const Pose pose = poseAt(radians(angle), linkage);
    for (const SidePose& side : {pose.left, pose.right}) {
      const EndSolids end = endSolids(side, linkage);
      std::vector<Upright> crankshaft = end.crankshaft;
      crankshaft.push_back(end.crankPin);
      std::vector<Upright> yoke = end.yoke;
      yoke.push_back(end.yokePin);
      compare(end.rod, end.crankshaft, angle);
      compare(end.rod, end.yoke, angle);
      compare(crankshaft, yoke, angle);
    }
  }
  return closest;
}

TEST(Clearance, MovingPartsOfEachEndKeepApartOverAWholeTurn) {
  const ClosestPair closest = closestMovingParts(Linkage{});
  EXPECT_GE(closest.distance, 0.04) << closest.between << " at " << closest.atDegrees << " degrees";
}

TEST(Clearance, CatchesPartsThatWouldMeet) {
  // Each of these changes makes two solids pass through each other somewhere in the turn.
  const struct {
    const char* change;
    void (*apply)(Linkage&);
    const char* between;
  } cases[] = {
      {"no gap between the webs and the rod", [](Linkage& k) { k.webGap = -0.01; },
       "rod / lower web"},
      {"a counterweight that swings into the yoke pin", [](Linkage& k) { k.webTail = 0.5; },
       "lower web / yoke pin"},
      {"a yoke crossbar that runs into the shaft", [](Linkage& k) { k.yokeBarThickness = 0.5; },
       "lower shaft / yoke crossbar"},
  };
  for (const auto& c : cases) {
    Linkage linkage;
    c.apply(linkage);
    const ClosestPair closest = closestMovingParts(linkage);
    EXPECT_EQ(closest.distance, 0) << c.change;
    EXPECT_EQ(closest.between, c.between) << c.change;
  }
}

TEST(Geometry, UprightClearance) {
  const struct {
    Upright a;
    Upright b;
    double expected;
  } cases[] = {
      // Side by side at one height: the plan gap less both radii.
      {{"", {0, 0, 0}, {0, 0, 0}, 1, 0, 1}, {"", {3, 0, 0}, {3, 0, 4}, 0.5, 0, 1}, 1.5},
      // One above the other, overlapping in plan: the height gap.
      {{"", {0, 0, 0}, {2, 0, 0}, 0.2, 0, 1}, {"", {1, 0, -1}, {1, 0, 1}, 0.2, 1.3, 2}, 0.3},
      // Apart both ways: the two gaps at right angles.
      {{"", {0, 0, 0}, {0, 0, 0}, 1, 0, 1}, {"", {4, 0, 0}, {4, 0, 0}, 0, 5, 6}, 5},
      // Overlapping.
      {{"", {0, 0, 0}, {0, 0, 0}, 1, 0, 1}, {"", {1, 0, 0}, {1, 0, 0}, 1, 0.5, 2}, 0},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(clearance(c.a, c.b), c.expected, kEps);
    EXPECT_NEAR(clearance(c.b, c.a), c.expected, kEps);
  }
}

TEST(Ports, ShowOnlyWhileThePistonsStandNearTheirOutermostPositions) {
  for (int slot = 0; slot < kSlots; ++slot) {
    const Pose pose = poseForSlot(slot);
    const bool open = slot <= 1 || slot == kSlots - 1;
    for (const SidePose& side : {pose.left, pose.right}) {
      if (open) {
        EXPECT_GT(portOpening(side), 0.5) << "slot " << slot;
      } else {
        EXPECT_EQ(portOpening(side), 0) << "slot " << slot;
      }
    }
  }
  // A piston too short to cover its ports from behind would show them in mid-stroke.
  Linkage shortPistons;
  shortPistons.pistonLength = 0.3;
  EXPECT_EQ(portOpening(poseForSlot(kSlots / 2, shortPistons).right, shortPistons), 1);
  // Between the slots too: nothing shows once the shafts have turned past two steps.
  for (int step = 0; step < 3600; ++step) {
    const double angle = step * 0.1;
    if (angle > 2 * kDegreesPerSlot && angle < 360 - 2 * kDegreesPerSlot) {
      EXPECT_EQ(portOpening(poseAt(radians(angle)).right), 0) << angle << " degrees";
    }
  }
}

TEST(Geometry, SegmentDistance) {
  const struct {
    Segment a;
    Segment b;
    double expected;
  } cases[] = {
      {{{0, 0, 0}, {2, 0, 0}}, {{1, 1, -1}, {1, 1, 1}}, 1},  // skew, crossing over
      {{{0, 0, 0}, {2, 0, 0}}, {{3, 0, 0}, {5, 0, 0}}, 1},   // collinear, end to end
      {{{0, 0, 0}, {2, 0, 0}}, {{0, 2, 0}, {2, 2, 0}}, 2},   // parallel
      {{{0, 0, 0}, {2, 0, 0}}, {{5, 0, 4}, {5, 0, 9}}, 5},   // end of a to end of b
      {{{0, 0, 0}, {2, 0, 0}}, {{1, -1, 0}, {1, 1, 0}}, 0},  // intersecting
      {{{1, 3, 0}, {1, 3, 0}}, {{0, 0, 0}, {2, 0, 0}}, 3},   // a point
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(segmentDistance(c.a, c.b), c.expected, kEps);
    EXPECT_NEAR(segmentDistance(c.b, c.a), c.expected, kEps);
  }
}

TEST(PovInclude, TurnPointsAPartLyingAlongXToItsHeading) {
  // POV-Ray's `rotate y*a` carries <1, 0, 0> to <cos a, 0, -sin a>.
  for (double heading : {0.0, 30.0, 90.0, 200.0, -45.0}) {
    const double a = radians(povTurn(radians(heading)));
    EXPECT_NEAR(std::cos(a), std::cos(radians(heading)), kEps) << heading;
    EXPECT_NEAR(-std::sin(a), std::sin(radians(heading)), kEps) << heading;
  }
}

}  // namespace
}  // namespace karvelion::scene
