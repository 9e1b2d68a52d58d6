#!/usr/bin/env bash
# The program is heard: with SDL's disk audio driver, which writes what would be played, the
# diagnostic ROM's chime comes out of the real audio path at 440 Hz.
set -u
program="$1"
diagrom="$2"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$program" "$work/harunoki"
fail() { echo "FAIL: $*"; exit 1; }

QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/out.raw" \
  HARUNOKI_DIAGROM_DIR="$diagrom" HARUNOKI_TEST_ANSWERS= "$work/harunoki" 2>"$work/err.txt" &
pid=$!
# Two seconds of sound (the disk driver writes at the real rate), or give up after 30 s.
for i in $(seq 300); do
  size=$(stat -c %s "$work/out.raw" 2>/dev/null || echo 0)
  (( size >= 2 * 44100 * 2 )) && break
  sleep 0.1
done
kill $pid
wait $pid 2>/dev/null
[[ -s "$work/out.raw" ]] || fail "nothing was played: $(cat "$work/err.txt")"

# Signed 16-bit mono at 44100 Hz. The chime's first note starts where the samples first
# change; measure 0.4 s of it from 50 ms in, by upward crossings of its mean.
od -An -v -td2 -w2 "$work/out.raw" | awk -v rate=44100 '
  { s[n++] = $1 }
  END {
    for (start = 1; start < n && s[start] == s[0]; start++) ;
    if (start >= n) { print "FAIL: silence only"; exit 1 }
    from = start + int(0.05 * rate); to = from + int(0.4 * rate)
    if (to > n) { print "FAIL: too short"; exit 1 }
    for (i = from; i < to; i++) sum += s[i]
    mean = sum / (to - from)
    for (i = from + 1; i < to; i++) if (s[i-1] < mean && s[i] >= mean) { if (!c) first = i; last = i; c++ }
    f = (c - 1) * rate / (last - first)
    printf "tone at %.3f s: %.1f Hz\n", start / rate, f
    if (f < 439.4 * 0.995 || f > 440.1 * 1.005) { print "FAIL: not 440 Hz"; exit 1 }
    print "PASS"
  }'
