// The design of the window: its caption, the geometry of the window and of its picture surface
// in pixels, and the surface's own scale, in which pointer positions are reported.
#pragma once

namespace karvelion::platform {

// The caption, spaces included: they set its three pieces apart along the title bar.
inline constexpr char kCaption[] =
    "                     KARVELION  /  Portable-Ovrin"
    "                                                                                     "
    "Use: SpaceBar . / , + *  mouse             ESC to Quit";

// The window's client area: fixed.
inline constexpr int kClientWidth = 1018;
inline constexpr int kClientHeight = 602;

// The surface: docked to the top, as wide as the client area and taller than it, so its lower
// part lies below the window's lower edge. A sunken border surrounds its inner area.
inline constexpr int kSurfaceWidth = 1018;
inline constexpr int kSurfaceHeight = 768;
inline constexpr int kSurfaceBorder = 2;
inline constexpr int kInnerWidth = kSurfaceWidth - 2 * kSurfaceBorder;    // 1014
inline constexpr int kInnerHeight = kSurfaceHeight - 2 * kSurfaceBorder;  // 764

// The scale over the inner area: 0, 0 at its top-left corner, these spans at its far edges.
inline constexpr float kScaleWidth = 14.882816f;
inline constexpr float kScaleHeight = 29.84375f;

struct ScalePoint {
  float x;
  float y;
};

// The position of inner column `column` and inner row `row` in the surface's scale. Columns and
// rows outside the inner area (reported while a button is held) follow the same rule.
constexpr ScalePoint ToSurfaceScale(int column, int row) {
  return {static_cast<float>(column * static_cast<double>(kScaleWidth) / kInnerWidth),
          static_cast<float>(row * static_cast<double>(kScaleHeight) / kInnerHeight)};
}

}  // namespace karvelion::platform
