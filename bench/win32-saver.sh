#!/bin/sh
# The Windows savers' benchmark: each of Nivalis.scr and NivalisX.scr runs full screen
# for a minute under Wine, polling a fake reading server every 5 s, after an empty
# full-screen Win32 window has run as long, one after the other on a private Xvfb inside
# the loopback-only namespace, and the same window with a timer every second (the least
# a program with the saver's tick costs), and the same window drawing the saver's figure in
# its first paint (the least a program whose first frame holds that text waits). Prints
# each one's time to its first frame, its steady CPU and its working set, and the
# differences from the empty window. With --before DIR the savers in DIR (an earlier
# build's bin/) run too, in the same run, as NivalisX-before and Nivalis-before.
#   bench/win32-saver.sh [--no-build] [--before DIR] [SECONDS]
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
dir="${NIVALIS_BENCH_DIR:-$here/build-win64-bench}"
build=yes
seconds=60
before=""
while [ "$#" -gt 0 ]; do
    case "$1" in
        --no-build) build=no ;;
        --before) [ "$#" -ge 2 ] || { echo "win32-saver.sh: --before needs a folder" >&2; exit 2; }
            before=$(cd "$2" && pwd); shift ;;
        -*) echo "win32-saver.sh: unknown option $1" >&2; exit 2 ;;
        *) seconds=$1 ;;
    esac
    shift
done
if [ -n "$before" ] && { [ ! -f "$before/NivalisX.scr" ] || [ ! -f "$before/Nivalis.scr" ]; }; then
    echo "win32-saver.sh: no NivalisX.scr and Nivalis.scr in $before" >&2
    exit 2
fi
if [ "$build" = yes ]; then
    "$here/scripts/deps.sh" g++-mingw-w64-x86-64-posix wine wine64 xvfb xauth xdotool
    cmake -S "$here" -B "$dir" --toolchain "$here/cmake/mingw-w64-x86_64.cmake" -DCMAKE_BUILD_TYPE=Release \
        -DNIVALIS_TESTS=OFF -DNIVALIS_BENCH=ON "-DNIVALIS_SUBSYSTEMS=core;corewin;sockets;options;screensaver;bench"
    cmake --build "$dir" -j"$(nproc)" --target nivalis nivalisx bench_win32_emptywindow bench_win32_saver_events
fi
exec "$here/scripts/netns-run" "$here/scripts/with-xvfb" sh -eu -c '
    here=$1 bin=$2 seconds=$3 before=$4
    WINEPREFIX=$(mktemp -d)
    export WINEPREFIX WINEDEBUG=-all
    server=""
    trap "[ -n \"\$server\" ] && kill \$server; wineserver -k 2>/dev/null; wineserver -w 2>/dev/null; rm -rf \"\$WINEPREFIX\"" EXIT
    out=$(wineboot --init 2>&1) || { printf "%s\n" "$out" >&2; exit 1; }
    # One server for the whole run, as in the Windows test pass: one that ends between two
    # programs takes the services of the prefix with it, and the next window waits for them.
    wineserver -p
    wine reg add "HKCU\\Software\\Wine\\X11 Driver" /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
    # The row whose address is set by hand, pointed at the fake server, polled every 5 s.
    for value in "NumIP 3" "InetIP 127.0.0.1" "TimeOut 5"; do
        set -- $value
        wine reg add "HKCU\\Software\\Temper\\Settings" /v "$1" /t REG_SZ /d "$2" /f >/dev/null 2>&1
    done
    python3 "$here/scripts/fake-reading-server.py" 127.0.0.1 25002 /dev/null &
    server=$!
    set -- "empty=$bin/bench_win32_emptywindow.exe" "empty+tick=$bin/bench_win32_emptywindow.exe:/tick" \
        "figure=$bin/bench_win32_emptywindow.exe:/figure"
    if [ -n "$before" ]; then
        set -- "$@" "NivalisX-before=$before/NivalisX.scr:/s" "Nivalis-before=$before/Nivalis.scr:/s"
    fi
    python3 "$here/bench/win32_saver_measure.py" "$seconds" "$@" "NivalisX=$bin/NivalisX.scr:/s" \
        "Nivalis=$bin/Nivalis.scr:/s"' win32-saver "$here" "$dir/bin" "$seconds" "$before"
