# Sourced by the scripts that run Windows programs under Wine. Everything
# lives in the build folder: its own prefix, one persistent wineserver, an
# Xvfb display, the ALSA null device as audio output and a folder mapped as
# the removable drive E: (the camera's flash drive).
ARDENO_ROOT=${ARDENO_ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]:-$0}")/.." && pwd)}
ARDENO_WINE_DIR=${ARDENO_WINE_DIR:-$ARDENO_ROOT/build/wine}
export WINEPREFIX="$ARDENO_WINE_DIR/prefix"
export WINEARCH=win64
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export ALSA_CONFIG_PATH="$ARDENO_WINE_DIR/asound.conf"
export ARDENO_DRIVE_E="$ARDENO_WINE_DIR/drive_e"
ARDENO_XVFB_DISPLAY=${ARDENO_XVFB_DISPLAY:-:97}
WINE64=/usr/lib/wine/wine64
WINESERVER=/usr/lib/wine/wineserver64
[ -x "$WINESERVER" ] || WINESERVER=/usr/lib/wine/wineserver
WINE_FONTS=/usr/share/wine/fonts
CJK_FONT=/usr/share/fonts/truetype/wqy/wqy-microhei.ttc

# A REG_MULTI_SZ value as a .reg file writes it: UTF-16LE strings, each
# ending in a zero, and one more zero at the end, as comma-separated bytes.
reg_multi_sz() {
    { printf '%s\0' "$@"; printf '\0'; } | iconv -f UTF-8 -t UTF-16LE | od -An -v -tx1 | tr -s ' \n' '  ' |
        sed 's/^ *//; s/ *$//; s/ /,/g'
}

# Starts Xvfb (when there is no display), prepares the prefix on first use
# and keeps one wineserver running for the whole run.
wine_start() {
    mkdir -p "$ARDENO_WINE_DIR" "$ARDENO_DRIVE_E"
    if [ ! -f "$ALSA_CONFIG_PATH" ]; then
        cat > "$ALSA_CONFIG_PATH" <<'CONF'
pcm.!default { type null }
ctl.!default { type hw card 0 }
pcm.null { type null }
CONF
    fi
    if [ -z "${DISPLAY:-}" ] || [ -n "${ARDENO_FORCE_XVFB:-}" ]; then
        export DISPLAY=$ARDENO_XVFB_DISPLAY
        if ! xdpyinfo -display "$DISPLAY" >/dev/null 2>&1; then
            Xvfb "$DISPLAY" -screen 0 1280x1024x24 -nolisten tcp </dev/null >"$ARDENO_WINE_DIR/xvfb.log" 2>&1 &
            echo $! > "$ARDENO_WINE_DIR/xvfb.pid"
            for _ in $(seq 1 50); do
                xdpyinfo -display "$DISPLAY" >/dev/null 2>&1 && break
                sleep 0.1
            done
        fi
    fi
    echo "$DISPLAY" > "$ARDENO_WINE_DIR/display"
    if [ ! -f "$WINEPREFIX/.ardeno-ready" ]; then
        rm -rf "$WINEPREFIX"
        "$WINE64" wineboot -i >"$ARDENO_WINE_DIR/wineboot.log" 2>&1 || true
        "$WINESERVER" -w
        ln -sfn "$ARDENO_DRIVE_E" "$WINEPREFIX/dosdevices/e:"
        touch "$WINEPREFIX/.ardeno-ready"
    fi
    # The prefix's settings, applied again whenever they change here.
    # E: is a removable drive; audio through ALSA (its default is null
    # here); windows are not managed, since Xvfb has no window manager:
    # Wine then draws frames and captions itself and closes windows at once.
    # Fonts: Wine's own Tahoma and Marlett are only used from the prefix's
    # Fonts folder (without Marlett the caption buttons are letters), and
    # CJK text in the dialog fonts shows as boxes unless they link to a CJK
    # font.
    local setup_version=3
    if [ "$(cat "$WINEPREFIX/.ardeno-setup" 2>/dev/null)" != "$setup_version" ]; then
        if [ -d "$WINE_FONTS" ]; then
            cp -f "$WINE_FONTS"/*.ttf "$WINE_FONTS"/*.fon "$WINEPREFIX/drive_c/windows/Fonts/"
        else
            echo "wine-env: $WINE_FONTS is missing (fonts-wine): captions and dialogs will look wrong" >&2
        fi
        [ -f "$CJK_FONT" ] || echo "wine-env: $CJK_FONT is missing (fonts-wqy-microhei): CJK text shows as boxes" >&2
        cat > "$ARDENO_WINE_DIR/setup.reg" <<'REG'
Windows Registry Editor Version 5.00

[HKEY_LOCAL_MACHINE\Software\Wine\Drives]
"e:"="floppy"

[HKEY_CURRENT_USER\Software\Wine\Drivers]
"Audio"="alsa"

[HKEY_CURRENT_USER\Software\Wine\X11 Driver]
"Managed"="N"
"Decorated"="Y"

[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink]
"Tahoma"=hex(7):@LINK@
"Tahoma Bold"=hex(7):@LINK@
"MS Shell Dlg"=hex(7):@LINK@
"MS Shell Dlg 2"=hex(7):@LINK@
REG
        sed -i "s/@LINK@/$(reg_multi_sz "wqy-microhei.ttc,WenQuanYi Micro Hei")/" "$ARDENO_WINE_DIR/setup.reg"
        # hex(7) holds UTF-16 text only in a UTF-16 file; regedit reads the
        # bytes of an 8-bit file as 8-bit text.
        { printf '\xff\xfe'; iconv -f UTF-8 -t UTF-16LE "$ARDENO_WINE_DIR/setup.reg"; } >"$ARDENO_WINE_DIR/setup16.reg"
        "$WINE64" regedit /S "$ARDENO_WINE_DIR/setup16.reg" </dev/null >/dev/null 2>&1 || true
        echo "$setup_version" > "$WINEPREFIX/.ardeno-setup"
    fi
    # Returns non-zero when a server is already up, which is fine.
    "$WINESERVER" -p </dev/null >/dev/null 2>&1 || true
    # Start Wine's service processes now, away from any caller's pipes.
    "$WINE64" cmd /c exit </dev/null >/dev/null 2>&1 || true
}

wine_stop() {
    "$WINESERVER" -k 2>/dev/null || true
    if [ -f "$ARDENO_WINE_DIR/xvfb.pid" ]; then
        kill "$(cat "$ARDENO_WINE_DIR/xvfb.pid")" 2>/dev/null || true
        rm -f "$ARDENO_WINE_DIR/xvfb.pid"
    fi
}
