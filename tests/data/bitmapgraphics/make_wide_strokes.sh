#!/bin/sh
# Writes wide_strokes.bin.gz beside this script: the wide-stroke frames as the pen draws them now, read back by
# tests/bitmapgraphics/WideStrokeReferenceTest.cpp. Run only when the pen's pixels are meant to change.
# Usage: make_wide_strokes.sh <build dir>
set -e
here=$(cd "$(dirname "$0")" && pwd)
build=${1:?usage: make_wide_strokes.sh <build dir>}
cmake --build "$build" --target bitmapgraphics_WideStrokeReferenceTest
OSTREL_WRITE_WIDE_STROKES="$here/wide_strokes.bin.gz" \
    "$build/tests/bitmapgraphics/bitmapgraphics_WideStrokeReferenceTest"
