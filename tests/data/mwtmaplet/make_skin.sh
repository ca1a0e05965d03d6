#!/usr/bin/env bash
# Makes the map panel test skin's image strip with ImageMagick. Run from anywhere.
#
# skins/test/mappanel.gif, 208 x 8, twenty-six 8 x 8 cells:
#   cell k (x 8k .. 8k+7) for k = 0..23: an activity frame, rgb(10k, 240 - 10k, 0)
#   cell 24 (x 192..199): the frame without a working session, blue (0,0,255)
#   cell 25 (x 200..207): magenta (255,0,255), the strip's transparent colour (its bottom-right pixel)
set -euo pipefail
cd "$(dirname "$0")"
args=()
for k in $(seq 0 23); do
  args+=(-fill "rgb($((10 * k)),$((240 - 10 * k)),0)" -draw "rectangle $((8 * k)),0 $((8 * k + 7)),7")
done
convert -size 208x8 xc:magenta "${args[@]}" -fill blue -draw 'rectangle 192,0 199,7' \
  +dither -colors 32 skins/test/mappanel.gif
