#!/usr/bin/env bash
# Makes the symbol strips of the symbol item tests with ImageMagick. Run from anywhere.
#
# resUnified/symNT0.gif and symNT1.gif, 100 x 10 each, ten 10 x 10 cells on magenta (the strips' transparent
# colour, their bottom-right pixel). Cell k holds a block of k + 1 by 5 pixels at its top left: in symNT0 green,
# in symNT1 blue, so that the used width of cell k is k + 1 and its used height 5.
set -euo pipefail
cd "$(dirname "$0")"
for strip in 0 1; do
  colour=$([ "$strip" = 0 ] && echo lime || echo blue)
  args=()
  for k in $(seq 0 9); do
    args+=(-draw "rectangle $((10 * k)),0 $((10 * k + k)),4")
  done
  convert -size 100x10 xc:magenta -fill "$colour" "${args[@]}" +dither -colors 4 "resUnified/symNT$strip.gif"
done
