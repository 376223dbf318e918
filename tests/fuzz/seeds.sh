#!/bin/bash
# Seeds a fuzz corpus with small fixture recordings and frames.
# usage: seeds.sh TARGET CORPUS_DIR
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
TOOL=$ROOT/build/native/bin/ardeno-fixture
PACK=$ROOT/build/native/bin/ardeno-pack
target=$1
corpus=$2
[ -x "$TOOL" ] || { echo "seeds.sh: no fixture tool at $TOOL" >&2; exit 1; }
[ -n "$(ls -A "$corpus" 2>/dev/null)" ] && exit 0
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
case "$target" in
fuzz_avi_reader)
    "$TOOL" avi "$corpus/plain.avi" --width 32 --height 32 --frames 3 --quality 50
    "$TOOL" avi "$corpus/events.avi" --width 48 --height 16 --frames 4 --events 2 --junk-mode 1 --odd-chunk
    "$TOOL" avi "$corpus/nomovi.avi" --width 24 --height 24 --frames 2 --no-movi --date-record --rtcd 0
    # Interrupted recordings, whose index is rebuilt from the movi list: cut
    # inside the third frame (no idx1), and cut inside idx1 (short index).
    "$TOOL" avi "$tmp/whole.avi" --width 32 --height 16 --frames 3 --quality 50 --events 1
    size=$(stat -c %s "$tmp/whole.avi")
    head -c $((size - 48 - 8 - 100)) "$tmp/whole.avi" > "$corpus/cut-frame.avi"
    head -c $((size - 20)) "$tmp/whole.avi" > "$corpus/cut-index.avi"
    ;;
fuzz_frame_decoder)
    for frame in "32 32 50 colour" "40 24 90 detail" "16 16 75 flat"; do
        set -- $frame
        "$TOOL" jpeg "$tmp/f.jpg" --width "$1" --height "$2" --quality "$3" --scene "$4" --frame 1 --date-record --rtcd 1
        { printf "\\x$(printf %02x $(($1 - 1)))\\x$(printf %02x $(($2 - 1)))"; cat "$tmp/f.jpg"; } > "$corpus/$1x$2-$4"
    done
    ;;
fuzz_raw_stream)
    "$TOOL" m4v "$corpus/small.m4v" --width 64 --height 48 --frames 10 --gop 4 --scene noise >/dev/null
    "$TOOL" tkm "$corpus/sound.tkm" --width 48 --height 32 --frames 8 --gop 4 --encoder own --lead-in >/dev/null
    "$TOOL" m4v "$corpus/motion.m4v" --width 48 --height 48 --frames 12 --gop 6 --scene noise --encoder own --dquant \
        --stuffing --fcode 2 >/dev/null
    ;;
fuzz_stream_seek)
    "$TOOL" tkm "$tmp/seek.tkm" --width 32 --height 32 --frames 12 --gop 3 --scene noise >/dev/null
    { cat "$tmp/seek.tkm"; printf '\x01\x00\x02\x83'; } > "$corpus/seek.tkm"
    ;;
fuzz_package_header)
    # The README's example as one file, and split into 2 KiB volumes laid
    # end to end (the target splits them again), with a starter prefix.
    "$PACK" build "$ROOT/tests/data/pack/example.json" "$corpus/example.exe" >/dev/null
    cp -r "$ROOT/tests/data/pack" "$tmp/pack"
    sed -i 's/"volumeSize": 0/"volumeSize": 2048/' "$tmp/pack/example.json"
    head -c 4000 /dev/urandom > "$tmp/pack/Ostel.exe"
    head -c 300 "$TOOL" > "$tmp/starter.exe"
    mkdir -p "$tmp/v"
    "$PACK" build "$tmp/pack/example.json" "$tmp/v/app.exe" --starter "$tmp/starter.exe" >/dev/null
    cat "$tmp"/v/app.exe "$tmp"/v/app.0* > "$corpus/volumes.exe"
    ;;
fuzz_item_stream)
    # table size, then: copy, shortcut, URL, an unknown code
    printf '\x08\x81\x03\x00\x41\x02\x00\x03a.b\x01d\x02/x\x01\xff\xff\x30\x20\x03u:/\x01n\x00\x05\x00' \
        > "$corpus/items"
    ;;
fuzz_file_types)
    printf '\x04\x01Recording\x0c.avi\x0c\x00\x00\x01\x02open\x0c\x00\x00"%%1"\x0cprint\x0c\xff\xff/p\x0c\x00S\x0c.m4v\x0c\xff\xff\x00\x00' \
        > "$corpus/types"
    ;;
fuzz_install_registry_script)
    # Nested keys with every operation, a skipped root, a record-only key.
    printf '\x07HKEY_CURRENT_USER\x01Software\x00\x01Vendor\\App\x00\x02Path\x00\x04%%APPFOLDER%%\\bin\x00\x02Count\x00\x05\x04\x03\x02\x01\x02(Default)\x00\x04text\x00\x01Sub\x00\x1f\xff\x02Blob\x00\x06\x03\x00\x00\x00ab\xff\x03\xff\xff' \
        > "$corpus/nested"
    printf '\x01HKEY_USERS\x01x\x00\x04y\x00\xff\xff\x01HKEY_CLASSES_ROOT\x01.abc\x00\x04abcfile\x00\x1f\xff\xff' > "$corpus/roots"
    ;;
fuzz_install_log | fuzz_uninstall_log)
    printf '%s\r\n' '; Quorvex Installation Log' '; comment' '1' 'Vendor Product 1.2' 2026 3 9 Vendor Product 1.2 \
        t59 t60 t61 t62 t63 t64 '"C:\P\clean.exe" /all' 2 '%APPFOLDER%' Program 'C:\P' '%APPCOMMONFOLDER%' Shared \
        '*C:\Common' 2 Player S Codecs R 'C:\P\a.exe' 'C:\P\help.hlp' 'C:\P\help.gid' '%%%' \
        'HKEY_CURRENT_USER\Software\P	*' '%%%' .avi Video 'Ardeno recording' '' 'C:\P\a.exe,0' open '' \
        '"C:\P\a.exe" "%1"' '%' '%%%' 'C:\P\codec.dll' '%%%' > "$corpus/whole.log"
    ;;
esac
