#pragma once

// Poses of the engine's moving parts for one shaft angle.
//
// Machine frame (the same axes the renderer uses): x runs along the engine's axis, left end
// negative; y points up; z points toward the back of the machine. Seen from above with the back at
// the top, +x is to the right and +z is up, so a heading measured from +x toward +z turns
// counter-clockwise in that view.
//
// The engine has one cylinder with two opposed pistons. Each piston drives, through a yoke that
// reaches outward past a vertical shaft, an upright pin; a connecting rod runs from that pin back
// inward to the crank on the shaft (a slider-crank whose slider lies outboard of the crank). The
// left shaft turns clockwise and the right one counter-clockwise seen from above, each carrying a
// two-bladed rotor on top and an eccentric disc below the housing.

#include <array>
#include <numbers>

namespace karvelion::scene {

struct Vec3 {
  double x = 0;
  double y = 0;
  double z = 0;
};

// Fixed dimensions of the mechanism, in scene units.
struct Linkage {
  double shaftX = 4.6;          // the shafts stand at x = -shaftX and x = +shaftX
  double crankRadius = 0.65;    // half the stroke
  double rodLength = 1.4;       // yoke pin to crank pin
  double innerCrownGap = 0.08;  // distance between the crowns at inner dead centre
  double rodLevel = 0.3;        // height of the crank pins, rods and yoke pins
  double cylinderBore = 0.84;   // inner diameter of the cylinder
  double cylinderEnd = 2.88;    // outer face of each cylinder head, distance from the middle
  double pistonLength = 1.4;    // crown to the back of the skirt
  double yokeBarOffset = 2.9;   // crown to the inner face of the yoke's crossbar
  double yokeBarThickness = 0.14;
  double shaftRadius = 0.12;
  double portX = 1.25;             // distance of each ring of ports from the cylinder's middle
  double portRadius = 0.08;        // radius of a circular port
  double discEccentricity = 0.45;  // offset of each lower disc's centre from its shaft
  double discLevel = -1.75;        // height of the lower discs
  double hubRadius = 0.3;          // rotor hub, a vertical cylinder on top of each shaft
  double hubBottom = 1.35;
  double hubTop = 1.75;
  double bladeRoot = 0.25;   // blade spans this far out from the shaft axis ...
  double bladeLength = 9.9;  // ... to this far
  double bladeConing = 4.5;  // degrees the blades rise above the horizontal
  double bladeChord = 0.4;
  double bladeLevel = 1.65;  // height at which the blades leave the hub

  // Distance from the yoke pin to the piston crown, fixed so that the crowns stand
  // innerCrownGap apart at inner dead centre.
  [[nodiscard]] double yokeLength() const {
    return shaftX - crankRadius + rodLength - innerCrownGap / 2;
  }
};

// One end of the engine. Left and right ends mirror each other across x = 0.
struct SidePose {
  double shaftAngle = 0;  // radians from outer dead centre, in this shaft's own sense of turning
  Vec3 shaft;             // the shaft's axis at rod level
  Vec3 crankPin;
  Vec3 yokePin;             // the upright pin at the yoke's outer end
  double crownX = 0;        // x of the piston crown
  Vec3 discCentre;          // centre of the eccentric disc below the housing
  double rotorHeading = 0;  // heading of the rotor's first blade, radians (see the frame above)
};

struct Pose {
  SidePose left;
  SidePose right;
};

inline constexpr int kSlots = 20;
inline constexpr double kDegreesPerSlot = 360.0 / kSlots;

// Shaft angle in radians from outer dead centre for a slot; any integer slot wraps into the cycle.
[[nodiscard]] double shaftAngleForSlot(int slot);

[[nodiscard]] Pose poseAt(double shaftAngle, const Linkage& linkage = {});
[[nodiscard]] Pose poseForSlot(int slot, const Linkage& linkage = {});

// Fraction (0 to 1) of a port's diameter that the piston on that side leaves uncovered. The skirt
// counts too: a port outboard of a piston's back would show as well.
[[nodiscard]] double portOpening(const SidePose& side, const Linkage& linkage = {});

struct Segment {
  Vec3 from;
  Vec3 to;
};

// Centre lines of a rotor's two blades, from root to tip.
[[nodiscard]] std::array<Segment, 2> bladeAxes(const SidePose& side, const Linkage& linkage = {});

// Shortest distance between two line segments.
[[nodiscard]] double segmentDistance(const Segment& a, const Segment& b);

constexpr double degrees(double radians) { return radians * 180.0 / std::numbers::pi; }
constexpr double radians(double degrees) { return degrees * std::numbers::pi / 180.0; }

}  // namespace karvelion::scene
