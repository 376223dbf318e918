#!/bin/bash
# The whole suite: native unit and peer tests (sanitizers on), the win64
# tests under Wine, and a compile of the 32-bit build. Exits non-zero on any
# failure.
set -euo pipefail
cd "$(dirname "$0")/.."
JOBS=${JOBS:-$(nproc)}

step() { printf '\n=== %s ===\n' "$*"; }

step "native build"
cmake --preset native >/dev/null
cmake --build build/native -j"$JOBS"

step "native tests"
# The unit and the peer tests side by side.
ctest --test-dir build/native --output-on-failure --parallel "$JOBS"

step "win64 build"
cmake --preset win64 >/dev/null
cmake --build build/win64 -j"$JOBS"

step "our win64 setup package"
# The installer's end-to-end test installs it.
scripts/package.sh win64

step "win64 tests under Wine"
. scripts/wine-env.sh
trap wine_stop EXIT
wine_start
# Fixtures and the native results the Windows side must match.
export ARDENO_WIN_FIXTURES=$PWD/build/fixtures/win
mkdir -p "$ARDENO_WIN_FIXTURES"
build/native/bin/ardeno-fixture avi "$ARDENO_WIN_FIXTURES/harness.avi" --width 320 --height 240 --frames 40 \
    --scene moving --motion-start 10 --quality 85
build/native/bin/ardeno-cli frame "$ARDENO_WIN_FIXTURES/harness.avi" 7 "$ARDENO_WIN_FIXTURES/harness-7.bmp" >/dev/null
# A stream of several mapping windows, with sound and motion.
build/native/bin/ardeno-fixture tkm "$ARDENO_WIN_FIXTURES/harness.tkm" --width 320 --height 240 --frames 40 \
    --gop 10 --qscale 2 --scene noise --encoder own --lead-in >/dev/null
# The player's recordings: two to chain (a.avi made first, so listed first),
# one without motion, one of the camera's event mode, one 1280 wide.
P=$ARDENO_WIN_FIXTURES/player
rm -rf "$P" && mkdir -p "$P"
FIX=build/native/bin/ardeno-fixture
$FIX avi "$P/still.avi" --width 320 --height 240 --frames 10 --scene flat --scale 10 --rate 100
sleep 0.02
$FIX avi "$P/a.avi" --width 320 --height 240 --frames 30 --scene moving --motion-start 12 --scale 10 --rate 100
sleep 0.02
$FIX avi "$P/b.avi" --width 320 --height 240 --frames 20 --scene moving --scale 10 --rate 100
$FIX avi "$P/events.avi" --width 320 --height 240 --frames 20 --events 5,12
$FIX avi "$P/wide.avi" --width 1280 --height 1024 --frames 3 --scene colour
$FIX avi "$P/rtcd.avi" --width 320 --height 240 --frames 6 --rtcd 1,2,3,4,5
# A sound packet crosses the reader's first 1 MiB window end.
$FIX tkm "$P/sound.tkm" --width 320 --height 240 --frames 40 --gop 10 --qscale 2 --scene noise --encoder own \
    --lead-in --straddle 1048576 >/dev/null
$FIX m4v "$P/clip.m4v" --width 176 --height 144 --frames 12 --gop 5 --scene noise --qscale 4 >/dev/null
$FIX m4v "$P/colour.m4v" --width 176 --height 144 --frames 4 --gop 5 --scene colour --qscale 4 >/dev/null
ctest --test-dir build/win64 --output-on-failure
wine_stop
trap - EXIT

step "win32 compile"
cmake --preset win32 >/dev/null
cmake --build build/win32 -j"$JOBS"

step "all tests passed"
