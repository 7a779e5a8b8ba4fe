#!/bin/sh
# temperd for a 64-bit Raspberry Pi, built on this machine: installs the cross compiler
# and qemu-user, cross-builds the server and its tests into build-arm64/, runs the tests
# under qemu (inside the namespace, as every test) and packs build-arm64/temperd_*_arm64.deb.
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
# temperd's MQTT client, history and HTTP libraries for the Pi comes from Debian's own arm64 packages.
if ! dpkg --print-foreign-architectures | grep -qx arm64; then
    sudo_cmd=""
    [ "$(id -u)" -eq 0 ] || sudo_cmd=sudo
    $sudo_cmd dpkg --add-architecture arm64
fi
"$here/scripts/deps.sh" g++-aarch64-linux-gnu qemu-user libmosquitto-dev:arm64 libsqlite3-dev:arm64 \
    libcpp-httplib-dev:arm64
dir="$here/build-arm64"
cmake -S "$here" -B "$dir" --toolchain "$here/cmake/aarch64-linux-gnu.cmake" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNIVALIS_SUBSYSTEMS=server -DNIVALIS_BENCH=OFF \
    -DNIVALIS_WERROR=$werror
cmake --build "$dir" -j"$(nproc)"
"$here/scripts/run-tests" "$dir"

rm -f "$dir"/temperd_*_arm64.deb
(cd "$dir" && cpack -G DEB)
deb=$(ls "$dir"/temperd_*_arm64.deb)
# A package that says arm64 but carries this machine's program would install and never run.
arch=$(dpkg-deb -f "$deb" Architecture)
unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -x "$deb" "$unpacked"
program=$(find "$unpacked" -type f -name temperd -perm -u+x)
if [ "$arch" != arm64 ] || ! readelf -h "$program" | grep -q 'Machine:.*AArch64'; then
    echo "arm64.sh: $deb is not an arm64 package of an AArch64 temperd" >&2
    exit 1
fi
echo "arm64.sh: $deb (Depends: $(dpkg-deb -f "$deb" Depends))"
