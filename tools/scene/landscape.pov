// The landscape behind every picture: sky with clouds over a distant mountain ridge, seen by a
// level camera. Rendered once per run; the machine scenes show it on a screen behind the machine.
//
// Declare TitleCard=1 for the title card's darker, bluer evening version, with a higher ridge and
// a small town at its foot on the left.
#version 3.7;

#include "functions.inc"

#ifndef (TitleCard) #declare TitleCard = 0; #end

global_settings { assumed_gamma 1.0 max_trace_level 5 }

// The horizon lies just under the bottom edge; the ridge rises above it.
camera {
  perspective
  location <0, 10, 0>
  right x * image_width / image_height
  up y
  direction z * 1.6
  rotate x * -16.5
}

#if (TitleCard)
  #declare SkyLow = rgb <0.10, 0.22, 0.52>;
  #declare SkyHigh = rgb <0.02, 0.06, 0.26>;
  #declare CloudLight = rgb <0.78, 0.82, 0.92>;
  #declare CloudShade = rgb <0.32, 0.38, 0.55>;
  #declare CloudCover = 0.42;  // lower means more of the sky under cloud
  #declare CloudOctaves = 3;
  #declare WispClarity = 1;  // transmittance of the densest wisps
  #declare RidgeColour = rgb <0.035, 0.065, 0.20>;
  #declare RidgeHeight = 0.64;
  #declare HazeColour = rgb <0.09, 0.15, 0.36>;
  // The text stands over the sky below the machine: there the clouds thin out and darken, so
  // that white type reads over all of it. Heights are the sine of the elevation above the
  // horizon: 0.43 is about 150 pixels from the top of the picture, 0.37 about 215.
  #declare CalmAbove = 0.37;
  #declare FullAbove = 0.43;
  #declare CalmCloudLight = rgb <0.30, 0.38, 0.62>;
  #declare CalmCloudShade = rgb <0.14, 0.23, 0.48>;
  #declare CalmCloudCover = 0.58;
#else
  #declare SkyLow = rgb <0.80, 0.84, 0.88>;
  #declare SkyHigh = rgb <0.50, 0.61, 0.75>;
  #declare CloudLight = rgb <0.97, 0.97, 0.98>;
  #declare CloudShade = rgb <0.72, 0.76, 0.82>;
  #declare CloudCover = 0.40;
  #declare CloudOctaves = 7;
  #declare WispClarity = 0.35;
  #declare RidgeColour = rgb <0.50, 0.56, 0.66>;
  #declare RidgeHeight = 0.58;
  #declare HazeColour = rgb <0.74, 0.79, 0.85>;
#end

// Broad soft banks of cloud: clear sky where the pattern is below Cover, shaded and then lit
// cloud above it.
#macro CloudBanks(Cover, Light, Shade)
  pigment {
    bozo
    turbulence 0.65
    octaves CloudOctaves
    omega 0.55
    lambda 2.2
    color_map {
      [0.00 rgbt <1, 1, 1, 1>]
      [Cover rgbt <1, 1, 1, 1>]
      [Cover + 0.12 rgbt <Shade.red, Shade.green, Shade.blue, 0.35>]
      [Cover + 0.30 rgbt <Light.red, Light.green, Light.blue, 0.05>]
      [1.00 rgbt <Light.red, Light.green, Light.blue, 0.0>]
    }
    scale <0.45, 0.12, 0.45>
  }
#end

#declare Banks = CloudBanks(CloudCover, CloudLight, CloudShade)
#if (TitleCard)
  #declare CalmBanks = CloudBanks(CalmCloudCover, CalmCloudLight, CalmCloudShade)
  #declare Banks = pigment {
    gradient y
    pigment_map { [CalmAbove CalmBanks] [FullAbove Banks] }
  }
#end

sky_sphere {
  pigment {
    gradient y
    color_map { [0.0 SkyLow] [0.45 SkyHigh] [1.0 SkyHigh] }
  }
  // Two layers of cloud: the banks and finer wisps.
  pigment { Banks }
  pigment {
    wrinkles
    turbulence 0.9
    color_map {
      [0.00 rgbt <1, 1, 1, 1>]
      [0.55 rgbt <1, 1, 1, 1>]
      [1.00 rgbt <CloudLight.red, CloudLight.green, CloudLight.blue, WispClarity>]
    }
    scale <0.18, 0.03, 0.18>
  }
}

light_source { <-3000, 4000, -2000> color rgb 1.2 }

// The ridge: a few octaves of ridged multifractal noise, broad enough to read as mountains some
// way off, under an envelope that keeps the crest line varied. Its relief shows through the sun's
// light on its slopes alone, with no fine surface texture.
#declare Ridge = height_field {
  function 1600, 400 {
    0.32 * (0.3 + 0.7 * f_ridged_mf(x * 6, 0, y * 2.5, 0.8, 2.2, 4, 0.9, 1.6, 1))
    * (1 - pow(2 * y - 1, 4)) * (0.65 + 0.35 * f_noise3d(x * 3, 0, 0))
  }
  smooth
  translate <-0.5, 0, -0.5>
  scale <5200, RidgeHeight * 1000, 900>
  translate <0, -40, 2900>
}

object {
  Ridge
  texture {
    // Haze lies thickest low down, so the foot of the ridge fades toward the sky's colour.
    pigment {
      gradient y
      color_map { [0 HazeColour] [0.45 RidgeColour] [1 RidgeColour] }
      scale RidgeHeight * 330
      translate -40 * y
    }
    finish { diffuse 0.8 ambient 0.1 }
  }
}

#if (TitleCard)
  // A small town at the foot of the ridge, on the left: houses with pitched roofs and a few lit
  // windows, and a church tower.
  #declare House = union {
    box { <-0.5, 0, -0.5>, <0.5, 1, 0.5> }
    prism { linear_spline 0, 1, 4, <-0.6, 0>, <0.6, 0>, <0, 0.6>, <-0.6, 0>
            rotate -x * 90 translate <0, 1, -0.5> }
  }
  #declare R = seed(7);
  union {
    #for (i, 0, 24)
      #declare X = -760 + i * 16 + 5 * rand(R);
      #declare W = 12 + 6 * rand(R);
      #declare H = 20 + 22 * rand(R);
      object {
        House
        scale <W, H, 14>
        texture {
          pigment { rgb <0.17, 0.21, 0.37> * (0.75 + 0.5 * rand(R)) }
          finish { diffuse 0.55 ambient 0.25 }
        }
        translate <X, 0, 2300 + 40 * rand(R)>
      }
      #if (rand(R) > 0.4)
        box {
          <-2.2, 0, -1>, <2.2, 4, 1>
          translate <X, 6 + 8 * rand(R), 2285>
          pigment { rgb <1.0, 0.82, 0.45> } finish { emission 1 diffuse 0 }
        }
      #end
    #end
    // Church tower with a spire.
    union {
      box { <-5, 0, -5>, <5, 70, 5> }
      cone { <0, 70, 0>, 7, <0, 100, 0>, 0 }
      pigment { rgb <0.22, 0.26, 0.42> }
      finish { diffuse 0.55 ambient 0.25 }
      translate <-590, 0, 2290>
    }
    translate y * -20
  }
#end
