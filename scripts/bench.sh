#!/bin/bash
# Decoding speed against the peer libraries, measured in the same run and
# printed as ratios ours/peer. Fixtures come from the native fixture tool.
# usage: bench.sh [--quick]   (or BENCH_QUICK=1): each comparison runs one
# short round, enough to prove it builds and runs, not to compare speeds.
set -euo pipefail
cd "$(dirname "$0")/.."
quick=${BENCH_QUICK:-}
[ "${1:-}" = --quick ] && quick=1
JOBS=$(nproc)
cmake --preset native >/dev/null
cmake --build build/native -j"$JOBS" --target ardeno-fixture
cmake --preset bench >/dev/null
cmake --build build/bench -j"$JOBS"
FIX=build/bench/fixtures
mkdir -p "$FIX"
TOOL=build/native/bin/ardeno-fixture
make_fixture() {
    local out=$1
    shift
    [ -f "$out" ] || "$TOOL" avi "$out" "$@"
}
make_fixture "$FIX/vga.avi" --width 640 --height 480 --frames 40 --scene detail --quality 85
make_fixture "$FIX/sxga.avi" --width 1280 --height 1024 --frames 20 --scene detail --quality 85
make_fixture "$FIX/events100k.avi" --width 64 --height 48 --frames 100000 --scene flat --quality 50 \
    --events 5,500,5000,50000,99999
make_stream() {
    local out=$1
    shift
    [ -f "$out" ] || "$TOOL" m4v "$out" "$@" >/dev/null
}
make_stream "$FIX/vga.m4v" --width 640 --height 480 --frames 60 --gop 12 --qscale 4 --scene detail
make_stream "$FIX/hd720.m4v" --width 1280 --height 720 --frames 40 --gop 12 --qscale 4 --scene colour
build/bench/bin/ardeno_bench ${quick:+--quick} "$FIX"
