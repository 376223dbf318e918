#!/bin/sh
# Installs whatever the build and the tests need and is not there yet.
# Idempotent: one `apt-get update` at most, then only the missing packages.
# googletest: the win64 build compiles GoogleTest from its sources. The
# fonts: Wine's own Tahoma and Marlett, and one CJK font the prefix links
# Tahoma to (scripts/wine-env.sh). pulseaudio: the tests' sound server, whose
# null sink plays at the real rate (scripts/wine-env.sh).
set -e

PACKAGES="
make cmake ninja-build pkg-config g++ clang libclang-rt-14-dev
libgtest-dev googletest
libjpeg62-turbo-dev libturbojpeg0-dev libjpeg-turbo-progs
ffmpeg libavcodec-dev libavformat-dev libavutil-dev
g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix libz-mingw-w64-dev
wine wine64 xvfb xauth x11-utils imagemagick alsa-utils libasound2-plugins pulseaudio
fonts-wine fonts-wqy-microhei
nlohmann-json3-dev jq
"

missing=""
for p in $PACKAGES; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done

[ -z "$missing" ] && exit 0

SUDO=""
if [ "$(id -u)" != 0 ]; then SUDO="sudo"; fi
echo "bootstrap: installing$missing"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends $missing
