# Shared by the tests that drive the real window under Xvfb; sourced, not run.
#
# Outer part: app_prepare PROGRAM TOOL...  skips the test (exit 0) when a tool is missing, makes
# the scratch folder $work (removed at the end unless KEEP is set), copies the program there
# with this file, and defines fail.
app_prepare() {
  local program="$1"
  shift
  local tool
  for tool in xvfb-run "$@"; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool not installed"; exit 0; }
  done
  work=$(mktemp -d)
  trap '[[ -n "${KEEP:-}" ]] || rm -rf "$work"' EXIT
  cp "$program" "$work/harunoki"
  cp "${BASH_SOURCE[0]}" "$work/window_session.sh"
}
fail() { echo "FAIL: $*"; exit 1; }

# Inner part (in the session under Xvfb): app_wait_window [SEARCH-OPTION...] NAME  sets $win to
# the program's window (started as $pid), or ends the session when none shows within 5 s.
app_wait_window() {
  win=""
  local i
  for i in $(seq 50); do
    win=$(xdotool search "$@" 2>/dev/null | head -1)
    [[ -n "$win" ]] && return 0
    sleep 0.1
  done
  echo "no window"
  kill "$pid"
  exit 1
}
