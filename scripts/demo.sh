#!/bin/sh
# The whole system on one machine, in one command: installs what is missing, builds,
# then inside a loopback-only network namespace starts the reading server on simulated
# readings and the screen saver polling it.
#
#   scripts/demo.sh [--no-build] [--xvfb]
#
# NIVALIS_BUILD_DIR picks another build folder than build/.
# With a usable $DISPLAY the saver runs full screen there until a key or the mouse ends
# it. With none (or with --xvfb) it runs on a private virtual display, a screenshot is
# taken after the first reply and its path printed.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
build="${NIVALIS_BUILD_DIR:-$here/build}"

say() { printf 'demo: %s\n' "$*" >&2; }
die() { say "$*"; exit 1; }

build_step=yes
virtual=no
inside=no
for a in "$@"; do
    case "$a" in
        --no-build) build_step=no ;;
        --xvfb) virtual=yes ;;
        --inside-netns) inside=yes ;;
        -h|--help) awk 'NR > 1 && /^#/ { sub(/^# ?/, ""); print; next } NR > 1 { exit }' "$0"; exit 0 ;;
        *) die "unknown option $a (try --help)" ;;
    esac
done

if [ "$inside" = no ]; then
    if [ "$build_step" = yes ]; then
        "$here/scripts/deps.sh"
        "$here/scripts/build.sh"
    fi
    for program in temperd nivalis; do
        [ -x "$build/bin/$program" ] || die "$build/bin/$program is missing; run without --no-build"
    done
    # sudo drops the X cookie's location; the invoking user's usual one is the best guess.
    if [ -n "${DISPLAY:-}" ] && [ -z "${XAUTHORITY:-}" ] && [ -n "${SUDO_USER:-}" ]; then
        home=$(getent passwd "$SUDO_USER" | cut -d: -f6)
        [ -r "$home/.Xauthority" ] && export XAUTHORITY="$home/.Xauthority"
    fi
    set -- --inside-netns
    [ "$build_step" = no ] && set -- "$@" --no-build
    [ "$virtual" = yes ] && set -- "$@" --xvfb
    exec "$here/scripts/netns-run" "$0" "$@"
fi

# From here on: inside the namespace, where only 127.0.0.1 exists.
work=$(mktemp -d /tmp/nivalis-demo.XXXXXX)
chmod 755 "$work"
# The saver finds its settings from HOME alone (~/.config/Temper/Temper.ini), so the demo
# gives it a private home; the display's cookie stays where it was.
if [ -z "${XAUTHORITY:-}" ] && [ -r "${HOME:-/nonexistent}/.Xauthority" ]; then
    export XAUTHORITY="$HOME/.Xauthority"
fi
export HOME="$work/home"
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$HOME/.config/Temper" "$XDG_RUNTIME_DIR"
chmod 700 "$HOME" "$XDG_RUNTIME_DIR"
ini="$HOME/.config/Temper/Temper.ini"

temperd_pid=""; xvfb_pid=""; saver_pid=""
cleanup() {
    # One at a time, the saver first, so that it still has its display while it ends.
    for pid in $saver_pid $temperd_pid $xvfb_pid; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    # Keep the screenshot and the logs, drop the private home and runtime folders.
    rm -rf "$HOME" "$XDG_RUNTIME_DIR"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Row 3 ("Интернет") with its first address replaced by the local server; a poll every 5 s.
cat > "$ini" <<INI
[Settings]
NumIP=3
InetIP=127.0.0.1
TimeOut=5
INI

"$build/bin/temperd" --listen 127.0.0.1 --source sim 2> "$work/temperd.log" &
temperd_pid=$!
sleep 0.3
kill -0 "$temperd_pid" 2>/dev/null || die "temperd did not start: $(cat "$work/temperd.log")"
say "temperd answers on 127.0.0.1:25002 (log: $work/temperd.log)"

# A display given as host:N is reached over TCP, which does not exist in here.
if [ "$virtual" = no ]; then
    case "${DISPLAY:-}" in
        "") virtual=yes; say "no DISPLAY: using a virtual display" ;;
        :*|unix:*)
            if ! xdpyinfo > /dev/null 2>&1; then
                virtual=yes
                hint=""
                [ -n "${SUDO_USER:-}" ] && hint=" (sudo --preserve-env=DISPLAY,XAUTHORITY keeps its cookie)"
                say "cannot open display $DISPLAY$hint; using a virtual display"
            fi ;;
        *) virtual=yes; say "display $DISPLAY is reached over the network, which the namespace has not; using a virtual display" ;;
    esac
fi

if [ "$virtual" = yes ]; then
    . "$here/scripts/xvfb-start.sh"
    xvfb_start "$work" 1280x720x24 || die "Xvfb did not start (log: $work/xvfb.log)"
    unset XAUTHORITY
fi

reading() { grep -E '^(Date|Time|Temper)=' "$ini" 2>/dev/null || true; }
before=$(reading)

"$build/bin/nivalis" /s > "$work/nivalis.log" 2>&1 &
saver_pid=$!

if [ "$virtual" = no ]; then
    say "the saver runs full screen on $DISPLAY; a key or the mouse ends it"
    wait "$saver_pid" || true
    saver_pid=""
    after=$(reading)
    [ "$after" != "$before" ] && say "last reading stored by the saver: $(echo "$after" | tr '\n' ' ')"
    exit 0
fi

for _ in $(seq 150); do
    [ "$(reading)" != "$before" ] && break
    kill -0 "$saver_pid" 2>/dev/null || die "the saver ended early: $(cat "$work/nivalis.log")"
    sleep 0.2
done
[ "$(reading)" != "$before" ] || die "no reply reached the saver within 30 s (logs in $work)"
# Let the window paint the new figure before it is photographed.
sleep 1.5
png="$work/nivalis-demo.png"
import -display "$DISPLAY" -window root "$png"
say "first reply: $(reading | tr '\n' ' ')"
echo "$png"
