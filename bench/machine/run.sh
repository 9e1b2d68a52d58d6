#!/bin/sh
# Whole-machine benchmark: run.sh HARUNOKI_RUN MACHINE_BENCH [ROM_DIR [FRAMES]]
# ROM_DIR is the diagnostic ROM kit. Prints harunoki-run's ratio to real time per model for
# the kit (when given) and for a zero-filled ROM set (the CPU runs NOPs: a CPU-bound
# workload without HALT), then the reference figures of both.
set -e
run=$1
bench=$2
kit=${3:-}
frames=${4:-3000}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
for f in BASICROM.60:16384 CGROM60.60:4096 CGROM60S.60:1024 \
         BASICROM.62:32768 CGROM60.62:8192 CGROM60m.62:8192 KANJIROM.62:32768 VOICEROM.62:16384 \
         BASICROM.66:32768 CGROM60.66:8192 CGROM66.66:8192 KANJIROM.66:32768 VOICEROM.66:16384; do
    head -c "${f#*:}" /dev/zero > "$tmp/${f%:*}"
done
sets="$tmp"
if [ -n "$kit" ] && [ -f "$kit/BASICROM.60" ]; then sets="$kit $tmp"; fi
for roms in $sets; do
    if [ "$roms" = "$tmp" ]; then echo "ROM set: zero-filled (NOPs)"; else echo "ROM set: $roms"; fi
    echo "harunoki-run, $frames frames, every frame rendered:"
    for model in 60 62 66; do
        printf '  %s: ' "$model"
        "$run" --model "$model" --rom-dir "$roms" --no-crc --frames "$frames" | tail -n 1
    done
done
for roms in $sets; do
    echo "Reference figures ($([ "$roms" = "$tmp" ] && echo zero-filled || echo "$roms")):"
    "$bench" "$roms" "$frames"
done
