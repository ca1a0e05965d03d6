#!/usr/bin/env bash
# Stages the emulated device folder from a build and starts the client in it.
set -euo pipefail
build_dir=${1:-build/release}
root="$build_dir/device"
app="$root/Program Files/Ostrel"
mkdir -p "$app"

if [ ! -x "$build_dir/src/app/Ostrel" ]; then
  echo "The client program is not part of this build yet."
  echo "Built libraries:"
  find "$build_dir/src" -name '*.a' -printf '  %P\n' | sort
  echo "When it exists, this command starts: OSTREL_DEVICE_ROOT=$root \"$app/Ostrel\""
  exit 0
fi

cp "$build_dir/src/app/Ostrel" "$app/"
bash "$(dirname "$0")/make-default-data.sh" "$app"
exec env OSTREL_DEVICE_ROOT="$(cd "$root" && pwd)" "$app/Ostrel" UNZIPPEDRES=1
