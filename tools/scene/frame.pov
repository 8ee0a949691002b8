// One frame of the engine's cycle: a cut-away of the engine seen from above and in front, over
// the landscape.
//
// The pose of every moving part comes from the include file that karvelion-scene-pose writes for
// the slot; render with +HI<that file>. The landscape is read from landscape-frames.png on the
// library path.
#version 3.7;

#include "machine.inc"

#ifndef (ShaftAngle)
  #error "No pose: render with +HI<pose include written by karvelion-scene-pose>"
#end

global_settings {
  assumed_gamma 1.0
  max_trace_level 12
}

// Camera above and in front of the machine. The machine is turned so that its right end lies
// farther back and the camera is turned a little about its line of sight: together they make the
// machine's axis rise to the right in the picture.
#declare CameraLocation = <1.5, 15.5, -22.5>;
#declare CameraTarget = <0.05, -0.1, 0.3>;
#declare CameraAngle = 38.5;  // horizontal field of view, degrees
#declare CameraRoll = -6;
#declare MachineYaw = -10;

#include "backdrop.inc"
Camera(CameraLocation, CameraTarget, CameraAngle, CameraRoll)
Backdrop("landscape-frames.png")

// Key light from above left in front, a soft fill from the right, a faint rim light from behind.
light_source {
  <-30, 45, -35>
  color rgb 1.05
  area_light x * 4, z * 4, 2, 2
  adaptive 1
  jitter
  orient
  circular
}
light_source { <35, 20, -25> color rgb 0.35 shadowless }
light_source { <10, 30, 40> color rgb 0.25 shadowless }

object {
  CutAwayEngine
  rotate y * MachineYaw
}
