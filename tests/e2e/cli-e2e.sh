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

# Streams through the Win32 mapping: key pictures, sound, elapsed time and
# every decoded plane must match.
$RUN info "$(winpath "$FIX/harness.tkm")" --json | tr -d '\r' > "$WORK/tkm.json"
"$NATIVE" info "$FIX/harness.tkm" --json > "$WORK/tkm-native.json"
diff -u "$WORK/tkm-native.json" "$WORK/tkm.json" || fail "stream info --json differs"
grep -q '"pictures": 40' "$WORK/tkm.json" || fail "stream pictures missing"
$RUN yuv "$(winpath "$FIX/harness.tkm")" "$(winpath "$WORK/tkm.yuv")" >/dev/null
"$NATIVE" yuv "$FIX/harness.tkm" "$WORK/tkm-native.yuv" >/dev/null
cmp "$WORK/tkm-native.yuv" "$WORK/tkm.yuv" || fail "stream planes differ"
$RUN frame "$(winpath "$FIX/harness.tkm")" 33 "$(winpath "$WORK/tkm33.bmp")" >/dev/null
"$NATIVE" frame "$FIX/harness.tkm" 33 "$WORK/tkm33-native.bmp" >/dev/null
cmp "$WORK/tkm33-native.bmp" "$WORK/tkm33.bmp" || fail "stream picture 33 differs"

# Paths outside ASCII go from the UTF-16 command line through UTF-8 to the
# wide file functions, for reading and for writing.
UNI="$WORK/Zeitraffer 中é 😀"
rm -rf "$UNI"
mkdir -p "$UNI"
cp "$FIX/harness.tkm" "$UNI/clip.tkm"
$RUN frame "$(winpath "$UNI/clip.tkm")" 33 "$(winpath "$UNI/picture 33.bmp")" >/dev/null
cmp "$WORK/tkm33-native.bmp" "$UNI/picture 33.bmp" || fail "picture 33 through a Unicode path differs"

# An interrupted recording: the index is rebuilt and written out as on
# Linux; the recording itself, under another spelling, is refused as the
# output and left untouched.
size=$(stat -c %s "$FIX/harness.avi")
head -c $((size * 2 / 3)) "$FIX/harness.avi" > "$WORK/cut.avi"
cp "$WORK/cut.avi" "$WORK/cut-orig.avi"
rm -f "$WORK/repaired.avi"
$RUN repair "$(winpath "$WORK/cut.avi")" "$(winpath "$WORK/repaired.avi")" >/dev/null
"$NATIVE" repair "$WORK/cut.avi" "$WORK/repaired-native.avi" >/dev/null
cmp "$WORK/repaired-native.avi" "$WORK/repaired.avi" || fail "repaired copy differs"
if $RUN repair "$(winpath "$WORK/cut.avi")" "$(winpath "$WORK/CUT.AVI")" > /dev/null 2> "$WORK/same.err"; then
    fail "repair accepted its input as the output"
fi
grep -q "names the recording itself" "$WORK/same.err" || fail "no message for repair onto its input"
cmp "$WORK/cut-orig.avi" "$WORK/cut.avi" || fail "repair changed its input"

printf 'not a recording' > "$WORK/bad.avi"
if $RUN info "$(winpath "$WORK/bad.avi")" > "$WORK/bad.out" 2> "$WORK/bad.err"; then fail "bad file accepted"; fi
grep -q "cannot open recording" "$WORK/bad.err" || fail "no message for a bad file"
echo "cli e2e: ok"
