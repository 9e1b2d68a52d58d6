#!/usr/bin/env bash
# Window benchmark, run by hand: the desktop program under Xvfb at 100 % speed, CPU time per
# thread from /proc over a measuring window, at the default window size and at 1280 x 1024.
# Usage: run.sh HARUNOKI DIAGROM_DIR [SECONDS]
# Needs xvfb-run and xdotool. Prints, per size, each busy thread (id, name) with its share of
# one core, and the total of all threads. The main thread (the lowest id) is the GUI; the
# emulation and timing threads follow it.
set -u
program=${1:?usage: run.sh HARUNOKI DIAGROM_DIR [SECONDS]}
diagrom=${2:?usage: run.sh HARUNOKI DIAGROM_DIR [SECONDS]}
seconds=${3:-20}
for tool in xvfb-run xdotool; do
  command -v $tool >/dev/null || { echo "needs $tool"; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$program" "$work/harunoki"

cat > "$work/session.sh" <<'INNER'
set -u
work=$1 seconds=$2 size=$3
unset QT_QPA_PLATFORM
export SDL_AUDIODRIVER=dummy HARUNOKI_TEST_ANSWERS=
rm -f "$work/harunoki.ini" "$work/harunoki.lock"
"$work/harunoki" 2>"$work/err.txt" &
pid=$!
win=""
for i in $(seq 100); do
  win=$(xdotool search --onlyvisible --name "HARUNOKI" 2>/dev/null | head -1)
  [[ -n "$win" ]] && break
  sleep 0.1
done
[[ -n "$win" ]] || { echo "no window: $(cat "$work/err.txt")"; kill $pid; exit 1; }
[[ "$size" != default ]] && xdotool windowsize "$win" ${size/x/ }
sleep 3
geometry=$(xdotool getwindowgeometry "$win" | sed -n 's/ *Geometry: //p')
ticks=$(getconf CLK_TCK)
# name utime+stime of every thread
sample() {
  for t in /proc/$pid/task/*; do
    [[ -r $t/stat ]] || continue
    local s; s=$(cat "$t/stat" 2>/dev/null) || continue
    local name=${s#*(}; name=${name%%)*}
    local rest=${s##*) }
    set -- $rest
    echo "${t##*/} ${name// /_} $(( ${12} + ${13} ))"
  done
}
sample > "$work/t0"
start=$(date +%s.%N)
sleep "$seconds"
sample > "$work/t1"
end=$(date +%s.%N)
kill $pid; wait $pid 2>/dev/null
echo "window $geometry, $seconds s:"
awk -v ticks="$ticks" -v wall="$(echo "$end - $start" | bc)" '
  NR == FNR { before[$1] = $3; next }
  { used = ($3 - before[$1]) / ticks; pct = 100 * used / wall; total += pct
    if (pct >= 0.05) printf "  %-8s %-16s %6.1f %%\n", $1, $2, pct }
  END { printf "  %-25s %6.1f %% of one core\n", "total", total }' "$work/t0" "$work/t1"
INNER

for size in default 1280x1024; do
  HARUNOKI_DIAGROM_DIR="$diagrom" xvfb-run -a -s "-screen 0 1280x1024x24" bash "$work/session.sh" "$work" "$seconds" "$size"
done
