#!/bin/bash
# Runs one Windows program under Wine inside the build folder's prefix
# (the emulator of the win64 build's tests). wine_start must have run.
#
# Wine's own service processes outlive the program and inherit its output
# handles; a caller waiting for end-of-file on a pipe (ctest) would wait for
# them too. So the program writes into a file that is copied out after it
# ends.
. "$(dirname "$0")/wine-env.sh"
if [ -z "${DISPLAY:-}" ] && [ -f "$ARDENO_WINE_DIR/display" ]; then
    export DISPLAY=$(cat "$ARDENO_WINE_DIR/display")
fi
out=$(mktemp "${TMPDIR:-/tmp}/ardeno-wine.XXXXXX")
err=$(mktemp "${TMPDIR:-/tmp}/ardeno-wine.XXXXXX")
trap 'rm -f "$out" "$err"' EXIT
status=0
"$WINE64" "$@" </dev/null >"$out" 2>"$err" || status=$?
cat "$out"
cat "$err" >&2
exit $status
