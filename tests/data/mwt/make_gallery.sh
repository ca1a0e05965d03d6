#!/usr/bin/env bash
# Makes the widget gallery's image strip with ImageMagick. Run from anywhere.
#
# gallery.gif, 72 x 8, nine 8 x 8 parts:
#   x  0..7   button released: green (0,160,0), its 2 x 2 top-left corner transparent
#   x  8..15  button pressed: red (255,0,0), the same corner transparent
#   x 16..23  scroll bar track: grey (200,200,200)
#   x 24..31  scroll bar thumb: blue (0,0,255)
#   x 32..39  arrow button: yellow (255,255,0)
#   x 40..47  list row: white (255,255,255)
#   x 48..55  selected row, list focused: cyan (0,255,255)
#   x 56..63  icon of the label-and-image button: orange (255,128,0)
#   x 64..71  magenta (255,0,255), the strip's transparent colour (its bottom-right pixel)
set -euo pipefail
cd "$(dirname "$0")"
convert -size 72x8 xc:magenta \
  -fill 'rgb(0,160,0)' -draw 'rectangle 0,0 7,7' -fill magenta -draw 'rectangle 0,0 1,1' \
  -fill red -draw 'rectangle 8,0 15,7' -fill magenta -draw 'rectangle 8,0 9,1' \
  -fill 'rgb(200,200,200)' -draw 'rectangle 16,0 23,7' \
  -fill blue -draw 'rectangle 24,0 31,7' \
  -fill yellow -draw 'rectangle 32,0 39,7' \
  -fill white -draw 'rectangle 40,0 47,7' \
  -fill cyan -draw 'rectangle 48,0 55,7' \
  -fill 'rgb(255,128,0)' -draw 'rectangle 56,0 63,7' \
  +dither -colors 16 skin/gallery.gif
