#!/bin/bash
# ardeno-cli.exe under Wine against the native ardeno-cli on the same
# recording: the JSON header values, the metadata CSV and a decoded frame
# must be identical, and a bad file must fail cleanly.
set -euo pipefail
EXE=$1
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
NATIVE=$ROOT/build/native/bin/ardeno-cli
FIX=${ARDENO_WIN_FIXTURES:?run through make test}
WORK=$ROOT/build/win64/e2e
mkdir -p "$WORK"
RUN="$ROOT/scripts/wine-run.sh $EXE"
winpath() { echo "Z:${1//\//\\}"; }

fail() { echo "FAIL: $*"; exit 1; }

$RUN info "$(winpath "$FIX/harness.avi")" --json | tr -d '\r' > "$WORK/info.json"
"$NATIVE" info "$FIX/harness.avi" --json > "$WORK/info-native.json"
diff -u "$WORK/info-native.json" "$WORK/info.json" || fail "info --json differs"

$RUN meta "$(winpath "$FIX/harness.avi")" --csv | tr -d '\r' > "$WORK/meta.csv"
"$NATIVE" meta "$FIX/harness.avi" --csv > "$WORK/meta-native.csv"
diff -u "$WORK/meta-native.csv" "$WORK/meta.csv" || fail "meta --csv differs"

$RUN frame "$(winpath "$FIX/harness.avi")" 7 "$(winpath "$WORK/frame7.bmp")" >/dev/null
cmp "$FIX/harness-7.bmp" "$WORK/frame7.bmp" || fail "frame 7 differs"

printf 'not a recording' > "$WORK/bad.avi"
if $RUN info "$(winpath "$WORK/bad.avi")" > "$WORK/bad.out" 2> "$WORK/bad.err"; then fail "bad file accepted"; fi
grep -q "cannot open recording" "$WORK/bad.err" || fail "no message for a bad file"
echo "cli e2e: ok"
