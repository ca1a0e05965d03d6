#!/usr/bin/env bash
# Makes the test skin's image strip with ImageMagick and the zipped copy of the skin folder. Run from anywhere.
#
# panel.gif, 48 x 16, three 16 x 16 parts:
#   x  0..15  state 0 of a framed surface: green (0,128,0) with a blue (0,0,255) 8 x 8 centre at 4,4
#   x 16..31  state 1 of it: yellow (255,255,0) with the same blue centre at 20,4
#   x 32..47  a round-ish button: red (255,0,0) 8 x 8 square at 36,4 on magenta (255,0,255), the strip's
#             transparent colour (its bottom-right pixel)
set -euo pipefail
cd "$(dirname "$0")"
convert -size 48x16 xc:magenta \
  -fill 'rgb(0,128,0)' -draw 'rectangle 0,0 15,15' -fill blue -draw 'rectangle 4,4 11,11' \
  -fill yellow -draw 'rectangle 16,0 31,15' -fill blue -draw 'rectangle 20,4 27,11' \
  -fill red -draw 'rectangle 36,4 43,11' \
  +dither -colors 8 skin/panel.gif
rm -f skin.zip
(cd skin && zip -q -X ../skin.zip ./*.prop ./*.gif)
