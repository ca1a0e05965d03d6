#!/bin/sh
# Rebuilds the zip fixtures of the archive tests with the zip tool (and Python for the damaged copies).
set -e
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir -p maps icons
printf 'stored bytes, kept as they are\n' > stored.txt
python3 -c "import sys; sys.stdout.write(''.join('line %05d of a text that compresses well\n' % i for i in range(2000)))" > deflated.txt
printf 'not really a picture\n' > icons/map.png
: > empty.txt
printf 'latin one\n' > 'x?y.txt'
rm -f "$here"/plain.zip "$here"/secret.zip
zip -q -0 "$here"/plain.zip stored.txt
zip -q -9 "$here"/plain.zip deflated.txt icons/map.png empty.txt 'x?y.txt'
zip -q "$here"/plain.zip maps/
zip -q -0 -P test-only-pw "$here"/secret.zip stored.txt
zip -q -9 -P test-only-pw "$here"/secret.zip deflated.txt
python3 "$here"/damage.py "$here"
python3 "$here"/zlib-streams.py "$here"
