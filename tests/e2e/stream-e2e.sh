#!/bin/bash
# Ardeno.exe under Wine with the stream recordings, on the tests' sound server
# (a PulseAudio null sink that plays at the real rate, scripts/wine-env.sh).
# 1. The sound output gives buffers back at the real rate.
# 2. A ".tkm" of a minute of sound, opened from the command line, plays to its
#    end paced by its sound while the window driver reads the elapsed-time
#    panel: the run lasts as long as the sound, the pictures follow one
#    another, and the drift between picture time and sound time is reported.
# 3. A ".m4v" picture with each post-filter method, on the screen exactly as
#    ardeno-cli decodes it; a ".tkm" picture with its timestamp burnt in; the
#    diagnostics window showing the quantiser. Screenshots go to
#    build/artifacts/.
set -euo pipefail
PLAYER=$(realpath "$1")
DRIVER=$(realpath "$2")
E2E=stream
. "$(dirname "$0")/player-driver.sh"

# The picture shown sits in the middle of the picture box, a stream's at its
# own size (zoom 100), its band below it when the band is on.
picture_crop() {  # log width height [rows from the top] [rows]
    local x y w h
    read -r _ _ x y w h < <(grep '^rect picture' "$WORK/$1.log" | tail -n 1)
    echo "$2x${5:-$3}+$((x + (w - $2) / 2))+$((y + (h - $3) / 2 + ${4:-0}))"
}
ini() {  # key=value...: the settings the next start reads
    { printf '[settings]\r\n'; printf '%s\r\n' "$@"; } >"$INI"
}

# --- 1: the sound output plays at the real rate -------------------------------
# 64 buffers of 62.25 ms; the output's own start-up delay comes on top.
audio=$(cat "$ARDENO_WINE_DIR/audio")
[ "$audio" = pulse ] || fail "the sound output is '$audio', not the PulseAudio null sink: pacing cannot be tested"
# A sound server just started renders its first seconds slowly: one short
# play first, as the player's first recording would.
"$RUN" "$DRIVER" sound-rate 32 3 >/dev/null
rate=$("$RUN" "$DRIVER" sound-rate 64 3 | tr -d '\r')
echo "$rate"
back=$(awk '/back after/ {for (i = 1; i < NF; ++i) if ($i == "after") {print $(i + 1); exit}}' <<<"$rate")
[ -n "$back" ] && [ "$back" -ge 3900 ] && [ "$back" -le 4200 ] ||
    fail "3984 ms of sound came back after '${back}' ms (expected 3900..4200)"

# --- 2: a minute of sound paces the pictures -----------------------------------
# One key picture each (each carries its elapsed time, the only picture
# number the player shows for a .tkm), whole sound blocks in front of each.
PICTURES=600
RATE=10
$FIX tkm "$WORK/minute.tkm" --width 176 --height 144 --frames $PICTURES --rate $RATE --gop 1 --audio 16000 \
    --scene moving >/dev/null
info=$("$NATIVE/ardeno-cli" info "$WORK/minute.tkm")
bytes=$(awk -F: '/^audio bytes/ {print $2 + 0}' <<<"$info")
last_elapsed=$(awk -F: '/^elapsed/ {print $2 + 0}' <<<"$info")
# 249 samples per 128-byte block at 16 kHz.
SOUND_MS=$(( bytes / 128 * 249 * 1000 / 16000 ))
# The driver watches from before the player starts, so it sees the first
# picture come.
watch_minute() {
    rm -f "$INI"
    "$WINE64" "$DRIVER" player watch-play 90000 </dev/null >"$WORK/watch.raw" 2>&1 &
    watch_pid=$!
    for _ in $(seq 1 100); do
        grep -q '^watching' "$WORK/watch.raw" && break
        sleep 0.1
    done
    start_player "$WORK/minute.tkm"
    local status=0
    wait "$watch_pid" || status=$?
    watch_pid=
    return $status
}
# Once, on a CI machine, no player window came here within the watch's time
# and nothing told why. Such a start prints the processes, windows and
# screen of the session, and the player is started once more: a second
# start without a window fails the run.
if ! watch_minute; then
    cat "$WORK/watch.raw"
    grep -q '^first' "$WORK/watch.raw" && fail "windriver watch-play"
    echo "NOTE: no player window came; the processes and windows there were:"
    pgrep -af '\.exe|wine' || true
    "$RUN" "$DRIVER" windows || true
    import -display "$DISPLAY" -window root "$ARTIFACTS/stream-no-window.png" || true
    stop_player
    watch_minute || { cat "$WORK/watch.raw"; fail "windriver watch-play (the player's second start)"; }
fi
tr -d '\r' <"$WORK/watch.raw" >"$WORK/watch.log"
drive minute close
ended
# Picture k's elapsed time as the player shows it: the sound bytes in front
# of it counted at the camera's 16,276 samples per second (162 per 1/100 s).
report=$(awk -v pictures=$PICTURES -v rate=$RATE -v sound=$SOUND_MS -v lastcs="$last_elapsed" '
    function fail(why) { print "FAIL: " why; failed = 1; exit }
    BEGIN {
        for (k = 0; k < pictures; ++k) picture[int(int(k * 16000 / (rate * 249)) * 249 / 162)] = k
        if (picture[lastcs] != pictures - 1) fail("the recording'"'"'s last elapsed time " lastcs " is not picture " pictures - 1 "'"'"'s")
    }
    $1 == "first" && /Elapsed/ { fail("a picture was shown before the driver watched: " $0) }
    $1 == "gap" { blind = 1; next }
    $1 == "shown" {
        split($0, q, "\""); n = split(q[2], f, /[: .]+/)
        cs = ((f[n - 3] * 60 + f[n - 2]) * 60 + f[n - 1]) * 100 + f[n]
        if (!(cs in picture)) fail("elapsed time " q[2] " is no picture'"'"'s")
        k = picture[cs]
        if (shown == 0) { first = k; t0 = $2 }
        else if (k != last + 1) {
            if (!blind) fail("picture " last + 1 " to " k - 1 " not shown (after " last ", at " $2 " ms)")
            unseen += k - last - 1
        }
        blind = 0; last = k; ++shown; at = $2
        drift = ($2 - t0) - (k - first) * 1000 / rate
        if (drift > worst || -drift > worst) worst = drift < 0 ? -drift : drift
    }
    $1 == "stopped" { stopped = $2 }
    END {
        if (failed) exit 1
        if (!stopped) { print "FAIL: the end of playback was not seen"; exit 1 }
        run = stopped - t0
        printf "sound %d ms, run %d ms from the first picture to the end (%+.1f%%)\n", sound, run, (run - sound) * 100 / sound
        printf "pictures shown: %d..%d of 0..%d (%d seen, %d passed while the driver was not reading)\n", first, last, pictures - 1, shown, unseen
        printf "drift of picture time (number / %d per s) against time since the first picture: max %.0f ms, final %.0f ms\n", rate, worst, drift
        if (first > 1) { print "FAIL: the first picture shown is " first; exit 1 }
        if (run < sound * 0.95 || run > sound * 1.05) { print "FAIL: the run is not within 5% of the sound"; exit 1 }
        if (worst > 300) { print "FAIL: pictures and sound drift apart by " worst " ms"; exit 1 }
        # The pictures decoded ahead when the stream ends still show.
        if (last < pictures - 1) { print "FAIL: playback ended at picture " last " of 0.." pictures - 1; exit 1 }
    }' "$WORK/watch.log") || { echo "$report"; grep -E '^(first|stopped|reads)' "$WORK/watch.log"; fail "the .tkm run"; }
echo "$report"
grep '^reads' "$WORK/watch.log"

# --- 3: post-filter methods on the screen, as ardeno-cli decodes them ------------
# Coarse quantising of a detailed scene, so that each method shows.
$FIX m4v "$WORK/coarse.m4v" --width 320 --height 240 --frames 12 --gop 6 --scene detail --qscale 24 >/dev/null
# Wine draws the window frame itself (no window manager on the test display).
"$WINE64" reg add 'HKCU\Software\Wine\AppDefaults\Ardeno.exe\X11 Driver' /v Decorated /d N /f >/dev/null 2>&1 || true
for method in 0 1 2; do
    ini "g_nDeblockMethod=$method" "nZoom=100"
    start_player "$WORK/coarse.m4v"
    # Stop shows the first picture again.
    drive "m4v$method" wait expect-caption coarse.m4v click sbStop expect-status 3 "Frame 1" rect
    screenshot "m4v$method" main "m4v-deblock$method.png"
    import -display "$DISPLAY" -window root -crop "$(picture_crop "m4v$method" 320 240)" +repage "$WORK/shown$method.png"
    drive "m4v$method" close
    ended
    "$NATIVE/ardeno-cli" frame "$WORK/coarse.m4v" 0 "$WORK/decoded$method.bmp" --deblock "$method" >/dev/null
    convert "$WORK/decoded$method.bmp" "$WORK/decoded$method.png"
    differ=$(compare -metric AE "$WORK/shown$method.png" "$WORK/decoded$method.png" null: 2>&1 || true)
    [ "$differ" = 0 ] || fail "post-filter $method: $differ pixels on the screen differ from ardeno-cli frame 0 --deblock $method"
done
for pair in "0 1" "1 2" "0 2"; do
    read -r a b <<<"$pair"
    differ=$(compare -metric AE "$WORK/shown$a.png" "$WORK/shown$b.png" null: 2>&1 || true)
    [ "$differ" != 0 ] || fail "post-filter methods $a and $b show the same picture"
    echo "post-filter $a against $b: $differ pixels differ"
done

# --- 4: the timestamp band of a .tkm and the diagnostics window -------------------
# Only key pictures carry a time to burn in: one each. The own encoder keeps
# the quantiser at --qscale throughout.
$FIX tkm "$WORK/short.tkm" --width 320 --height 240 --frames 60 --rate 10 --gop 1 --qscale 6 --encoder own \
    --scene moving >/dev/null
ini "g_bEmbedTime=1" "ShowDiags=1" "nZoom=100"
start_player "$WORK/short.tkm"
drive short wait diags-click cbShowQuant sleep 1500 click sbPause diags-text lblQNum diags-text lblQDisp rect
grep -q '^diags lblQNum "6"$' "$WORK/short.log" || fail "the quantiser shown: $(grep lblQNum "$WORK/short.log")"
grep -q '^diags lblQDisp "\*\*\*\*\*\*"$' "$WORK/short.log" || fail "the quantiser bar: $(grep lblQDisp "$WORK/short.log")"
screenshot short main tkm-timestamp.png
# The 16 rows under the 320 x 240 picture: black with white text.
import -display "$DISPLAY" -window root -crop "$(picture_crop short 320 256 240 16)" +repage "$WORK/band.png"
burnt=$(convert "$WORK/band.png" -colorspace Gray -format '%[fx:mean < 0.3 && maxima > 0.99 ? 1 : 0]' info:)
[ "$burnt" = 1 ] || fail "no timestamp burnt under the .tkm picture"
# A step lists the key picture's position in the diagnostics list.
drive short click sbNext diags-rect
screenshot short diags diagnostics.png
drive short close
ended
echo "stream e2e: ok ($SECONDS s)"
