#!/usr/bin/env bash
# The settings file under trouble: unreadable at start, unwritable at the end.
set -u
program="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$program" "$work/harunoki"
export QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy SDL_JOYSTICK_DISABLE=1
fail() { echo "FAIL: $*"; exit 1; }
count() { grep -c "$1" "$2"; }

# 1. An unreadable file (a folder in its place): the warning, then the ROM question; the folder
#    chosen is used at once (its images raise the CRC question) instead of the question coming back.
mkdir "$work/harunoki.ini" "$work/roms"
head -c 16384 /dev/zero > "$work/roms/BASICROM.60"
head -c 4096 /dev/zero > "$work/roms/CGROM60.60"
HARUNOKI_TEST_ANSWERS=ok,yes,no,no,no HARUNOKI_TEST_FOLDER="$work/roms" timeout 20 "$work/harunoki" 2>"$work/err1.txt"
[[ $? -ne 124 ]] || fail "unreadable settings: the program did not end"
grep -q "HARUNOKI-MESSAGE: Error: INIファイルの読込みに失敗しました" "$work/err1.txt" || fail "no error 11 warning: $(cat "$work/err1.txt")"
[[ $(count "ROMファイルが見つかりません" "$work/err1.txt") -eq 1 ]] || fail "the ROM question came back: $(cat "$work/err1.txt")"
grep -q "HARUNOKI-MESSAGE: Error: ROMイメージのCRCが不正です" "$work/err1.txt" || fail "chosen folder not used: $(cat "$work/err1.txt")"
[[ -d "$work/harunoki.ini" ]] || fail "the unreadable settings file was replaced"
rmdir "$work/harunoki.ini"

# 2. A first start makes the file; a session whose file cannot be written at the end says so.
HARUNOKI_TEST_ANSWERS=no timeout 20 "$work/harunoki" 2>/dev/null
[[ -s "$work/harunoki.ini" ]] || fail "no settings file after the first start"
cp "$work/harunoki.ini" "$work/ini.before"
(trap '' XFSZ; ulimit -f 1; HARUNOKI_TEST_ANSWERS=no,ok exec timeout 20 "$work/harunoki") 2>"$work/err2.txt"
grep -q "HARUNOKI-MESSAGE: Error: INIファイルの保存に失敗しました" "$work/err2.txt" || fail "failed write not reported: $(cat "$work/err2.txt")"
cmp -s "$work/harunoki.ini" "$work/ini.before" || fail "the failed write damaged the file"
[[ -z $(find "$work" -maxdepth 1 -name 'harunoki.ini.*') ]] || fail "temporary file left behind"
echo PASS
