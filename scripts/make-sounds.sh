#!/usr/bin/env bash
# Makes the client's sounds from scripts/sounds.txt into FOLDER as <name>.wav: speech by espeak-ng, tones by sox,
# every file 16-bit mono PCM at 22050 samples a second with the silence at its ends cut.
#
#   make-sounds.sh FOLDER
set -euo pipefail

out=${1:?sound folder}
for tool in espeak-ng sox; do
  if ! command -v "$tool" > /dev/null; then
    echo "make-sounds.sh needs $tool (scripts/install-deps.sh installs it)" >&2
    exit 1
  fi
done
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
format=(-r 22050 -c 1 -b 16 -e signed-integer)
while IFS=$'\t' read -r name how; do
  case "$name" in ''|'#'*) continue ;; esac
  case "$how" in
    say\ *)
      espeak-ng -v en -w "$work/spoken.wav" -- "${how#say }"
      sox "$work/spoken.wav" "${format[@]}" "$out/$name.wav" silence 1 0.02 0.5% reverse silence 1 0.02 0.5% reverse
      ;;
    tone\ *)
      read -r _ hertz seconds <<< "$how"
      sox -n "${format[@]}" "$out/$name.wav" synth "$seconds" sine "$hertz" fade 0.005 "$seconds" 0.01 vol 0.5
      ;;
    *) echo "make-sounds.sh: $name: neither say nor tone: $how" >&2; exit 1 ;;
  esac
done < "$(dirname "$0")/sounds.txt"
