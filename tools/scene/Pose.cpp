#include "Pose.h"

#include <algorithm>
#include <cmath>

namespace karvelion::scene {
namespace {

constexpr double kPi = std::numbers::pi;

Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 operator*(double k, Vec3 a) { return {k * a.x, k * a.y, k * a.z}; }
double dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

Vec3 mirrored(Vec3 v) { return {-v.x, v.y, v.z}; }
Vec3 plan(Vec3 v) { return {v.x, 0, v.z}; }

// Rotor headings for a shaft angle. The left rotor turns clockwise seen from above and lies along
// the axis at outer dead centre. The right one turns the other way a quarter turn apart from the
// left's mirror image: mirrored blades would meet head-on over the middle of the machine, a quarter
// turn apart they never do.
double leftRotorHeading(double angle) { return -angle; }
double rightRotorHeading(double angle) { return kPi / 2 + angle; }

// The right end: its shaft turns counter-clockwise seen from above, so its crank's heading is the
// shaft angle itself (pointing outward, +x, at outer dead centre).
SidePose rightSide(double angle, const Linkage& k) {
  SidePose side;
  side.shaftAngle = angle;
  side.shaft = {k.shaftX, k.rodLevel, 0};
  const double c = std::cos(angle);
  const double s = std::sin(angle);
  side.crankPin = {k.shaftX + k.crankRadius * c, k.rodLevel, k.crankRadius * s};
  // The yoke pin slides along the axis outboard of the crank; the rod's plan projection closes the
  // triangle between the two pins.
  const double along = std::sqrt(k.rodLength * k.rodLength - side.crankPin.z * side.crankPin.z);
  side.yokePin = {side.crankPin.x + along, k.rodLevel, 0};
  side.crownX = side.yokePin.x - k.yokeLength();
  // The disc's heavy side sits opposite the crank pin.
  side.discCentre = {k.shaftX - k.discEccentricity * c, k.discLevel, -k.discEccentricity * s};
  side.rotorHeading = rightRotorHeading(angle);
  return side;
}

}  // namespace

double shaftAngleForSlot(int slot) {
  const int wrapped = ((slot % kSlots) + kSlots) % kSlots;
  return radians(kDegreesPerSlot * wrapped);
}

Pose poseAt(double shaftAngle, const Linkage& linkage) {
  const SidePose right = rightSide(shaftAngle, linkage);
  SidePose left = right;
  left.shaft = mirrored(right.shaft);
  left.crankPin = mirrored(right.crankPin);
  left.yokePin = mirrored(right.yokePin);
  left.crownX = -right.crownX;
  left.discCentre = mirrored(right.discCentre);
  left.rotorHeading = leftRotorHeading(shaftAngle);
  return {left, right};
}

Pose poseForSlot(int slot, const Linkage& linkage) {
  return poseAt(shaftAngleForSlot(slot), linkage);
}

double portOpening(const SidePose& side, const Linkage& linkage) {
  const double innerEdge = linkage.portX - linkage.portRadius;
  const double outerEdge = linkage.portX + linkage.portRadius;
  const double crown = std::abs(side.crownX);
  const double covered =
      std::max(0.0, std::min(outerEdge, crown + linkage.pistonLength) - std::max(innerEdge, crown));
  return 1.0 - covered / (outerEdge - innerEdge);
}

Rotor rotorOf(const SidePose& side, const Linkage& linkage) {
  return {{side.shaft.x, linkage.bladeLevel, side.shaft.z},
          side.rotorHeading,
          linkage.bladeRoot,
          linkage.bladeLength,
          radians(linkage.bladeConing)};
}

std::array<Segment, 2> bladeAxes(const Rotor& rotor) {
  std::array<Segment, 2> blades;
  for (int i = 0; i < 2; ++i) {
    const double heading = rotor.heading + i * kPi;
    const Vec3 direction{std::cos(heading) * std::cos(rotor.coning), std::sin(rotor.coning),
                         std::sin(heading) * std::cos(rotor.coning)};
    blades[i] = {rotor.hub + rotor.root * direction, rotor.hub + rotor.length * direction};
  }
  return blades;
}

std::array<Segment, 2> bladeAxes(const SidePose& side, const Linkage& linkage) {
  return bladeAxes(rotorOf(side, linkage));
}

double segmentDistance(const Segment& a, const Segment& b) {
  // Closest points of two segments: minimise over the parameters s and t of a.from + s * da and
  // b.from + t * db, each clamped to [0, 1].
  const Vec3 da = a.to - a.from;
  const Vec3 db = b.to - b.from;
  const Vec3 r = a.from - b.from;
  const double aa = dot(da, da);
  const double bb = dot(db, db);
  const double ab = dot(da, db);
  const double ar = dot(da, r);
  const double br = dot(db, r);
  constexpr double kTiny = 1e-12;

  double s = 0;
  double t = 0;
  if (aa <= kTiny && bb <= kTiny) {
    // Both are points.
  } else if (aa <= kTiny) {
    t = std::clamp(br / bb, 0.0, 1.0);
  } else if (bb <= kTiny) {
    s = std::clamp(-ar / aa, 0.0, 1.0);
  } else {
    const double denominator = aa * bb - ab * ab;
    s = denominator > kTiny ? std::clamp((ab * br - ar * bb) / denominator, 0.0, 1.0) : 0.0;
    t = (ab * s + br) / bb;
    if (t < 0) {
      t = 0;
      s = std::clamp(-ar / aa, 0.0, 1.0);
    } else if (t > 1) {
      t = 1;
      s = std::clamp((ab - ar) / aa, 0.0, 1.0);
    }
  }
  const Vec3 gap = (a.from + s * da) - (b.from + t * db);
  return std::sqrt(dot(gap, gap));
}

namespace {

// A rotor of the title card's machine: its blades leave the mast at x, `level` high.
Rotor titleRotor(const TitleMachine& machine, double x, double level, double heading) {
  return {
      {x, level, 0}, heading, machine.bladeRoot, machine.bladeLength, radians(machine.bladeRise)};
}

}  // namespace

Rotor TitleMachine::leftRotor(double shaftAngle) const {
  return titleRotor(*this, -hubX, leftLevel, leftRotorHeading(shaftAngle));
}

Rotor TitleMachine::rightRotor(double shaftAngle) const {
  return titleRotor(*this, hubX, rightLevel, rightRotorHeading(shaftAngle));
}

Segment TitleMachine::mastAxis(double x) const {
  const double level = x < 0 ? leftLevel : rightLevel;
  return {{x, mastBottom, 0}, {x, level + hubAbove + domeHeight, 0}};
}

double clearance(const Upright& a, const Upright& b) {
  // Both are a plan shape swept over a height range, so the gap splits into a plan part and a
  // height part at right angles to each other.
  const double across =
      std::max(0.0, segmentDistance({plan(a.from), plan(a.to)}, {plan(b.from), plan(b.to)}) -
                        a.radius - b.radius);
  const double up = std::max({0.0, a.bottom - b.top, b.bottom - a.top});
  return std::hypot(across, up);
}

EndSolids endSolids(const SidePose& side, const Linkage& k) {
  // Built for either end: `out` points from the middle of the machine toward this end.
  const double out = side.shaft.x < 0 ? -1 : 1;
  const Vec3 shaft = plan(side.shaft);
  const Vec3 pin = plan(side.crankPin);
  const Vec3 yokePin = plan(side.yokePin);
  const Vec3 tail = shaft - (k.webTail / k.crankRadius) * (pin - shaft);
  const double webRadius = std::max(k.webPinRadius, k.webTailRadius);

  EndSolids solids;
  solids.crankshaft = {
      {"lower shaft", shaft, shaft, k.shaftRadius, k.shaftBottom(), k.lowerWebTop()},
      {"lower web", tail, pin, webRadius, k.lowerWebBottom(), k.lowerWebTop()},
      {"upper web", tail, pin, webRadius, k.upperWebBottom(), k.upperWebTop()},
      {"upper shaft", shaft, shaft, k.shaftRadius, k.upperWebBottom(), k.hubBottom},
      {"hub", shaft, shaft, k.hubRadius, k.hubBottom, k.hubTop},
      {"eccentric disc", plan(side.discCentre), plan(side.discCentre), k.discRadius,
       k.discLevel - k.discHalfThickness, k.discLevel + k.discHalfThickness},
  };
  solids.crankPin = {"crank pin", pin, pin, k.crankPinRadius, k.lowerWebBottom(), k.upperWebTop()};
  solids.rod = {{"rod", yokePin, pin, k.rodEyeRadius, k.rodLevel - k.rodEyeHalfHeight,
                 k.rodLevel + k.rodEyeHalfHeight}};

  // The yoke's bars as seen from above, each as the segment along its length with half its width.
  const double barInner = side.crownX + out * k.yokeBarOffset;
  const double barMiddle = barInner + out * k.yokeBarThickness / 2;
  const double frameOuter = yokePin.x + out * k.yokeOuterBarHalfWidth;
  const double sideBarZ = k.yokeHalfWidth - k.yokeSideBarWidth / 2;
  const double low = -k.yokeHalfHeight;
  const double high = k.yokeHalfHeight;
  solids.yoke = {
      {"yoke stem",
       {side.crownX + out * k.pistonLength, 0, 0},
       {barInner, 0, 0},
       k.yokeStemRadius,
       -k.yokeStemRadius,
       k.yokeStemRadius},
      {"yoke crossbar",
       {barMiddle, 0, -k.yokeHalfWidth},
       {barMiddle, 0, k.yokeHalfWidth},
       k.yokeBarThickness / 2,
       low,
       high},
      {"yoke front bar",
       {barInner, 0, -sideBarZ},
       {frameOuter, 0, -sideBarZ},
       k.yokeSideBarWidth / 2,
       low,
       high},
      {"yoke back bar",
       {barInner, 0, sideBarZ},
       {frameOuter, 0, sideBarZ},
       k.yokeSideBarWidth / 2,
       low,
       high},
      {"yoke outer bar",
       {yokePin.x, 0, -k.yokeHalfWidth},
       {yokePin.x, 0, k.yokeHalfWidth},
       k.yokeOuterBarHalfWidth,
       low,
       high},
  };
  solids.yokePin = {"yoke pin",      yokePin, yokePin,
                    k.yokePinRadius, low,     k.rodLevel + k.yokePinReach + k.yokePinRadius};
  return solids;
}

}  // namespace karvelion::scene
