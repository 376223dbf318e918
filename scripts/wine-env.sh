# Sourced by the scripts that run Windows programs under Wine. Everything
# lives in the build folder: its own prefix, one persistent wineserver, an
# Xvfb display, a PulseAudio daemon whose null sink plays sound at the real
# rate (the ALSA null device when it cannot start) and a folder mapped as the
# removable drive E: (the camera's flash drive).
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

# The sound server of this Wine folder alone: its socket, state and
# configuration live here, so Wine folders used side by side never share a
# daemon, and no user or system configuration is read. A socket path must
# fit in 108 bytes: a long folder gets its socket folder under /tmp.
ARDENO_PULSE_DIR=$ARDENO_WINE_DIR/pulse
ARDENO_PULSE_RUN=$ARDENO_PULSE_DIR/run
if [ ${#ARDENO_PULSE_RUN} -gt 90 ]; then
    ARDENO_PULSE_RUN=${TMPDIR:-/tmp}/ardeno-pulse-$(printf %s "$ARDENO_WINE_DIR" | md5sum | cut -c1-16)
fi
export PULSE_RUNTIME_PATH=$ARDENO_PULSE_RUN
export PULSE_STATE_PATH=$ARDENO_PULSE_DIR/state
export PULSE_CONFIG_PATH=$ARDENO_PULSE_DIR
export PULSE_CONFIG=$ARDENO_PULSE_DIR/daemon.conf
export PULSE_CLIENTCONFIG=$ARDENO_PULSE_DIR/client.conf
export PULSE_COOKIE=$ARDENO_PULSE_DIR/cookie
export PULSE_SERVER=unix:$ARDENO_PULSE_RUN/native

# A REG_MULTI_SZ value as a .reg file writes it: UTF-16LE strings, each
# ending in a zero, and one more zero at the end, as comma-separated bytes.
reg_multi_sz() {
    { printf '%s\0' "$@"; printf '\0'; } | iconv -f UTF-8 -t UTF-16LE | od -An -v -tx1 | tr -s ' \n' '  ' |
        sed 's/^ *//; s/ *$//; s/ /,/g'
}

pulse_running() {
    [ -S "$ARDENO_PULSE_RUN/native" ] && [ "$(pactl get-default-sink 2>/dev/null)" = ardeno_null ]
}

# Starts the sound server unless it runs already: a null sink, which
# consumes sound on the clock as a sound card would, is the default sink;
# clients come in through the native protocol on this folder's socket. An
# idle null sink renders two seconds at a time, and a stream that joins it
# waits that out (Wine then slows its own clock for the first two seconds):
# a silent loopback kept on the sink holds its blocks short, as a sound
# card's buffer is. The daemon stays until pulse_stop.
pulse_start() {
    if ! command -v pulseaudio >/dev/null || ! command -v pactl >/dev/null; then
        echo "pulseaudio is not installed (scripts/bootstrap.sh installs it)"
        return 1
    fi
    pulse_running && return 0
    mkdir -p "$ARDENO_PULSE_RUN" "$PULSE_STATE_PATH"
    chmod 700 "$ARDENO_PULSE_RUN"
    cat > "$ARDENO_PULSE_DIR/default.pa" <<PA
load-module module-null-sink sink_name=ardeno_null
set-default-sink ardeno_null
load-module module-null-source source_name=ardeno_silence
load-module module-loopback source=ardeno_silence sink=ardeno_null latency_msec=100 source_dont_move=true sink_dont_move=true
load-module module-native-protocol-unix auth-anonymous=1 socket=$ARDENO_PULSE_RUN/native
PA
    printf 'daemonize = no\nexit-idle-time = -1\n' > "$PULSE_CONFIG"
    printf 'autospawn = no\n' > "$PULSE_CLIENTCONFIG"
    # No display and no session bus: the daemon would start a bus of its own
    # through X11, which outlives it.
    env -u DISPLAY DBUS_SESSION_BUS_ADDRESS=disabled: pulseaudio -n -F "$ARDENO_PULSE_DIR/default.pa" \
        --exit-idle-time=-1 --realtime=no --high-priority=no --log-target=stderr \
        </dev/null >"$ARDENO_PULSE_DIR/pulse.log" 2>&1 &
    echo $! > "$ARDENO_PULSE_DIR/pulse.pid"
    for _ in $(seq 1 50); do
        pulse_running && return 0
        kill -0 "$(cat "$ARDENO_PULSE_DIR/pulse.pid")" 2>/dev/null || break
        sleep 0.1
    done
    echo "the PulseAudio daemon did not come up: $(tail -n 1 "$ARDENO_PULSE_DIR/pulse.log")"
    pulse_stop
    return 1
}

pulse_stop() {
    [ -f "$ARDENO_PULSE_DIR/pulse.pid" ] || return 0
    local pid
    pid=$(cat "$ARDENO_PULSE_DIR/pulse.pid")
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 1 30); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    rm -f "$ARDENO_PULSE_DIR/pulse.pid"
}

# Starts Xvfb (when there is no display) and the sound server, prepares the
# prefix on first use and keeps one wineserver running for the whole run.
# $ARDENO_WINE_DIR/audio says which sound output the programs get: "pulse"
# or "alsa-null".
wine_start() {
    mkdir -p "$ARDENO_WINE_DIR" "$ARDENO_DRIVE_E" "$ARDENO_PULSE_DIR"
    local why
    if why=$(pulse_start); then
        echo pulse > "$ARDENO_WINE_DIR/audio"
    else
        echo alsa-null > "$ARDENO_WINE_DIR/audio"
        echo "wine-env: $why; sound goes to the ALSA null device, which finishes buffers faster than real time" >&2
    fi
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
    # E: is a removable drive; audio through PulseAudio, else ALSA (Wine
    # takes the first driver of the list that finds its server); windows are not managed, since Xvfb has no window manager:
    # Wine then draws frames and captions itself and closes windows at once.
    # Fonts: Wine's own Tahoma and Marlett are only used from the prefix's
    # Fonts folder (without Marlett the caption buttons are letters), and
    # CJK text in the dialog fonts shows as boxes unless they link to a CJK
    # font.
    local setup_version=4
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
"Audio"="pulse,alsa"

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
    pulse_stop
    if [ -f "$ARDENO_WINE_DIR/xvfb.pid" ]; then
        kill "$(cat "$ARDENO_WINE_DIR/xvfb.pid")" 2>/dev/null || true
        rm -f "$ARDENO_WINE_DIR/xvfb.pid"
    fi
}
