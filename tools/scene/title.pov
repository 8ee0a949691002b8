// The title card's picture: the whole machine, closed and small, seen from the front in the top
// third of the frame over the evening landscape (landscape-title.png on the library path). The
// text is laid over it afterwards.
//
// The rotors' dimensions, heights and pose come from the include file that
// `karvelion-scene-pose title` writes; render with +HI<that file>.
#version 3.7;

#ifndef (LeftRotorTurn)
  #error "No rotors: render with +HI<include written by karvelion-scene-pose title>"
#end

global_settings { assumed_gamma 1.0 max_trace_level 8 }

#include "backdrop.inc"
Camera(<0, 0.5, -30>, <0, 0.5, 0>, 34, 0)
Backdrop("landscape-title.png")

light_source { <-25, 30, -40> color rgb 1.1 }
light_source { <30, 10, -30> color rgb 0.35 shadowless }
light_source { <0, 20, 30> color rgb 0.3 shadowless }

#declare Copper = texture {
  pigment { rgb <0.66, 0.27, 0.10> }
  finish { diffuse 0.6 ambient 0.1 specular 0.9 roughness 0.006 metallic 0.8 reflection { 0.15 metallic } }
}
#declare CapColour = texture {
  pigment { rgb <0.70, 0.82, 0.20> }
  finish { diffuse 0.75 ambient 0.15 specular 0.4 roughness 0.02 }
}
#declare RingRed = texture {
  pigment { rgb <0.80, 0.07, 0.05> }
  finish { diffuse 0.75 ambient 0.12 specular 0.4 roughness 0.02 }
}
#declare RingBrown = texture {
  pigment { rgb <0.38, 0.20, 0.09> }
  finish { diffuse 0.75 ambient 0.12 specular 0.3 roughness 0.02 }
}
#declare White = texture {
  pigment { rgb 0.96 }
  finish { diffuse 0.75 ambient 0.15 specular 0.5 roughness 0.015 }
}
#declare Blade = texture {
  pigment { rgb <0.90, 0.93, 0.95> }
  finish { diffuse 0.75 ambient 0.2 specular 0.5 roughness 0.02 }
}

// The body lies along x; caps flare out at both ends, two rings sit around its middle.
#declare BodyHalf = 1.75;
#declare CapLength = 0.5;
#declare Body = union {
  cylinder { <-BodyHalf, 0, 0>, <BodyHalf, 0, 0>, 0.42 texture { Copper } }
  // Flared caps at both ends.
  #for (Side, -1, 1, 2)
    lathe {
      cubic_spline 6,
      <0.40, -0.2>, <0.42, 0>, <0.45, 0.22>, <0.53, 0.4>, <0.62, CapLength>, <0.7, 0.6>
      rotate z * -90
      scale <Side, 1, 1>
      translate x * Side * BodyHalf
      texture { CapColour }
    }
    disc { x * Side * (BodyHalf + CapLength), x * Side, 0.62 texture { CapColour } }
  #end
  cylinder { <-0.34, 0, 0>, <-0.1, 0, 0>, 0.47 texture { RingRed } }
  cylinder { <0.1, 0, 0>, <0.34, 0, 0>, 0.47 texture { RingBrown } }
}

// A rotor on its mast, built at the body's axis: white mast and hub, and two long thin blades
// leaving the hub at Level and rising toward their tips.
#macro Rotor(Level, Turn)
  union {
    cylinder { <0, MastBottom, 0>, <0, Level, 0>, MastRadius texture { White } }
    cylinder { <0, Level - HubBelow, 0>, <0, Level + HubAbove, 0>, HubRadius texture { White } }
    sphere {
      0, 1
      scale <HubRadius, DomeHeight, HubRadius>
      translate y * (Level + HubAbove)
      texture { White }
    }
    #for (B, 0, 1)
      box {
        <BladeRoot, -BladeHalfThickness, -BladeHalfChord>,
        <BladeLength, BladeHalfThickness, BladeHalfChord>
        rotate z * BladeRise
        rotate y * 180 * B
        translate y * Level
        texture { Blade }
        no_shadow
      }
    #end
    rotate y * Turn
  }
#end

union {
  object { Body }
  object { Rotor(LeftLevel, LeftRotorTurn) translate x * -HubX }
  object { Rotor(RightLevel, RightRotorTurn) translate x * HubX }
  rotate y * -10
  rotate x * -10
  translate <0, 3.2, 0>
}
