#!/bin/bash
# Decoding speed against the peer libraries, and the player's frame path,
# ".tkm" path and motion search against the decoding they rest on, measured
# in the same run and printed as ratios. Fixtures come from the bench build's
# fixture tool (Release: the 20,000-frame recording takes seconds, not
# minutes).
# usage: bench.sh [--quick]   (or BENCH_QUICK=1): each comparison runs one
# short round, enough to prove it builds and runs, not to compare speeds.
set -euo pipefail
cd "$(dirname "$0")/.."
quick=${BENCH_QUICK:-}
[ "${1:-}" = --quick ] && quick=1
JOBS=$(nproc)
cmake --preset bench >/dev/null
cmake --build build/bench -j"$JOBS"
FIX=build/bench/fixtures
mkdir -p "$FIX"
TOOL=build/bench/bin/ardeno-fixture
make_fixture() {
    local out=$1
    shift
    [ -f "$out" ] || "$TOOL" avi "$out" "$@"
}
make_fixture "$FIX/vga.avi" --width 640 --height 480 --frames 40 --scene detail --quality 85
make_fixture "$FIX/sxga.avi" --width 1280 --height 1024 --frames 20 --scene detail --quality 85
make_fixture "$FIX/events100k.avi" --width 64 --height 48 --frames 100000 --scene flat --quality 50 \
    --events 5,500,5000,50000,99999
# The motion search's long recording: a drifting colour scene (no frame is
# a copy of the one before); a quick run walks a tenth of it.
if [ -n "$quick" ]; then
    make_fixture "$FIX/motion2k.avi" --width 320 --height 240 --frames 2000 --scene colour --quality 85
else
    make_fixture "$FIX/motion20k.avi" --width 320 --height 240 --frames 20000 --scene colour --quality 85
fi
make_stream() {
    local out=$1
    shift
    [ -f "$out" ] || "$TOOL" m4v "$out" "$@" >/dev/null
}
make_stream "$FIX/vga.m4v" --width 640 --height 480 --frames 60 --gop 12 --qscale 4 --scene detail
make_stream "$FIX/hd720.m4v" --width 1280 --height 720 --frames 40 --gop 12 --qscale 4 --scene colour
# The .tkm path: the camera's own encoding (moving vectors) with its sound,
# 25 pictures a second: the pictures decoded ahead hold less sound than the
# player's start hands the device, the harder case for the ring.
make_tkm() {
    local out=$1
    shift
    [ -f "$out" ] || "$TOOL" tkm "$out" --encoder own --gop 10 --qscale 4 --scene colour --audio 16000 --rate 25 \
        "$@" >/dev/null
}
make_tkm "$FIX/vga25.tkm" --width 640 --height 480 --frames 60
make_tkm "$FIX/qvga25.tkm" --width 320 --height 240 --frames 120
build/bench/bin/ardeno_bench ${quick:+--quick} "$FIX"
