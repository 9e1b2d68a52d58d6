#!/usr/bin/env bash
# Keys typed into the real window reach the emulated machine: under Xvfb, xdotool types
# into the program running our diagnostic ROM, which echoes key codes after its KEY>
# prompt; F12 snapshots before and after show the echo appear.
set -u
program="$1"
diagrom="$2"
for tool in xvfb-run xdotool compare; do
  command -v $tool >/dev/null || { echo "SKIP: $tool not installed"; exit 0; }
done
work=$(mktemp -d)
trap '[[ -n "${KEEP:-}" ]] || rm -rf "$work"' EXIT
cp "$program" "$work/harunoki"
fail() { echo "FAIL: $*"; exit 1; }

cat > "$work/session.sh" <<'INNER'
set -u
work="$1"
unset QT_QPA_PLATFORM
export SDL_AUDIODRIVER=dummy HARUNOKI_TEST_ANSWERS=
"$work/harunoki" 2>"$work/err.txt" &
pid=$!
win=""
for i in $(seq 50); do
  win=$(xdotool search --name "HARUNOKI" 2>/dev/null | head -1)
  [[ -n "$win" ]] && break
  sleep 0.1
done
[[ -n "$win" ]] || { echo "no window"; kill $pid; exit 1; }
xdotool windowfocus --sync "$win" 2>/dev/null || true
sleep 2                                   # the text screen with the prompt is up
xdotool key F12           # snapshot before typing
sleep 0.5
xdotool type --delay 150 "hi"
sleep 1
xdotool key F12           # and after
sleep 0.5
kill $pid
wait $pid 2>/dev/null
exit 0
INNER
HARUNOKI_DIAGROM_DIR="$diagrom" xvfb-run -a -s "-screen 0 1024x768x24" bash "$work/session.sh" "$work" \
  || fail "session failed: $(cat "$work/err.txt" 2>/dev/null)"
before="$work/img/TNP001.png" after="$work/img/TNP002.png"
[[ -f "$before" && -f "$after" ]] || fail "no snapshots: $(ls "$work/img" 2>&1)"

# The six echo cells after "KEY>" (text row 5, columns 26-31) in the 720x540 picture.
crop="96x28+520+200"
convert "$before" -crop $crop +repage "$work/b.png"
convert "$after" -crop $crop +repage "$work/a.png"
diff_pixels=$(compare -metric AE "$work/b.png" "$work/a.png" null: 2>&1)
[[ "$diff_pixels" =~ ^[0-9]+$ ]] || fail "compare: $diff_pixels"
(( diff_pixels > 20 )) || fail "the echo did not change ($diff_pixels pixels differ)"
echo PASS
