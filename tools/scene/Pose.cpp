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
  // The rotors are phased a quarter turn apart from mirror images of each other: mirrored blades
  // would meet head-on over the middle of the machine, a quarter turn apart they never do.
  side.rotorHeading = kPi / 2 + angle;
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
  // Clockwise seen from above, lying along the axis at outer dead centre.
  left.rotorHeading = -shaftAngle;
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

std::array<Segment, 2> bladeAxes(const SidePose& side, const Linkage& linkage) {
  const Vec3 hub{side.shaft.x, linkage.bladeLevel, side.shaft.z};
  const double coning = radians(linkage.bladeConing);
  std::array<Segment, 2> blades;
  for (int i = 0; i < 2; ++i) {
    const double heading = side.rotorHeading + i * kPi;
    const Vec3 direction{std::cos(heading) * std::cos(coning), std::sin(coning),
                         std::sin(heading) * std::cos(coning)};
    blades[i] = {hub + linkage.bladeRoot * direction, hub + linkage.bladeLength * direction};
  }
  return blades;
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

}  // namespace karvelion::scene
