#!/usr/bin/env bash
# Renders the player's 21 built-in pictures with POV-Ray and encodes them:
# Image1.jpg .. Image20.jpg are slots 0 .. 19 of the engine's cycle, Image21.jpg the title card.
#
#   tools/scene/render.sh [OUTPUT_DIR]       (default: assets/frames of this repository)
#
# Installs what it needs and is missing (Debian packages: povray, povray-includes, imagemagick,
# fonts-dejavu-core, cmake, make, g++, libjpeg62-turbo-dev), asking for root through sudo only then.
# Environment:
#   BUILD_DIR  where the pose tool and the encoder are built (default: build-scene in the repository)
#   WORK_DIR   where the intermediate renderings go; kept if given (default: a temporary folder)
#   JOBS       parallel renders (default: the number of processors)
#   ANTIALIAS  POV-Ray's antialiasing threshold (default 0.1; raise it for quick drafts)
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(cd "$here/../.." && pwd)
out=$(mkdir -p "${1:-$repo/assets/frames}" && cd "${1:-$repo/assets/frames}" && pwd)
build=${BUILD_DIR:-$repo/build-scene}
jobs=${JOBS:-$(nproc)}
antialias=${ANTIALIAS:-0.1}
serif=/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf
serif_bold=/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf
width=1024
height=600
slots=20

# POV-Ray's standard include files (functions.inc) come in a package of their own.
source "$repo/tools/common.sh"
install_missing povray povray-includes imagemagick fonts-dejavu-core cmake make g++ \
  libjpeg62-turbo-dev

if [[ -n ${WORK_DIR:-} ]]; then
  work=$(mkdir -p "$WORK_DIR" && cd "$WORK_DIR" && pwd)
else
  work=$(mktemp -d "${TMPDIR:-/tmp}/karvelion-render.XXXXXX")
  trap 'rm -rf "$work"' EXIT
fi
started=$SECONDS

# 1. The pose tool and the encoder. The small project in standalone/ builds just these, so the
# pictures can be made before the player (which embeds them) can be configured.
echo "Building the pose tool and the encoder in $build"
cmake -S "$here/standalone" -B "$build" -DBUILD_TESTING=OFF >"$work/cmake.log" 2>&1 ||
  { cat "$work/cmake.log" >&2; exit 1; }
cmake --build "$build" -j "$jobs" --target karvelion-scene-pose karvelion-encode \
  >>"$work/cmake.log" 2>&1 || { cat "$work/cmake.log" >&2; exit 1; }
pose_tool=$build/scene/karvelion-scene-pose
encoder=$build/jfif/karvelion-encode

for ((slot = 0; slot < slots; ++slot)); do
  "$pose_tool" "$slot" "$work/pose$(printf %02d "$slot").inc"
done
"$pose_tool" title "$work/title-pose.inc"

# render SCENE OUTPUT THREADS [POV-Ray options...]
render() {
  local scene=$1 output=$2 threads=$3
  shift 3
  if ! povray Version=3.7 "+I$here/$scene" "+O$output" "+W$width" "+H$height" +FN -D \
      +A"$antialias" +AM1 "+WT$threads" "+L$here" "+L$work" "$@" \
      >"$output.log" 2>&1; then
    echo "render.sh: POV-Ray failed on $scene, see below" >&2
    tail -n 30 "$output.log" >&2
    return 1
  fi
}
export -f render
export here work width height antialias

# 2. The two landscapes, which the machine scenes show behind them.
echo "Rendering the landscapes"
threads=$(((jobs + 1) / 2))
render landscape.pov "$work/landscape-frames.png" "$threads" Declare=TitleCard=0 &
frames_landscape=$!
render landscape.pov "$work/landscape-title.png" "$threads" Declare=TitleCard=1 &
title_landscape=$!
wait "$frames_landscape"
wait "$title_landscape"

# 3. The title card's picture and the frames, one single-threaded POV-Ray each, in parallel.
echo "Rendering the title card and $slots frames on $jobs processors"
render title.pov "$work/title-picture.png" 1 "+HI$work/title-pose.inc" &
title_picture=$!
# The inner shell expands $0 and $1: one frame's output file and pose file.
# shellcheck disable=SC2016
for ((slot = 0; slot < slots; ++slot)); do
  n=$(printf %02d "$slot")
  printf '%s\0%s\0' "$work/frame$n.png" "$work/pose$n.inc"
done | xargs -0 -n 2 -P "$jobs" bash -c 'render frame.pov "$0" 1 "+HI$1"'
wait "$title_picture"

# 4. The title card's text: white serif type, each line centred on the 1014 columns that the
# window shows (the picture's last 10 columns are never seen), over a dark halo that keeps it
# legible on any cloud. Offsets are the top of each line's text box; with these fonts the capitals
# start 3 to 5 pixels lower.
echo "Setting the title card's text"
mapfile -t text < <(grep -v '^#' "$here/title.txt")
while [[ ${#text[@]} -gt 0 && -z ${text[-1]} ]]; do unset 'text[-1]'; done
title=${text[0]}
maker=${text[-1]}
body=("${text[@]:1:${#text[@]}-2}")
while [[ ${#body[@]} -gt 0 && -z ${body[0]} ]]; do body=("${body[@]:1}"); done
while [[ ${#body[@]} -gt 0 && -z ${body[-1]} ]]; do unset 'body[-1]'; done

visible_width=1014
shift_x=$(((visible_width - width) / 2))
annotations=(-font "$serif_bold" -pointsize 26 -annotate "${shift_x}+186" "$title")
annotations+=(-font "$serif" -pointsize 17.5)
line_top=237
line_pitch=23
for line in "${body[@]}"; do
  [[ -n $line ]] && annotations+=(-annotate "${shift_x}+$line_top" "$line")
  line_top=$((line_top + line_pitch))
done
annotations+=(-font "$serif_bold" -pointsize 18 -annotate "${shift_x}+535" "$maker")

convert "$work/title-picture.png" \
  \( -size "${width}x$height" xc:none -gravity north -fill 'rgb(0,8,40)' -stroke 'rgb(0,8,40)' \
     -strokewidth 1 "${annotations[@]}" -blur 0x2.5 -channel A -evaluate multiply 0.85 +channel \) \
  -composite -gravity north -fill white -stroke none "${annotations[@]}" \
  "$work/title.png"

# 5. Encoding: PNG to binary PPM, then the player's JPEG encoding.
echo "Encoding into $out"
encode() {
  local png=$1 jpg=$2
  convert "$png" -alpha off -depth 8 "ppm:${png%.png}.ppm"
  "$encoder" "${png%.png}.ppm" "$jpg"
}
for ((slot = 0; slot < slots; ++slot)); do
  encode "$work/frame$(printf %02d "$slot").png" "$out/Image$((slot + 1)).jpg"
done
encode "$work/title.png" "$out/Image$((slots + 1)).jpg"

echo "Made $((slots + 1)) pictures in $out in $((SECONDS - started)) s"
