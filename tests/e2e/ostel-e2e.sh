#!/bin/bash
# Ostel.exe under Wine, worked by the Windows-side driver: a write to the
# camera drive E: ends the program and leaves the 30-byte settings file and
# the ini file; a drive that cannot take the file shows the error and the
# program stays open until it is closed. Saves build/artifacts/ostel.png.
set -euo pipefail
OSTEL=$(realpath "$1")
DRIVER=$(realpath "$2")
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
. "$ROOT/scripts/wine-env.sh"
wine_start
export DISPLAY=$(cat "$ARDENO_WINE_DIR/display")
BIN=$(dirname "$OSTEL")
WORK=$BIN/../e2e/ostel
ARTIFACTS=$ROOT/build/artifacts
RUN="$ROOT/scripts/wine-run.sh"
mkdir -p "$ARTIFACTS"
rm -rf "$WORK"
mkdir -p "$WORK/run1" "$WORK/run2"
E=$ARDENO_DRIVE_E
CAPTION="Set Timelapse Camera Date and Time"

fail() { echo "FAIL: $*"; exit 1; }
ostel_pid=
cleanup() {
    [ -n "$ostel_pid" ] && kill "$ostel_pid" 2>/dev/null || true
    [ -f "$E/DCIM" ] && rm -f "$E/DCIM" || true
}
trap cleanup EXIT

ini_value() {  # file section key
    tr -d '\r' < "$1" | awk -F= -v s="[$2]" -v k="$3" '/^\[/{in_s=($0==s)} in_s && $1==k {print $2}'
}
expect_ini() {  # file section key value
    local got
    got=$(ini_value "$1" "$2" "$3")
    [ "$got" = "$4" ] || fail "$(basename "$(dirname "$1")")/$(basename "$1") [$2] $3 is '$got', expected '$4'"
}

# Wine draws the window frame itself (the test display has no window
# manager), so the screenshot shows the caption bar.
"$WINE64" reg add 'HKCU\Software\Wine\AppDefaults\Ostel.exe\X11 Driver' /v Decorated /d N /f >/dev/null 2>&1 || true
"$WINE64" reg add 'HKCU\Software\Wine\AppDefaults\Ostel.exe\X11 Driver' /v Managed /d N /f >/dev/null 2>&1 || true

# --- 1: a successful write, with the ini file in the current directory ------
rm -f "$BIN/Ostel.ini"
rm -rf "$E/DCIM"
printf '[window]\r\nx=100\r\ny=80\r\n[settings]\r\ncDrive=67\r\nnInterval=3600\r\nnLightCutOff=30\r\nnFlicker=0\r\n' \
    > "$WORK/run1/Ostel.ini"
(cd "$WORK/run1" && exec "$RUN" "$OSTEL") &
ostel_pid=$!
$RUN "$DRIVER" ostel-wait | tr -d '\r' || fail "the clock tool did not open"
sleep 1
xid=$(xwininfo -display "$DISPLAY" -name "$CAPTION" 2>/dev/null | awk '/Window id:/{print $4}')
if [ -n "$xid" ]; then
    import -display "$DISPLAY" -window "$xid" "$ARTIFACTS/ostel.png" || echo "note: no screenshot"
fi
$RUN "$DRIVER" ostel-write E 0 2 30 2009-03-01 14:25:37 success | tr -d '\r' | tee "$WORK/run1.log"
grep -q "ended after success" "$WORK/run1.log" || fail "run 1: $(cat "$WORK/run1.log")"
wait "$ostel_pid" || true
ostel_pid=

FILE=$E/DCIM/100ZPX/registry.ldr
[ -f "$FILE" ] || fail "no $FILE"
# Record 40: 150 s, 32766, cut-off 4096 (30 loads as OFF), 180, 60 Hz (833),
# 60, 2, 0; record 41: 14:25:37 -> 29490, 2009-03-01 -> 14945.
printf '\xb6\xc3\x10\x00\x28\x96\x00\xfe\x7f\x00\x10\xb4\x00\x41\x03\x3c\x00\x02\x00\x00\x00\xb6\xc3\x04\x00\x29\x32\x73\x61\x3a' \
    > "$WORK/expected.ldr"
[ "$(stat -c %s "$FILE")" = 30 ] || fail "registry.ldr is $(stat -c %s "$FILE") bytes"
cmp -l "$WORK/expected.ldr" "$FILE" || fail "registry.ldr differs (offset, expected, got: octal)"

INI=$WORK/run1/Ostel.ini
expect_ini "$INI" window x 100
expect_ini "$INI" window y 80
expect_ini "$INI" settings cDrive 69
expect_ini "$INI" settings nInterval 150
expect_ini "$INI" settings nLightCutOff 50
expect_ini "$INI" settings nFlicker 833
[ ! -e "$BIN/Ostel.ini" ] || fail "the ini file was written beside the program, not in the current directory"

# --- 2: a drive that cannot take the file ------------------------------------
# A plain file named DCIM keeps both folders from being made.
rm -rf "$E/DCIM"
: > "$E/DCIM"
(cd "$WORK/run2" && exec "$RUN" "$OSTEL") &
ostel_pid=$!
$RUN "$DRIVER" ostel-write E 1 0 0 2010-01-02 03:04:05 error | tr -d '\r' | tee "$WORK/run2.log"
grep -q "still open after the error" "$WORK/run2.log" || fail "run 2: $(cat "$WORK/run2.log")"
grep -q "ended on close" "$WORK/run2.log" || fail "run 2 did not end"
wait "$ostel_pid" || true
ostel_pid=
rm -f "$E/DCIM"
# No ini in that current directory: it goes beside the program.
[ -f "$BIN/Ostel.ini" ] || fail "no ini file beside the program"
[ ! -e "$WORK/run2/Ostel.ini" ] || fail "ini file written in the current directory"
expect_ini "$BIN/Ostel.ini" settings cDrive 69
expect_ini "$BIN/Ostel.ini" settings nInterval 3600
expect_ini "$BIN/Ostel.ini" settings nFlicker 833
rm -f "$BIN/Ostel.ini"
echo "ostel e2e: ok"
