#!/usr/bin/env bash
# F6 in the real window: under Xvfb the window takes the debugger's layout (the picture with
# the register, memory and monitor windows around it) and the machine stands still (the
# diagnostic ROM's timer count on the screen stops); F6 again gives the picture with its
# status bar back and the machine runs on.
set -u
program="$1"
diagrom="$2"
source "$(dirname "$0")/window_session.sh"
app_prepare "$program" xdotool import convert compare

cat > "$work/session.sh" <<'INNER'
set -u
work="$1"
source "$work/window_session.sh"
unset QT_QPA_PLATFORM
export SDL_AUDIODRIVER=dummy HARUNOKI_TEST_ANSWERS=
"$work/harunoki" 2>"$work/err.txt" &
pid=$!
app_wait_window --onlyvisible --name "HARUNOKI \\("
xdotool mousemove --window "$win" 200 200
xdotool windowfocus --sync "$win" 2>/dev/null || true
# The window's size once it has settled on want (or what it is after 10 s).
size() {
  local want="$1" got=""
  for i in $(seq 100); do
    got=$(xdotool getwindowgeometry "$win" | sed -n 's/.*Geometry: //p')
    [[ "$got" == "$want" ]] && break
    sleep 0.1
  done
  echo "$got"
}
# The colour of a dot of the window as "r,g,b".
dot() { echo "$(convert "$work/shot.png" -format "%[fx:int(255*u.p{$1,$2}.r)],%[fx:int(255*u.p{$1,$2}.g)],%[fx:int(255*u.p{$1,$2}.b)]" info:)"; }
size 720x556 > "$work/size0"
xdotool key F6
size 604x648 > "$work/size1"
sleep 0.5
import -window "$win" "$work/shot.png"
# The register window's left frame line (white) and the black inside next to it.
{ dot 362 50; dot 363 50; dot 2 384; } > "$work/dots1"
# The picture (360 x 230 at the top left) a second later: unchanged.
sleep 1
import -window "$win" "$work/shot2.png"
convert "$work/shot.png" -crop 360x230+0+0 +repage "$work/p1.png"
convert "$work/shot2.png" -crop 360x230+0+0 +repage "$work/p2.png"
compare -metric AE "$work/p1.png" "$work/p2.png" null: > "$work/still" 2>&1
xdotool key F6
size 720x556 > "$work/size2"
# Running again: the picture (720 x 540 now) changes within a few seconds.
sleep 0.5
import -window "$win" "$work/shot3.png"
for i in $(seq 20); do
  sleep 0.25
  import -window "$win" "$work/shot4.png"
  moved=$(compare -metric AE "$work/shot3.png" "$work/shot4.png" null: 2>&1)
  [[ "$moved" =~ ^[0-9]+$ ]] && (( moved > 0 )) && break
done
echo "$moved" > "$work/moved"
kill $pid
wait $pid 2>/dev/null
exit 0
INNER
HARUNOKI_DIAGROM_DIR="$diagrom" xvfb-run -a -s "-screen 0 1024x768x24" bash "$work/session.sh" "$work" \
  || fail "session failed: $(cat "$work/err.txt" 2>/dev/null)"
[[ "$(cat "$work/size0")" == 720x556 ]] || fail "the first window is $(cat "$work/size0"), not the picture with its bar"
[[ "$(cat "$work/size1")" == 604x648 ]] || fail "after F6 the window is $(cat "$work/size1"), not the debugger's layout"
[[ "$(cat "$work/dots1")" == $'255,255,255\n0,0,0\n255,255,255' ]] || fail "no window frames where the layout puts them: $(cat "$work/dots1")"
[[ "$(cat "$work/still")" == 0 ]] || fail "the picture changed in monitor mode ($(cat "$work/still") dots)"
[[ "$(cat "$work/size2")" == 720x556 ]] || fail "after F6 again the window is $(cat "$work/size2")"
[[ "$(cat "$work/moved")" =~ ^[0-9]+$ ]] && (( $(cat "$work/moved") > 0 )) || fail "the machine did not run on after monitor mode"
echo PASS
