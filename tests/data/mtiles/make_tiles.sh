#!/usr/bin/env bash
# Makes the tiles that the tile-server test peer answers with: tiny solid-colour JPEG and GIF tiles (ImageMagick)
# and a blob that no image decoder takes. Run from anywhere.
set -euo pipefail
cd "$(dirname "$0")/tiles"
convert -size 16x16 xc:'rgb(200,30,30)' -quality 90 red.jpg
convert -size 16x16 xc:'rgb(30,160,40)' -quality 90 green.jpg
convert -size 16x16 xc:'rgb(20,40,210)' blue.gif
convert -size 16x16 xc:'rgb(240,220,20)' yellow.gif
printf 'not an image: neither JPEG nor GIF, just text\n' > blob.bin
