#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need, skipping those already present.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config python3 clang lld
  zlib1g-dev libminizip-dev libjpeg-dev libfreetype-dev fonts-dejavu-core libsdl2-dev libpng-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  zip unzip imagemagick librsvg2-bin libjpeg-turbo-progs gifsicle giflib-tools libgif-dev libcairo2-dev libboost-dev
  liblmdb-dev libsqlite3-dev libfmt-dev libpixman-1-dev
  libx11-dev xvfb xauth xdotool strace libpolyclipping-dev espeak-ng sox
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
