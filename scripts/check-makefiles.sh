#!/usr/bin/env bash
# Configures the project with CMake's default generator (Unix Makefiles) in a scratch folder
# and builds only the test ROM kit, whose assembler outputs go into folders of their own: a
# cheap check that the build does not rely on Ninja creating output folders.
set -euo pipefail
cd "$(dirname "$0")/.."
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cmake -S . -B "$scratch" -G "Unix Makefiles" >/dev/null
cmake --build "$scratch" --target diagrom -j"$(nproc)"
for model in 60 62 66; do
  [[ -s "$scratch/diagrom/BASICROM.$model" ]] || { echo "no BASICROM.$model built" >&2; exit 1; }
  [[ -s "$scratch/roms/listing/diag$model.lst" ]] || { echo "no listing diag$model.lst" >&2; exit 1; }
done
echo "Unix Makefiles build of the ROM kit: OK"
