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
// inward to the crank on the shaft (a slider-crank whose slider lies outboard of the crank). Near
// inner dead centre the rod sweeps across the shaft's axis, so the shaft is a crankshaft with one
// throw: it stops below the rod and goes on above it, joined by two webs and the crank pin between
// them, and the rod turns in the gap between the webs. The left shaft turns clockwise and the right
// one counter-clockwise seen from above, each carrying a two-bladed rotor on top and an eccentric
// disc below the housing.

#include <array>
#include <numbers>
#include <vector>

namespace karvelion::scene {

struct Vec3 {
  double x = 0;
  double y = 0;
  double z = 0;
};

// Fixed dimensions of the mechanism, in scene units. Heights are y values in the machine frame.
struct Linkage {
  double shaftX = 4.6;          // the shafts stand at x = -shaftX and x = +shaftX
  double crankRadius = 0.65;    // half the stroke
  double rodLength = 1.4;       // yoke pin to crank pin
  double innerCrownGap = 0.08;  // distance between the crowns at inner dead centre
  double rodLevel = 0.38;       // height of the rods' centre lines
  double rodRadius = 0.055;     // the rod's shank
  double rodEyeRadius = 0.14;   // the eyes at both ends of a rod, its widest part
  double rodEyeHalfHeight = 0.06;
  double crankPinRadius = 0.06;
  double webGap = 0.05;         // between each crank web and the rod's eyes
  double webThickness = 0.1;    // of each of the two crank webs
  double webPinRadius = 0.16;   // the web's rounded end around the crank pin; its half width too
  double webTail = 0.2;         // the web runs on this far past the shaft, away from the pin, ...
  double webTailRadius = 0.24;  // ... and ends in a rounded counterweight of this radius
  double cylinderBore = 0.84;   // inner diameter of the cylinder
  double cylinderEnd = 2.88;    // outer face of each cylinder head, distance from the middle
  double pistonLength = 1.4;    // crown to the back of the skirt
  double yokeBarOffset = 2.9;   // crown to the inner face of the yoke's crossbar
  double yokeBarThickness = 0.14;
  double yokeStemRadius = 0.1;     // the stem from the piston out through the cylinder head
  double yokeHalfWidth = 0.96;     // the yoke's frame spans z = -yokeHalfWidth .. +yokeHalfWidth
  double yokeSideBarWidth = 0.12;  // the frame's two bars along the axis
  double yokeOuterBarHalfWidth =
      0.13;                      // the outer bar, which carries the pin, spans the pin's x +-
  double yokeHalfHeight = 0.08;  // the yoke lies between y = -yokeHalfHeight and +yokeHalfHeight
  double yokePinRadius = 0.075;
  double yokePinReach = 0.12;  // the pin stands this far above rodLevel, then a round cap
  double shaftRadius = 0.12;
  double portX = 1.25;             // distance of each ring of ports from the cylinder's middle
  double portRadius = 0.08;        // radius of a circular port
  double discEccentricity = 0.45;  // offset of each lower disc's centre from its shaft
  double discLevel = -1.75;        // height of the lower discs
  double discRadius = 1.2;
  double discHalfThickness = 0.07;
  double hubRadius = 0.3;  // rotor hub, a vertical cylinder on top of each shaft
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
  // The two crank webs, below and above the rod.
  [[nodiscard]] double lowerWebTop() const { return rodLevel - rodEyeHalfHeight - webGap; }
  [[nodiscard]] double lowerWebBottom() const { return lowerWebTop() - webThickness; }
  [[nodiscard]] double upperWebBottom() const { return rodLevel + rodEyeHalfHeight + webGap; }
  [[nodiscard]] double upperWebTop() const { return upperWebBottom() + webThickness; }
  [[nodiscard]] double shaftBottom() const { return discLevel - 0.2; }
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

// A two-bladed rotor: hub centre where the blades leave it, heading of the first blade (radians,
// see the frame above; the second blade points the opposite way), and the blades' span from the
// shaft axis and rise above the horizontal (radians).
struct Rotor {
  Vec3 hub;
  double heading = 0;
  double root = 0;
  double length = 0;
  double coning = 0;
};

// The rotor that one end of the engine carries.
[[nodiscard]] Rotor rotorOf(const SidePose& side, const Linkage& linkage = {});

// Centre lines of a rotor's two blades, from root to tip.
[[nodiscard]] std::array<Segment, 2> bladeAxes(const Rotor& rotor);
[[nodiscard]] std::array<Segment, 2> bladeAxes(const SidePose& side, const Linkage& linkage = {});

// Shortest distance between two line segments.
[[nodiscard]] double segmentDistance(const Segment& a, const Segment& b);

// The closed machine on the title card: a body along x with two rotors on masts, standing at
// different heights. Their blades reach past the other mast, so no choice of heights keeps them
// clear at every pair of headings (the lower rotor's blades must pass over the higher mast); like
// the engine's, the rotors are geared to each other, with the same headings for a shaft angle, and
// that keeps them apart. Heights are measured from the body's axis.
struct TitleMachine {
  double hubX = 0.9;        // masts at x = -hubX and x = +hubX
  double leftLevel = 0.82;  // height at which the left rotor's blades leave its hub
  double rightLevel = 0.7;  // the same for the right rotor
  double mastBottom = 0.3;  // the masts rise from inside the body
  double mastRadius = 0.07;
  double hubRadius = 0.18;
  double hubBelow = 0.15;  // the hub reaches this far below its blade level ...
  double hubAbove = 0.08;  // ... and this far above it, then a flattened dome
  double domeHeight = 0.108;
  double bladeRoot = 0.15;   // blade spans this far out from the mast's axis ...
  double bladeLength = 5.2;  // ... to this far
  double bladeRise = 20;     // degrees the blades rise above the horizontal
  double bladeHalfChord = 0.07;
  double bladeHalfThickness = 0.02;
  double stillAngle = 55;  // shaft angle, in degrees, that the title card shows

  [[nodiscard]] Rotor leftRotor(double shaftAngle) const;
  [[nodiscard]] Rotor rightRotor(double shaftAngle) const;
  // Axis of a mast with its hub and dome, bottom to top; x < 0 gives the left one.
  [[nodiscard]] Segment mastAxis(double x) const;
};

// A solid standing upright: every point within `radius` of the segment from `from` to `to` in
// plan (the x, z plane; a disc when the two coincide), between the heights `bottom` and `top`.
// Shafts, pins, crank webs, rods, the yoke's bars and the discs each fit inside one, so the
// distance between two of them is never more than that between the parts themselves.
struct Upright {
  const char* name = "";
  Vec3 from;  // y is not used
  Vec3 to;
  double radius = 0;
  double bottom = 0;
  double top = 0;
};

// Distance between the surfaces of two uprights; 0 where they overlap.
[[nodiscard]] double clearance(const Upright& a, const Upright& b);

// The moving solids of one end of the engine, grouped by the body they belong to. The crank pin
// and the yoke pin are kept apart from their bodies because the rod turns on them.
struct EndSolids {
  std::vector<Upright> crankshaft;  // shafts, webs, hub and the eccentric disc
  Upright crankPin;
  std::vector<Upright> rod;
  std::vector<Upright> yoke;  // the yoke's stem and frame
  Upright yokePin;
};

[[nodiscard]] EndSolids endSolids(const SidePose& side, const Linkage& linkage = {});

constexpr double degrees(double radians) { return radians * 180.0 / std::numbers::pi; }
constexpr double radians(double degrees) { return degrees * std::numbers::pi / 180.0; }

}  // namespace karvelion::scene
