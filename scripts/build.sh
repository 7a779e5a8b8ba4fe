#!/bin/sh
# Configures and builds into build/ (or build-asan/ with --asan).
#   scripts/build.sh [--asan] [--werror]
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
dir="$here/build"; sanitize=OFF; werror=OFF
for a in "$@"; do
    case "$a" in
        --asan) dir="$here/build-asan"; sanitize=ON ;;
        --werror) werror=ON ;;
        *) echo "build.sh: unknown option $a" >&2; exit 2 ;;
    esac
done
# Files left by an earlier run as root (with sudo) would stop the build half-way.
if [ "$(id -u)" -ne 0 ] && [ -d "$dir" ] && [ -n "$(find "$dir" ! -user "$(id -u)" -print -quit)" ]; then
    echo "build.sh: $dir holds files of another user (an earlier run with sudo?);" \
         "make them yours: sudo chown -R $(id -un) $dir" >&2
    exit 1
fi
cmake -S "$here" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DNIVALIS_SANITIZE=$sanitize -DNIVALIS_WERROR=$werror
cmake --build "$dir" -j"$(nproc)"
