#!/bin/bash
# Ardeno.exe under Wine, worked by the Windows-side driver: two recordings
# from the command line play, pause, seek, search motion as ardeno-cli does,
# save a frame through the save dialog (the recorded bytes) and step from one
# to the other; closing writes the settings file in its order. One start per
# language with the burnt-in timestamp and the about box, one with a missing
# file (the message window), one at 30 frames per second whose frames shown
# are measured (reported, not asserted). Screenshots go to build/artifacts/.
set -euo pipefail
PLAYER=$(realpath "$1")
DRIVER=$(realpath "$2")
E2E=player
. "$(dirname "$0")/player-driver.sh"

# The recordings: two to chain (a.avi made first, so listed first) and a
# 1280 x 1024 one of 30 frames per second (rate / scale).
$FIX avi "$WORK/a.avi" --width 320 --height 240 --frames 30 --scene moving --motion-start 12 --scale 10 --rate 100
sleep 0.05
$FIX avi "$WORK/b.avi" --width 320 --height 240 --frames 40 --scene moving --scale 10 --rate 100
$FIX avi "$WORK/wide.avi" --width 1280 --height 1024 --frames 90 --scene moving --scale 1 --rate 30

# Wine draws the window frame itself (the test display has no window
# manager), so the screenshots show the caption bar.
"$WINE64" reg add 'HKCU\Software\Wine\AppDefaults\Ardeno.exe\X11 Driver' /v Decorated /d N /f >/dev/null 2>&1 || true
"$WINE64" reg add 'HKCU\Software\Wine\AppDefaults\Ardeno.exe\X11 Driver' /v Managed /d N /f >/dev/null 2>&1 || true

# The bottom 16 rows of a 320 x 240 frame shown at zoom 100 (centred in the
# picture): "burnt" when black with white text in it, as the timestamp is.
timestamp_band() {  # log
    local x y w h
    read -r _ _ x y w h < <(grep '^rect picture' "$WORK/$1.log" | tail -n 1)
    import -display "$DISPLAY" -window root -crop "320x16+$((x + (w - 320) / 2))+$((y + (h - 240) / 2 + 224))" \
        +repage "$WORK/band-$1.png"
    convert "$WORK/band-$1.png" -colorspace Gray -format '%[fx:mean < 0.3 && maxima > 0.99 ? 1 : 0]' info:
}
status3_frame() {  # log: N of the last "status 3 Frame N"
    awk '$1=="status" && $2=="3" {n=$NF} END {print n}' "$WORK/$1.log"
}
motion() {  # file [cli options]: the frame ardeno-cli motion finds
    "$NATIVE/ardeno-cli" motion "$@" | awk '$1=="found" {print $2}'
}

# --- 1: two recordings from the command line -----------------------------------
rm -f "$INI"
FORWARD=$(motion "$WORK/a.avi")
BACKWARD=$(motion "$WORK/a.avi" --from 29 --backward)
[ -n "$FORWARD" ] && [ -n "$BACKWARD" ] || fail "ardeno-cli motion found nothing in a.avi"
start_player "$WORK/a.avi" "$WORK/b.avi"
# The first recording plays at once at its own speed (rate 100 / scale 10).
drive main wait expect-caption a.avi expect-status 0 a.avi expect-status 1 320x240 expect-status 2 "Frames = 30" \
    expect-status 4 "Zoom = 1" expect-text lblRate 10 playing click sbPause expect-caption a.avi \
    seek 20 expect-status 3 "Frame 21" rect
screenshot main main player-zoom100.png
[ "$(timestamp_band main)" = 0 ] || fail "a timestamp band with g_bEmbedTime off"
# Across the two entries: playing on from a.avi's end opens b.avi; single
# steps there, and Backward 1 Frame from b.avi's frame 0 goes back to a.avi's
# last frame.
drive main seek 27 click sbForward expect-caption b.avi expect-status 0 b.avi expect-status 2 "Frames = 40" playing \
    click sbPause expect-caption b.avi seek 1 expect-status 3 "Frame 2" click sbNext expect-status 3 "Frame 3" \
    click sbPrevious click sbPrevious expect-status 3 "Frame 1" click sbPrevious \
    expect-caption a.avi expect-status 2 "Frames = 30" expect-status 3 "Frame 30"
# Motion search forwards from frame 0 and backwards from the last frame find
# what ardeno-cli motion finds; the label says "Found". (The search mode stays
# on afterwards: playing on into another entry would search it.)
drive main seek 0 expect-status 3 "Frame 1" type edtMotionThreshold 50 click sbSearchForward \
    expect-status 3 "Frame $((FORWARD + 1))" expect-visible lblSearchFound 1 expect-visible lblSrchMsg 0 \
    seek 29 click sbSearchBackward expect-status 3 "Frame $((BACKWARD + 1))" expect-visible lblSearchFound 1
# The frame shown, saved through the save dialog, is the recorded JPEG.
drive main seek 7 print-status 3 save "$(winpath "$WORK/saved.jpg")" close
N=$(status3_frame main)
[ "$N" = 8 ] || fail "the seek bar at 7 shows frame '$N'"
grep -q "^proposed \".*tkfrm$(printf %05d "$N").jpg\"" "$WORK/main.log" || fail "proposed name: $(grep ^proposed "$WORK/main.log")"
"$NATIVE/ardeno-cli" frame "$WORK/a.avi" $((N - 1)) "$WORK/expected.jpg" >/dev/null
cmp "$WORK/expected.jpg" "$WORK/saved.jpg" || fail "the saved frame differs from ardeno-cli frame $((N - 1))"
echo "saved frame $N equals ardeno-cli frame $((N - 1)) ($(stat -c %s "$WORK/saved.jpg") bytes)"
ended

# Closing wrote the player's 23 keys in their order, with this run's values;
# the diagnostics window then added its own five to the two sections.
[ -f "$INI" ] || fail "no Ardeno.ini beside the program"
keys=$(tr -d '\r' <"$INI" | awk 'NF {sub(/=.*/, ""); printf "%s ", $0}')
expected="[window] nMainWinX nMainWinY nMainWinWidth nMainWinHeight nDiagWinX nDiagWinY [settings] bShowExpo \
bShowTimes bDumpRTCData nFrmRate nZoom nMotionThreshold nInt1 nInt2 nInt3 nAVIQuant nFlicker nResolution0 \
nResolution1 nResolution2 nResolution3 cDrive wCamMode g_bEmbedTime g_nDeblockMethod g_bShowBadFrames \
bReportAllFrames bCheckSpuriousEOI "
[ "$keys" = "$expected" ] || fail "Ardeno.ini keys: $keys"
ini_value() {  # section key
    tr -d '\r' <"$INI" | awk -F= -v s="[$1]" -v k="$2" '/^\[/{in_s=($0==s)} in_s && $1==k {print $2}'
}
expect_ini() {  # section key value
    [ "$(ini_value "$1" "$2")" = "$3" ] || fail "Ardeno.ini [$1] $2 is '$(ini_value "$1" "$2")', expected '$3'"
}
read -r _ _ x y w h < <(grep '^rect main' "$WORK/main.log" | tail -n 1)
expect_ini window nMainWinX "$x"
expect_ini window nMainWinY "$y"
expect_ini window nMainWinWidth "$w"
expect_ini window nMainWinHeight "$h"
expect_ini settings nFrmRate 10
expect_ini settings nZoom 100
expect_ini settings nMotionThreshold 50
expect_ini settings cDrive 67
expect_ini settings g_bEmbedTime 0
expect_ini settings g_nDeblockMethod 2
echo "Ardeno.ini: 23 keys in order, then the diagnostics window's 5"

# --- 2: 30 frames per second at 1280 x 1024, and the three zooms -------------------
rm -f "$INI"
start_player "$WORK/wide.avi"
drive wide wait expect-text lblRate 30 expect-status 1 1280x1024 expect-status 4 "Zoom = 0.50" click sbPause \
    seek 70 expect-status 3 "Frame 71" rect
screenshot wide main player-zoom50.png
# From frame 1 until playback wraps round to it: as the recording set the
# speed at its opening, then with the speed bar set to 30 once more (the
# step then comes from the time the last frame took).
drive wide click sbStop expect-status 3 "Frame 1" click sbForward measure 8000 click sbPause \
    speed 30 expect-text lblRate 30 click sbStop click sbForward measure 8000 click sbPause
# A left click on the picture: 50 -> 100; the popup's Var zoom fills the box.
drive wide seek 70 expect-status 3 "Frame 71" picture-click expect-status 4 "Zoom = 1" rect
screenshot wide main player-zoom100-wide.png
drive wide command IDM_Varzoom1 expect-status 4 "Zoom = Variable" rect
screenshot wide main player-zoom-variable.png
drive wide close
ended
build_type=$(awk -F= '/^CMAKE_BUILD_TYPE:/ {print $2}' "$BIN/../CMakeCache.txt" 2>/dev/null || true)
echo "30 fps playback of 1280 x 1024 frames ($build_type build):"
grep '^measure:' "$WORK/wide.log" | sed '1s/^/  as opened: /; 2s/^/  speed bar set again: /'

# --- 3: the five languages, with the timestamp burnt into the picture ------------------
for language in 1 2 3 4 5; do
    printf '[settings]\r\nTestLanguage=%d\r\ng_bEmbedTime=1\r\n' "$language" >"$INI"
    start_player "$WORK/a.avi"
    drive "lang$language" wait language "$language" click sbPause seek 20 expect-status-format 3 kFmtFrame 21 \
        expect-status-format 4 kFmtZoomWhole 1 expect-tr gbSeek kMainSeek expect-tr gbPlayList kMainPlayList \
        expect-tr Thresh kMainThreshold rect
    screenshot "lang$language" main "player-language$language.png"
    [ "$(timestamp_band "lang$language")" = 1 ] || fail "no timestamp burnt into the picture (language $language)"
    drive "lang$language" language "$language" about-open
    screenshot "lang$language" about "about-language$language.png"
    drive "lang$language" about-close close
    ended
done

# --- 4: a recording that is not there ---------------------------------------------------
# "File Not Found" in the message window; after OK the program ends.
rm -f "$INI"
start_player "$WORK/missing.avi"
drive missing message-wait
screenshot missing message message-not-found.png
drive missing message-ok
ended
echo "player e2e: ok ($SECONDS s)"
