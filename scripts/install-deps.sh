#!/usr/bin/env bash
# Installs from Debian's packages whatever the build, the program and the tests need.
# Usage: scripts/install-deps.sh [--tests]
set -euo pipefail

packages=(g++ cmake ninja-build pkg-config qt6-base-dev libsdl2-dev libpng-dev libsndfile1-dev pasmo)
if [[ "${1:-}" == "--tests" ]]; then
  packages+=(libgtest-dev libz80ex-dev xvfb xauth xdotool imagemagick sox)
  # ffprobe and ffmpeg read back the video captures.
  packages+=(ffmpeg)
fi
# Source of the built-in font images; a Japanese outline font for the menus and dialogs.
packages+=(xfonts-shinonome fonts-ipafont-gothic)
# clang and its runtime libraries, libFuzzer among them, for the fuzz targets (scripts/fuzz.sh).
if [[ "${1:-}" == "--tests" ]]; then
  packages+=(clang-14 libclang-rt-14-dev)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]} == 0)); then
  exit 0
fi

echo "Installing: ${missing[*]}"
sudo_cmd=()
if [[ $(id -u) -ne 0 ]]; then
  sudo_cmd=(sudo)
fi
"${sudo_cmd[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
