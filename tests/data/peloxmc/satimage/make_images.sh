#!/usr/bin/env bash
# Makes the pictures the satellite overlay's tests serve from their loopback image server (ImageMagick): a 240 x 320
# picture green on its left half and magenta on its right, the same picture as a JPEG, its GIF cut short, a plain
# picture too large on both sides for a 240 x 320 canvas, and a picture of noise whose GIF is large in bytes. Run
# from anywhere.
set -euo pipefail
cd "$(dirname "$0")"
convert -size 240x320 xc:'rgb(40,160,60)' -fill 'rgb(200,40,160)' -draw 'rectangle 120,0 239,319' halves.gif
convert halves.gif -quality 90 halves.jpg
head -c 60 halves.gif > cut.gif
convert -size 1000x1300 xc:'rgb(40,160,60)' wide.gif
convert -size 400x400 xc: +noise Random -colors 256 noise.gif
