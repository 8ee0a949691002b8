#pragma once

#include <string>

#include "Pose.h"

namespace karvelion::scene {

// Angle for POV-Ray's `rotate y*angle` that turns a part lying along +x to the given heading.
// POV-Ray's rotation about y carries +x toward -z, that is clockwise seen from above.
[[nodiscard]] constexpr double povTurn(double heading) { return -degrees(heading); }

// A POV-Ray include file declaring the linkage's dimensions and the pose of every moving part for
// one slot of the cycle. The scene reads all placement from it and computes none itself.
[[nodiscard]] std::string povDeclarations(int slot, const Linkage& linkage = {});

// A POV-Ray include file declaring the title card machine's rotors: their dimensions and the pose
// that the still shows.
[[nodiscard]] std::string povTitleDeclarations(const TitleMachine& machine = {});

}  // namespace karvelion::scene
