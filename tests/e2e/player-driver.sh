# Sourced by the player's end-to-end scripts after they set PLAYER, DRIVER
# and E2E (the name of their work folder): the Wine session, the work
# folder, a settings file of someone's own runs kept aside and put back, and
# the helpers that start the player and drive it with windriver.
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
NATIVE=$ROOT/build/native/bin
for tool in ardeno-fixture ardeno-cli; do
    [ -x "$NATIVE/$tool" ] || { echo "FAIL: $NATIVE/$tool is missing (build the native tools first: make native)"; exit 1; }
done
. "$ROOT/scripts/wine-env.sh"
wine_start
export DISPLAY=$(cat "$ARDENO_WINE_DIR/display")
BIN=$(dirname "$PLAYER")
INI=$BIN/Ardeno.ini
WORK=$ROOT/build/e2e/$E2E
ARTIFACTS=$ROOT/build/artifacts
RUN="$ROOT/scripts/wine-run.sh"
FIX=$NATIVE/ardeno-fixture
mkdir -p "$ARTIFACTS"
rm -rf "$WORK"
mkdir -p "$WORK"
winpath() { echo "Z:${1//\//\\}"; }

fail() { echo "FAIL: $*"; exit 1; }
player_pid=
watch_pid=
# The player runs as the child of wine-run.sh: both go.
stop_player() {
    [ -n "$player_pid" ] || return 0
    kill $(pgrep -P "$player_pid") "$player_pid" 2>/dev/null || true
    wait "$player_pid" 2>/dev/null || true
    player_pid=
}
cleanup() {
    [ -n "$watch_pid" ] && kill "$watch_pid" 2>/dev/null || true
    stop_player
    # A settings file of someone's own runs comes back.
    rm -f "$INI"
    [ -f "$WORK/Ardeno.ini.kept" ] && mv "$WORK/Ardeno.ini.kept" "$INI" || true
}
[ -f "$INI" ] && cp "$INI" "$WORK/Ardeno.ini.kept"
trap cleanup EXIT

start_player() {  # recordings...
    local args=()
    for f in "$@"; do args+=("$(winpath "$f")"); done
    "$RUN" "$DRIVER" player expect-none >/dev/null || fail "a player from before is still open"
    (cd "$WORK" && exec "$RUN" "$PLAYER" "${args[@]}") &
    player_pid=$!
}
# windriver player STEP...: the log keeps what it printed.
drive() {  # log steps...
    local log=$WORK/$1.log
    shift
    if ! "$RUN" "$DRIVER" player "$@" | tr -d '\r' >>"$log"; then
        cat "$log"
        fail "windriver: $(tail -n 1 "$log")"
    fi
}
ended() {
    wait "$player_pid" || true
    player_pid=
}
# The rectangle windriver printed last for `what`, as import's crop.
crop_of() {  # log what
    awk -v w="$2" '$1=="rect" && $2==w {r=$5"x"$6"+"$3"+"$4} END {print r}' "$WORK/$1.log"
}
screenshot() {  # log what name
    local rect
    rect=$(crop_of "$1" "$2")
    [ -n "$rect" ] || fail "no $2 rectangle in $1.log"
    sleep 0.4  # the window paints what the last step changed
    import -display "$DISPLAY" -window root -crop "$rect" +repage "$ARTIFACTS/$3" || fail "screenshot $3"
    echo "screenshot: build/artifacts/$3"
}
