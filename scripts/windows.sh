#!/bin/sh
# The Windows build: installs mingw-w64, Wine and NSIS, cross-builds the core, the socket
# library (with its Windows layer), the savers, Letterfall.exe and their tests into
# build-win64/, with the release beside them (nivalis-VERSION-setup.exe and the zip), and
# runs the tests under Wine. Everything runs inside one loopback-only namespace
# (scripts/netns-run), with a fresh Wine prefix, so that the tests share one Wine server;
# the end-to-end tests make prefixes of their own.
#   scripts/windows.sh [--werror]
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
werror=OFF
for a in "$@"; do
    case "$a" in
        --werror) werror=ON ;;
        *) echo "windows.sh: unknown option $a" >&2; exit 2 ;;
    esac
done
# wine64 alone is only the loader: wine, wineboot and wineserver come with the package wine.
"$here/scripts/deps.sh" g++-mingw-w64-x86-64-posix wine wine64 fonts-wine fonts-paratype googletest xvfb xauth python3 nsis zip
dir="$here/build-win64"
cmake -S "$here" -B "$dir" --toolchain "$here/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DNIVALIS_SUBSYSTEMS=testsupport;core;corewin;sockets;options;screensaver;fontinstaller;installer" -DNIVALIS_BENCH=OFF \
    -DNIVALIS_WERROR=$werror
cmake --build "$dir" -j"$(nproc)"

# The dialogs and windows need a display: a private Xvfb for the whole pass.
exec "$here/scripts/netns-run" "$here/scripts/with-xvfb" sh -c '
    dir=$1
    WINEPREFIX=$(mktemp -d)
    export WINEPREFIX WINEDEBUG=-all
    trap "wineserver -k 2>/dev/null; rm -rf \"\$WINEPREFIX\"" EXIT
    # A prefix that does not start leaves every test failing for a reason no test shows:
    # stop here with what wineboot said instead.
    if ! out=$(wineboot --init 2>&1); then
        printf "%s\n" "$out" >&2
        echo "windows.sh: the Wine prefix did not start" >&2
        exit 1
    fi
    # One Wine server for the whole pass: one that ends between two test programs takes
    # the services of the prefix with it, and the next program that opens a window then
    # waits about 10 s (under load, minutes) for the RpcSs service of COM to come back.
    wineserver -p
    # Without a window manager Wine waits about 2 s for each managed window to go;
    # unmanaged windows go at once.
    wine reg add "HKCU\\Software\\Wine\\X11 Driver" /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
    # Wine here does not load its own fonts (package fonts-wine) from its data folder, but
    # does from the prefix: with them the dialog font is Tahoma, as on Windows.
    cp /usr/share/wine/fonts/*.ttf "$WINEPREFIX/drive_c/windows/Fonts/"
    ctest --test-dir "$dir" --output-on-failure --timeout 300 -j"$(nproc)"' windows "$dir"
