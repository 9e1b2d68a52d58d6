#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang (in build-fuzz) and runs them.
# Usage: scripts/fuzz.sh TARGET SECONDS   run one target (ini, autotype, ...) that long
#        scripts/fuzz.sh --all SECONDS    run every target in turn, each that long
#        scripts/fuzz.sh --build          only build them
# A run reads the committed seeds in fuzz/corpus/<target>/ and keeps what it finds in
# build-fuzz/corpus/<target>/; an input that fails is saved in build-fuzz/crashes/<target>/.
set -euo pipefail
cd "$(dirname "$0")/.."

usage() {
  sed -n '3,5p' "$0" | sed 's/^# //' >&2
  exit 2
}
[[ $# -ge 1 ]] || usage
if [[ "$1" != "--build" && ( $# -ne 2 || ! "$2" =~ ^[0-9]+$ ) ]]; then usage; fi

scripts/install-deps.sh --tests
build=build-fuzz
CC=clang-14 CXX=clang++-14 cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DHARUNOKI_FUZZ=ON >/dev/null
cmake --build "$build" --target harunoki_fuzzers
[[ "$1" == "--build" ]] && exit 0

targets=()
if [[ "$1" == "--all" ]]; then
  for f in fuzz/*_fuzz.cpp; do
    name=$(basename "$f" .cpp)
    targets+=("${name%_fuzz}")
  done
else
  targets=("${1%_fuzz}")
  [[ -f "fuzz/${targets[0]}_fuzz.cpp" ]] || { echo "No fuzz target ${targets[0]} (fuzz/${targets[0]}_fuzz.cpp)" >&2; exit 2; }
fi

export ASAN_OPTIONS=abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
failed=()
for t in "${targets[@]}"; do
  scratch="$build/corpus/$t" crashes="$build/crashes/$t"
  mkdir -p "$scratch" "$crashes" "fuzz/corpus/$t"
  echo "== $t: $2 s"
  # The first folder takes the new inputs; the seeds are only read.
  if ! "$build/fuzz/${t}_fuzz" -max_total_time="$2" -timeout=10 -print_final_stats=1 \
      -artifact_prefix="$crashes/" "$scratch" "fuzz/corpus/$t" 2>"$build/$t.log"; then
    failed+=("$t")
    tail -n 40 "$build/$t.log" >&2
  fi
  grep -E '^stat::number_of_executed_units|^Done' "$build/$t.log" || true
done
if ((${#failed[@]})); then
  echo "Failed: ${failed[*]} (inputs in $build/crashes/, logs in $build/<target>.log)" >&2
  exit 1
fi
