#!/bin/bash
# Makes a demo recording with the fixture tool, shows what the decoding core
# makes of it (header values, frame 30 decoded into a bitmap, the first
# motion) and opens it in the player under Wine: on the display in $DISPLAY
# when there is one, until the player is closed; otherwise on an Xvfb display
# of its own, where it plays for 3 s and a screenshot is saved.
set -euo pipefail
cd "$(dirname "$0")/.."
BIN=build/native/bin
WINBIN=build/win64/bin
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

DEMO="Z:$(realpath "$OUT/demo.avi" | tr / '\\')"
. scripts/wine-env.sh
app_defaults() {  # Y on a desktop (its window manager frames the window), N on Xvfb
    for value in Managed Decorated; do
        "$WINE64" reg add 'HKCU\Software\Wine\AppDefaults\Ardeno.exe\X11 Driver' /v "$value" /d "$1" /f \
            >/dev/null 2>&1 || true
    done
}

if [ -n "${DISPLAY:-}" ] && xdpyinfo -display "$DISPLAY" >/dev/null 2>&1; then
    echo "--- Ardeno.exe $OUT/demo.avi on $DISPLAY (close the player to finish)"
    wine_start
    app_defaults Y
    scripts/wine-run.sh "$WINBIN/Ardeno.exe" "$DEMO" || true
    wine_stop
    exit 0
fi

echo "--- Ardeno.exe $OUT/demo.avi on an Xvfb display"
unset DISPLAY
trap wine_stop EXIT
wine_start
export DISPLAY=$(cat "$ARDENO_WINE_DIR/display")
app_defaults N
(exec scripts/wine-run.sh "$WINBIN/Ardeno.exe" "$DEMO") &
player=$!
LOG=$OUT/run.log
scripts/wine-run.sh "$WINBIN/windriver.exe" player wait sleep 3000 print-status 3 rect | tr -d '\r' >"$LOG" || {
    cat "$LOG"
    kill $(pgrep -P "$player") "$player" 2>/dev/null || true
    exit 1
}
read -r _ _ x y w h < <(grep '^rect main' "$LOG")
mkdir -p build/artifacts
import -display "$DISPLAY" -window root -crop "${w}x${h}+${x}+${y}" +repage build/artifacts/run.png
echo "playing, $(grep '^status 3' "$LOG" | cut -d' ' -f3-) after 3 s"
echo "screenshot: $(realpath build/artifacts/run.png)"
scripts/wine-run.sh "$WINBIN/windriver.exe" player close | tr -d '\r'
wait "$player" || true
