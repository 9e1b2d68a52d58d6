#!/usr/bin/env bash
# Builds the emulator (installing what is missing) and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DHARUNOKI_TESTS=OFF -DHARUNOKI_BENCH=OFF >/dev/null
cmake --build build --target harunoki diagrom
# With no ROM images in its rom folder, the program runs our own diagnostic ROM set.
export HARUNOKI_DIAGROM_DIR="$PWD/build/diagrom"
exec build/harunoki "$@"
