#!/bin/bash
# Runs one Windows program under Wine inside the build folder's prefix
# (the emulator of the win64 build's tests). wine_start must have run.
. "$(dirname "$0")/wine-env.sh"
if [ -z "${DISPLAY:-}" ] && [ -f "$ARDENO_WINE_DIR/display" ]; then
    export DISPLAY=$(cat "$ARDENO_WINE_DIR/display")
fi
exec "$WINE64" "$@"
