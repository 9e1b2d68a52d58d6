#!/usr/bin/env bash
# Exit status, signals and the command line of the whole program, each from a fresh folder.
set -u
program="$1"
diagrom="$2"
work=$(mktemp -d)
pids=()
trap 'for p in "${pids[@]}"; do kill -9 $p 2>/dev/null; done; rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy SDL_JOYSTICK_DISABLE=1
fail() { echo "FAIL: $*"; exit 1; }

fresh() {
  rm -rf "$work/app"
  mkdir "$work/app"
  cp "$program" "$work/app/harunoki"
}

# Waits up to 10 s for a process to end; its status in $status.
wait_end() {
  local p=$1
  for _ in $(seq 100); do
    kill -0 "$p" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$p" 2>/dev/null && fail "$2: still running"
  wait "$p"
  status=$?
}

# 1. --help and --version print and end without a display, a window or any file.
fresh
for opt in --help --version; do
  out=$(env -u QT_QPA_PLATFORM -u DISPLAY -u WAYLAND_DISPLAY "$work/app/harunoki" $opt 2>"$work/err.txt")
  status=$?
  [[ $status -eq 0 ]] || fail "$opt: exit status $status: $(cat "$work/err.txt")"
  [[ $(ls "$work/app") == harunoki ]] || fail "$opt created files: $(ls "$work/app")"
  if [[ $opt == --help ]]; then
    for word in FILE --help --version; do
      grep -q -- "$word" <<<"$out" || fail "--help does not list $word: $out"
    done
  else
    grep -qE "^harunoki [0-9]+\.[0-9]+" <<<"$out" || fail "--version: $out"
  fi
done

# 2. Failures end with status 1 and say why on stderr (and in a box); a wrong option with 2.
#    Each row: what is in the way, the message expected.
fresh
"$work/app/harunoki" --no-such-option 2>"$work/err.txt" >/dev/null
status=$?
[[ $status -eq 2 ]] || fail "unknown option: exit status $status (want 2)"
grep -q "unknown option: --no-such-option" "$work/err.txt" || fail "unknown option: $(cat "$work/err.txt")"
rows=(
  "lock|mkdir harunoki.instance.lock|ロックファイルを作成できません"
  "work folder|touch rom|作業フォルダを作成できません"
  "host start-up|export SDL_AUDIODRIVER=no-such-driver|初期化に失敗しました"
)
for row in "${rows[@]}"; do
  IFS='|' read -r name setup text <<<"$row"
  fresh
  ( cd "$work/app" && eval "$setup" && HARUNOKI_TEST_ANSWERS=no timeout 20 ./harunoki ) 2>"$work/err.txt"
  status=$?
  [[ $status -eq 1 ]] || fail "$name: exit status $status (want 1): $(cat "$work/err.txt")"
  grep -q "^harunoki: $text" "$work/err.txt" || fail "$name: no message on stderr: $(cat "$work/err.txt")"
  grep -q "HARUNOKI-MESSAGE: Error: $text" "$work/err.txt" || fail "$name: no message box: $(cat "$work/err.txt")"
done

# 3. SIGTERM and SIGINT quit like the close button (which would ask first, CkQuit): status
#    0, the settings written, the lock removed. The INI file is deleted while the machine
#    runs, so only the quit can bring it back.
for sig in TERM INT; do
  fresh
  # A first start writes the settings; then the close button would ask before quitting, and
  # a question here would be answered "no" and keep the program running.
  HARUNOKI_TEST_ANSWERS=no "$work/app/harunoki" 2>/dev/null
  sed -i 's/^\(CkQuit[[:space:]]*= \)No/\1Yes/' "$work/app/harunoki.ini"
  grep -q "^CkQuit.*= Yes" "$work/app/harunoki.ini" || fail "CkQuit not set"
  HARUNOKI_TEST_ANSWERS=no HARUNOKI_DIAGROM_DIR="$diagrom" "$work/app/harunoki" 2>"$work/err.txt" &
  first=$!
  pids+=($first)
  sleep 2
  kill -0 $first 2>/dev/null || fail "SIG$sig: did not run: $(cat "$work/err.txt")"
  [[ -f "$work/app/harunoki.instance.lock" ]] || fail "SIG$sig: no instance lock while running"
  rm "$work/app/harunoki.ini"

  # A second start while it runs ends at once with 0 and leaves the first one running.
  timeout 10 "$work/app/harunoki" 2>"$work/err2.txt"
  status=$?
  [[ $status -eq 0 ]] || fail "second start: exit status $status (want 0): $(cat "$work/err2.txt")"
  kill -0 $first 2>/dev/null || fail "the second start stopped the first"

  kill -$sig $first
  wait_end $first "SIG$sig"
  [[ $status -eq 0 ]] || fail "SIG$sig: exit status $status (want 0): $(cat "$work/err.txt")"
  grep -q "HARUNOKI-MESSAGE" "$work/err.txt" && fail "SIG$sig: a question came: $(cat "$work/err.txt")"
  [[ -f "$work/app/harunoki.ini" ]] || fail "SIG$sig: settings not written"
  grep -q "^\[CONFIG\]" "$work/app/harunoki.ini" || fail "SIG$sig: settings file incomplete"
  [[ -e "$work/app/harunoki.instance.lock" ]] && fail "SIG$sig: lock left behind"
done

# 4. A signal while start-up waits on a question ends it too (the box is cancelled).
fresh
HARUNOKI_DIAGROM_DIR= "$work/app/harunoki" 2>"$work/err.txt" &
first=$!
pids+=($first)
sleep 2
kill -0 $first 2>/dev/null || fail "the ROM question did not wait: $(cat "$work/err.txt")"
kill -TERM $first
wait_end $first "SIGTERM during the ROM question"
[[ -e "$work/app/harunoki.instance.lock" ]] && fail "SIGTERM during the question: lock left behind"
echo PASS
