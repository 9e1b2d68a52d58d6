#!/usr/bin/env bash
# A right click on the real window opens the pop-up menu and runs the command chosen: under
# Xvfb, with HARUNOKI_TEST_MENU the menu is listed on stderr instead of shown, and the
# command "終了" (23) ends the program.
set -u
program="$1"
diagrom="$2"
source "$(dirname "$0")/window_session.sh"
app_prepare "$program" xdotool

cat > "$work/session.sh" <<'INNER'
set -u
work="$1"
source "$work/window_session.sh"
unset QT_QPA_PLATFORM
export SDL_AUDIODRIVER=dummy HARUNOKI_TEST_ANSWERS=yes HARUNOKI_TEST_MENU=23
"$work/harunoki" 2>"$work/err.txt" &
pid=$!
app_wait_window --name "HARUNOKI"
# The window may take a moment to take clicks on a loaded machine: click until the menu comes.
xdotool mousemove --window "$win" 200 200
for try in $(seq 20); do
  xdotool click 3
  for i in $(seq 10); do grep -q "HARUNOKI-MENU" "$work/err.txt" 2>/dev/null && break 2; sleep 0.1; done
done
for i in $(seq 100); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
if kill -0 $pid 2>/dev/null; then kill $pid; echo "still running"; exit 1; fi
wait $pid
echo "exit $?" > "$work/status"
INNER
HARUNOKI_DIAGROM_DIR="$diagrom" xvfb-run -a -s "-screen 0 1024x768x24" bash "$work/session.sh" "$work" \
  || fail "session failed: $(cat "$work/err.txt" 2>/dev/null)"
grep -q "HARUNOKI-MENU: システム" "$work/err.txt" || fail "no menu: $(cat "$work/err.txt")"
grep -q "HARUNOKI-MENU:   終了 #23" "$work/err.txt" || fail "no quit item: $(cat "$work/err.txt")"
grep -q "HARUNOKI-MENU:   リセット #21" "$work/err.txt" || fail "no reset item"
[[ "$(cat "$work/status")" == "exit 0" ]] || fail "ended with $(cat "$work/status")"
echo PASS
