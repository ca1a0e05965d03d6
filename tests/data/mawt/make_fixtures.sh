#!/usr/bin/env bash
# Makes the image codec fixtures of this folder with real encoders (ImageMagick, gifsicle, cjpeg) and writes the
# reference pixels that independent decoders (ImageMagick, djpeg) give for them. Run from anywhere; needs python3.
set -euo pipefail
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# A deterministic colourful source picture: gradients with a few hard edges.
python3 - "$tmp" <<'PY'
import sys, random
out = sys.argv[1]
def ppm(name, w, h, fn):
    with open(f"{out}/{name}", "wb") as f:
        f.write(b"P6\n%d %d\n255\n" % (w, h))
        f.write(bytes(v for y in range(h) for x in range(w) for v in fn(x, y)))
ppm("pattern.ppm", 37, 23, lambda x, y: ((x * 7) % 256, (y * 11) % 256, ((x ^ y) * 13) % 256))
rnd = random.Random(7)
noise = [[(rnd.randrange(256), rnd.randrange(256), rnd.randrange(256)) for x in range(96)] for y in range(64)]
ppm("noise.ppm", 96, 64, lambda x, y: noise[y][x])
ppm("photo.ppm", 48, 32, lambda x, y: (min(255, x * 5), min(255, y * 8), (x * y) % 256))
ppm("large.ppm", 640, 480, lambda x, y: (x % 256, y % 256, 128))
PY

long_comment=$(python3 -c 'print("A comment long enough for three sub-blocks. " * 14)')

convert "$tmp/pattern.ppm" -colors 64 gif_sequential.gif
convert "$tmp/pattern.ppm" -colors 64 -interlace GIF gif_interlaced.gif
convert "$tmp/pattern.ppm" -colors 32 -fill black -draw 'rectangle 5,5 12,9' -transparent black gif_transparent.gif
convert -comment "$long_comment" "$tmp/pattern.ppm" -colors 64 gif_comment.gif
convert "$tmp/noise.ppm" -colors 256 gif_noise.gif
convert "$tmp/pattern.ppm" -colors 16 "$tmp/small.gif"
gifsicle --loopcount=0 --comment "$long_comment" --app-extension XMP\ DataXMP "$long_comment" \
  "$tmp/small.gif" -o gif_gifsicle.gif

for f in gif_*.gif; do
  convert "$f" -depth 8 "rgba:${f%.gif}.rgba"
done

cjpeg -quality 90 -outfile jpeg_baseline.jpg "$tmp/photo.ppm"
cjpeg -quality 90 -progressive -outfile jpeg_progressive.jpg "$tmp/photo.ppm"
cjpeg -quality 90 -grayscale -outfile jpeg_grey.jpg "$tmp/photo.ppm"
cjpeg -quality 50 -outfile jpeg_640x480.jpg "$tmp/large.ppm"
for f in jpeg_baseline jpeg_progressive; do
  djpeg -ppm -outfile "$f.ppm" "$f.jpg"
done
djpeg -pnm -outfile jpeg_grey.pgm jpeg_grey.jpg
