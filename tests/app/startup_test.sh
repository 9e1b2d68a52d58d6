#!/usr/bin/env bash
# Starts the program as a new user would: from a fresh folder of its own, with no display
# (offscreen) and message boxes answered by script.
set -u
program="$1"
diagrom="$2"
work=$(mktemp -d)
trap 'kill $first 2>/dev/null; rm -rf "$work"' EXIT
cp "$program" "$work/harunoki"
export QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy SDL_JOYSTICK_DISABLE=1
fail() { echo "FAIL: $*"; exit 1; }

# 1. First start without ROM images: the missing-ROM question comes; "No" ends the run.
HARUNOKI_TEST_ANSWERS=no "$work/harunoki" 2>"$work/err1.txt"
status=$?
[[ $status -eq 1 ]] || fail "exit status $status after declining the ROM question (want 1)"
grep -q "HARUNOKI-MESSAGE: Error: ROMファイルが見つかりません。" "$work/err1.txt" || fail "no missing-ROM question: $(cat "$work/err1.txt")"
for d in rom tape disk extrom img font wave; do
  [[ -d "$work/$d" ]] || fail "work folder $d missing"
done
[[ -f "$work/font/fonth12.png" && -f "$work/font/fontz12.png" ]] || fail "font files missing"
ini="$work/harunoki.ini"
[[ -f "$ini" ]] || fail "no harunoki.ini"
head -1 "$ini" | grep -q "^; === TANPOPO 初期設定ファイル ===" || fail "INI header missing"
for section in CONFIG DISPLAY SOUND MOVIE FILES PATH CHECK OPTION COLOR KEY; do
  grep -q "^\[$section\]" "$ini" || fail "INI section $section missing"
done
grep -q "^RomPath.*= $work/rom" "$ini" || fail "RomPath does not point into the application folder"

# 1b. Started by the run script (which names our diagnostic ROM set), the same empty rom
#     folder runs the diagnostic ROM instead of asking; the settings are not changed.
cp "$ini" "$work/ini.before"
HARUNOKI_TEST_ANSWERS=no HARUNOKI_DIAGROM_DIR="$diagrom" "$work/harunoki" 2>"$work/err1b.txt" &
first=$!
sleep 2
kill -0 $first 2>/dev/null || fail "the diagnostic ROM did not run: $(cat "$work/err1b.txt")"
grep -q "HARUNOKI-MESSAGE" "$work/err1b.txt" && fail "a message box came: $(cat "$work/err1b.txt")"
kill $first
wait $first 2>/dev/null
grep -q "^RomPath.*= $work/rom" "$ini" || fail "RomPath was changed by the diagnostic run"
grep -q "^CheckCRC.*= Yes" "$ini" || fail "CheckCRC was changed by the diagnostic run"

# 1c. From a folder whose path is long (over 300 bytes) and not ASCII, the same works.
deep="$work/ながいフォルダ名のテスト_$(printf 'x%.0s' $(seq 60))/日本語のフォルダ/$(printf 'y%.0s' $(seq 120))/さらに深いフォルダ_$(printf 'z%.0s' $(seq 40))"
mkdir -p "$deep"
(( $(printf %s "$deep" | wc -c) > 300 )) || fail "test folder path too short"
cp "$program" "$deep/harunoki"
HARUNOKI_TEST_ANSWERS=no "$deep/harunoki" 2>"$work/err1c.txt"
[[ $? -eq 1 ]] || fail "long path: wrong exit status: $(cat "$work/err1c.txt")"
[[ -f "$deep/harunoki.ini" && -d "$deep/rom" && -f "$deep/font/fontz12.png" ]] || fail "long path: files missing"
grep -q "^RomPath.*= $deep/rom" "$deep/harunoki.ini" || fail "long path: RomPath wrong"
grep -q "ROMフォルダ($deep/rom/)" "$work/err1c.txt" || fail "long path: question without the folder: $(cat "$work/err1c.txt")"

# 2. A hand edit survives the next start.
sed -i 's/^\(FrameSkip[[:space:]]*= \)0/\12/' "$ini"
echo "; my own note" >> "$ini"
HARUNOKI_TEST_ANSWERS=no "$work/harunoki" 2>/dev/null
grep -q "^FrameSkip.*= 2" "$ini" || fail "hand-edited value lost"
grep -q "^; my own note" "$ini" || fail "hand-written comment lost"

# 3. With ROM images of the right sizes but not the real ones, the CRC question comes;
#    "Yes" turns the check off for good and the machine runs. A second instance ends at
#    once with status 0.
head -c 16384 /dev/zero > "$work/rom/BASICROM.60"
head -c 4096 /dev/zero > "$work/rom/CGROM60.60"
HARUNOKI_TEST_ANSWERS=yes "$work/harunoki" 2>"$work/err3.txt" &
first=$!
sleep 2
kill -0 $first 2>/dev/null || fail "first instance did not keep running: $(cat "$work/err3.txt")"
grep -q "HARUNOKI-MESSAGE: Error: ROMイメージのCRCが不正です。" "$work/err3.txt" || fail "no CRC question"
grep -qF "CRCが不正です。\\nファイル: $work/rom/BASICROM.60\\nCRC" "$work/err3.txt" || fail "the CRC question does not name the file: $(cat "$work/err3.txt")"
grep -q "^CheckCRC.*= No" "$ini" || fail "CheckCRC not saved as No"
timeout 10 "$work/harunoki" 2>/dev/null
status=$?
[[ $status -eq 0 ]] || fail "second instance exit status $status (want 0)"

# 4. A crashed instance leaves its lock behind; the next start must not be stopped by it.
kill -9 $first
wait $first 2>/dev/null
HARUNOKI_TEST_ANSWERS= "$work/harunoki" 2>/dev/null &
first=$!
sleep 2
kill -0 $first 2>/dev/null || fail "a crashed instance's lock stopped the next start"
kill $first
wait $first 2>/dev/null

# 5. Disk images named on the command line go into drives 1 and 2 (by the extension, or by
#    a D88 header whose disk size is the file's), and the machine gets two drives.
python3 - "$work" <<'PY'
import struct, sys
img = bytearray(0x2B0)
struct.pack_into('<I', img, 0x1C, len(img))
open(sys.argv[1] + '/game.d88', 'wb').write(img)
open(sys.argv[1] + '/second.img', 'wb').write(img)
PY
HARUNOKI_TEST_ANSWERS= "$work/harunoki" "$work/game.d88" "$work/second.img" 2>"$work/err5.txt" &
first=$!
sleep 2
kill -0 $first 2>/dev/null || fail "the start with disks did not keep running: $(cat "$work/err5.txt")"
kill $first
wait $first 2>/dev/null
grep -q "^disk1.*= $work/game.d88" "$ini" || fail "disk1 is not the first disk: $(grep '^disk' "$ini")"
grep -q "^disk2.*= $work/second.img" "$ini" || fail "disk2 is not the second disk: $(grep '^disk' "$ini")"
grep -q "^FDD.*= 2" "$ini" || fail "FDD was not raised to 2: $(grep '^FDD' "$ini")"
grep -q "HARUNOKI-MESSAGE" "$work/err5.txt" && fail "a message box came: $(cat "$work/err5.txt")"
echo PASS
