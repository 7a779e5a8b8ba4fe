#!/bin/sh
# temperd for a 64-bit Raspberry Pi, built on this machine: installs the cross compiler
# and qemu-user, cross-builds the server and its tests into build-arm64/, runs the tests
# under qemu (inside the namespace, as every test).
#   scripts/arm64.sh [--werror]
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
werror=OFF
for a in "$@"; do
    case "$a" in
        --werror) werror=ON ;;
        *) echo "arm64.sh: unknown option $a" >&2; exit 2 ;;
    esac
done
"$here/scripts/deps.sh" g++-aarch64-linux-gnu qemu-user
dir="$here/build-arm64"
cmake -S "$here" -B "$dir" --toolchain "$here/cmake/aarch64-linux-gnu.cmake" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNIVALIS_SUBSYSTEMS=server -DNIVALIS_BENCH=OFF \
    -DNIVALIS_WERROR=$werror
cmake --build "$dir" -j"$(nproc)"
"$here/scripts/run-tests" "$dir"
