#!/bin/bash
# Builds our own setup packages: build/package/ardeno-setup.exe (the 32-bit
# programs as shipped, behind the 32-bit starter) and
# build/package/ardeno-setup-win64.exe (the 64-bit variant the Wine tests
# install). The description is packaging/ardeno-setup.json; each
# architecture's files are gathered into a stage folder beside it under
# their packaged names, so the description's relative paths fit both. Each
# package is then read back with `ardeno-pack dump` and checked.
# usage: package.sh [ARCH...]   (default: win32 win64)
set -euo pipefail
cd "$(dirname "$0")/.."
JOBS=$(nproc)
OUT=build/package
archs=("$@")
[ ${#archs[@]} -gt 0 ] || archs=(win32 win64)

fail() {
    echo "package.sh: $*" >&2
    exit 1
}

# The packer runs here, so it is the native build's.
cmake --preset native >/dev/null
cmake --build build/native -j"$JOBS" --target ardeno-pack
PACK=build/native/bin/ardeno-pack

# Versions and release day: the programs' version resources, the day of the
# last commit (days since 30 Dec 1899).
file_version=$(sed -n 's/.*VALUE "FileVersion", "\([0-9.]*\)".*/\1/p' player/Ardeno.rc)
[ -n "$file_version" ] || fail "no FileVersion in player/Ardeno.rc"
version=${file_version%.0.0}
ostel_version=$(sed -n 's/.*VALUE "FileVersion", "\([0-9.]*\)".*/\1/p' clock_tool/OstelApp.rc)
[ -n "$ostel_version" ] || fail "no FileVersion in clock_tool/OstelApp.rc"
day=$(git log -1 --format=%cs 2>/dev/null || date -u +%F)
release_day=$(($(date -u -d "$day" +%s) / 86400 + 25569))

package_name() {
    if [ "$1" = win32 ]; then echo ardeno-setup.exe; else echo "ardeno-setup-$1.exe"; fi
}

build_arch() {
    local arch=$1 bin=build/$1/bin stage=$OUT/stage-$1
    cmake --preset "$arch" >/dev/null
    cmake --build "build/$arch" -j"$JOBS" --target starter Ardeno Ostel UnVantle

    rm -rf "$stage"
    mkdir -p "$stage"
    local f
    for f in setup-starter.exe Ardeno.exe Ostel.exe UnVantle.exe UnVantleV.exe; do
        [ -f "$bin/$f" ] || fail "$bin/$f is missing (the $arch build makes it)"
        cp -p "$bin/$f" "$stage/"
    done
    # The programs are shipped without their debugging information.
    local strip=x86_64-w64-mingw32-strip
    [ "$arch" = win32 ] && strip=i686-w64-mingw32-strip
    "$strip" "$stage"/Ardeno.exe "$stage"/Ostel.exe "$stage"/UnVantle.exe "$stage"/UnVantleV.exe
    cp -p packaging/README.txt packaging/LICENCE.txt "$stage/"
    sed -e "s/@VERSION@/$version/" -e "s/@FILE_VERSION@/$file_version/" \
        -e "s/@OSTEL_VERSION@/$ostel_version/" -e "s/@RELEASE_DAY@/$release_day/" \
        packaging/ardeno-setup.json >"$stage/ardeno-setup.json"
    "$PACK" build "$stage/ardeno-setup.json" "$OUT/$(package_name "$arch")"
}

# What the package must hold, read back through the installer's reader.
check_package() {
    local arch=$1 package=$OUT/$(package_name "$1") stage=$OUT/stage-$1
    local dump
    dump=$("$PACK" dump "$package") || fail "$package cannot be read back"
    local want got
    want='[{"name":"Ardeno player","userMayChange":false,"selected":true},{"name":"Ostel clock tool","userMayChange":true,"selected":true}]'
    got=$(jq -c '[.components[] | {name, userMayChange, selected}]' <<<"$dump")
    [ "$got" = "$want" ] || fail "$package: components $got, expected $want"
    want='[".avi:open:Ardeno.exe:\"%1\"",".m4v:open:Ardeno.exe:\"%1\"",".tkm:open:Ardeno.exe:\"%1\""]'
    got=$(jq -c '[.fileTypes[] | .extension + ":" + (.verbs[] | .verb + ":" + .program + ":" + .command)]' <<<"$dump")
    [ "$got" = "$want" ] || fail "$package: file types $got, expected $want"
    got=$(jq -r '.texts | length' <<<"$dump")
    [ "$got" = 90 ] || fail "$package: $got package texts, expected 90"
    # The starter's bytes begin the package unchanged but for the data
    # offset at 144-147.
    local starter=$stage/setup-starter.exe size
    size=$(stat -c %s "$starter")
    cmp -s -n 144 "$starter" "$package" || fail "$package does not begin with the starter"
    cmp -s -i 148 -n $((size - 148)) "$starter" "$package" || fail "$package: the starter's bytes after 147 differ"
    echo "$package: $(stat -c %s "$package") bytes, components, file types and starter checked"
}

for arch in "${archs[@]}"; do
    case $arch in win32 | win64) ;; *) fail "unknown architecture $arch (win32, win64)" ;; esac
    build_arch "$arch"
    check_package "$arch"
done
