#!/usr/bin/env bash
# Keys typed into the real window reach the emulated machine: under Xvfb, xdotool presses keys
# into the program running our diagnostic ROM, which echoes key codes after its KEY>
# prompt; F12 snapshots before and after show the echo appear.
set -u
program="$1"
diagrom="$2"
source "$(dirname "$0")/window_session.sh"
app_prepare "$program" xdotool compare

cat > "$work/session.sh" <<'INNER'
set -u
work="$1"
source "$work/window_session.sh"
unset QT_QPA_PLATFORM
export SDL_AUDIODRIVER=dummy HARUNOKI_TEST_ANSWERS=
"$work/harunoki" 2>"$work/err.txt" &
pid=$!
app_wait_window --name "HARUNOKI"
# Without a window manager the keyboard follows the pointer: put it inside the window.
xdotool mousemove --window "$win" 200 200
xdotool windowfocus --sync "$win" 2>/dev/null || true
# F12; false when no new snapshot came within 10 s, else $shot is the new file.
snap() {
  local before
  before=$(ls "$work/img" 2>/dev/null | wc -l)
  xdotool key F12
  for i in $(seq 100); do (( $(ls "$work/img" 2>/dev/null | wc -l) > before )) && break; sleep 0.1; done
  sleep 0.2
  shot=$(ls -t "$work"/img/TNP*.png 2>/dev/null | head -1)
  (( $(ls "$work/img" 2>/dev/null | wc -l) > before ))
}
same() { [[ "$(compare -metric AE "$1" "$2" null: 2>&1)" == 0 ]]; }
# The echo cells after "KEY>", and static text of the text screen ("MODEL", "TEXT 32X16")
# that tells that screen from the ROM's other steps; it cycles through them on its own
# time, which a slow build stretches, so each press is compared with a snapshot of the
# same screen taken just before it rather than with one taken a fixed time after start.
crop="96x28+520+200"
label="200x56+104+160"
deadline=$((SECONDS + 90))
while (( SECONDS < deadline )); do
  snap || continue
  convert "$shot" -crop $crop +repage "$work/b.png" 2>/dev/null || continue
  convert "$shot" -crop $label +repage "$work/bl.png" 2>/dev/null || continue
  # No text there yet (a plain screen): wait.
  (( $(convert "$work/bl.png" -format %k info:) > 1 )) || { sleep 0.5; continue; }
  # A key held for 0.3 s (the machine scans its keyboard once a frame, so a press and
  # release within one frame is no key press at all).
  xdotool keydown h; sleep 0.3; xdotool keyup h
  sleep 0.3
  snap || continue
  convert "$shot" -crop $crop +repage "$work/a.png" 2>/dev/null || continue
  convert "$shot" -crop $label +repage "$work/al.png" 2>/dev/null || continue
  same "$work/bl.png" "$work/al.png" || continue  # the screen moved on: try again
  pixels=$(compare -metric AE "$work/b.png" "$work/a.png" null: 2>&1)
  if [[ "$pixels" =~ ^[0-9]+$ ]] && (( pixels > 20 )); then echo "$shot" > "$work/changed"; break; fi
done
kill $pid
wait $pid 2>/dev/null
exit 0
INNER
HARUNOKI_DIAGROM_DIR="$diagrom" xvfb-run -a -s "-screen 0 1024x768x24" bash "$work/session.sh" "$work" \
  || fail "session failed: $(cat "$work/err.txt" 2>/dev/null)"
[[ -f "$work/img/TNP001.png" ]] || fail "no snapshots: $(cat "$work/err.txt" 2>/dev/null)"
# The six echo cells after "KEY>" (text row 5, columns 26-31) in the 720x540 picture changed.
[[ -f "$work/changed" ]] || fail "the echo did not change: $(ls "$work/img")"
echo PASS
