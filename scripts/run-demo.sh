#!/bin/bash
# Makes a demo recording with the fixture tool and shows what the decoding
# core makes of it: header values, and frame 30 decoded into a bitmap.
set -euo pipefail
cd "$(dirname "$0")/.."
BIN=build/native/bin
OUT=build/demo
mkdir -p "$OUT"
"$BIN/ardeno-fixture" avi "$OUT/demo.avi" --width 640 --height 480 --frames 60 --scene moving \
    --motion-start 20 --scale 10 --rate 100 --signature "Tavoke ZPX"
echo "--- ardeno-cli info $OUT/demo.avi"
"$BIN/ardeno-cli" info "$OUT/demo.avi"
echo "--- ardeno-cli frame $OUT/demo.avi 30 $OUT/demo-frame30.bmp"
"$BIN/ardeno-cli" frame "$OUT/demo.avi" 30 "$OUT/demo-frame30.bmp"
echo "--- ardeno-cli motion $OUT/demo.avi"
"$BIN/ardeno-cli" motion "$OUT/demo.avi"
