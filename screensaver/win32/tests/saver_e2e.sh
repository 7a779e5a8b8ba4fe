#!/bin/sh
# Both Windows savers end to end under Wine, as they run on a home computer: "/s" on a
# LAN with a reading server and no stored provider row, in English and in Russian, and
# once more at 144 dpi. For each run: the poll reaches the server the LAN address points
# to, the figure is on the screen, a mouse movement ends the run within 2 s, and the
# reading is in the registry in the user's decimal separator.
#
#   saver_e2e.sh BINDIR SCRIPTSDIR LOCALEDIR SHOTDIR
#
# Runs under scripts/wine-lan-run (192.168.3.50/24 with the default route, and a decoy
# adapter listed before it) on a display of its own (scripts/with-xvfb). The LAN address
# makes the savers guess row 1, whose one server is 192.168.3.42: the reading server
# listens there, on lo, so nothing needs to route.
set -eu
bin=$1 scripts=$2 locales=$3 shots=$4
work=$(mktemp -d)
server=""
cleanup() {
    [ -n "$server" ] && kill "$server" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "saver_e2e: $*" >&2
    exit 1
}

ip addr add 192.168.3.42/32 dev lo
python3 "$scripts/fake-reading-server.py" 192.168.3.42 25002 "$work/requests.log" &
server=$!
# Without a window manager Wine holds each managed window for 2 s when it goes.
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1

green_pixels() {
    import -window root -depth 8 "ppm:$work/shot.ppm"
    python3 "$scripts/count-pixels.py" "$work/shot.ppm"
}

# run PROGRAM LANG POINT TAG SHOTNAME: one run of PROGRAM.scr /s; prints its figure's
# green pixel count.
run() {
    program=$1 lang=$2 point=$3 tag=$4 shot=$5
    wine reg delete 'HKCU\Software\Temper' /f >/dev/null 2>&1 || true
    : >"$work/requests.log"
    LANG=$lang LC_ALL=$lang LOCPATH=$locales wine "$bin/$program.scr" /s &
    pid=$!
    tries=0
    until grep -q "$tag" "$work/requests.log"; do
        tries=$((tries + 1))
        [ "$tries" -le 300 ] || fail "$program ($lang) sent no poll to 192.168.3.42 within 30 s"
        kill -0 "$pid" 2>/dev/null || fail "$program ($lang) ended before polling"
        sleep 0.1
    done
    # The reply is on the screen once the figure shows; it is drawn at once.
    tries=0
    count=$(green_pixels)
    while [ "$count" -lt 2000 ]; do
        tries=$((tries + 1))
        [ "$tries" -le 20 ] || fail "$program ($lang): no figure on the screen ($count green pixels)"
        sleep 0.5
        count=$(green_pixels)
    done
    sleep 1
    import -window root "$shots/$shot.png"
    xdotool mousemove_relative 7 5
    moved=$(date +%s%N)
    status=0
    tries=0
    while kill -0 "$pid" 2>/dev/null; do
        tries=$((tries + 1))
        [ "$tries" -le 20 ] || fail "$program ($lang) still runs 2 s after a mouse movement"
        sleep 0.1
    done
    wait "$pid" || status=$?
    ended=$(( ($(date +%s%N) - moved) / 1000000 ))
    [ "$status" -eq 0 ] || fail "$program ($lang) ended with status $status"
    stored=$(wine reg query 'HKCU\Software\Temper\Settings' /v Temper 2>/dev/null | tr -d '\r' |
        sed -n 's/^ *Temper *REG_SZ *//p')
    [ "$stored" = "-12${point}3" ] || fail "$program ($lang) stored Temper \"$stored\", not \"-12${point}3\""
    echo "$program ($lang): $count green pixels, ended $ended ms after the mouse moved, Temper=$stored" >&2
    echo "$count"
}

for program in NivalisX Nivalis; do
    tag="Scr_X "
    [ "$program" = Nivalis ] && tag="Scr_A "
    run "$program" en_US.UTF-8 . "$tag" "$program-en" >/dev/null
    run "$program" ru_RU.UTF-8 , "$tag" "$program-ru" >/dev/null
done

# At 150 % the figure keeps its points: about 2.25 times the pixels of 100 %.
at96=$(run NivalisX ru_RU.UTF-8 , "Scr_X " NivalisX-ru-96dpi)
wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 144 /f >/dev/null 2>&1
at144=$(run NivalisX ru_RU.UTF-8 , "Scr_X " NivalisX-ru-144dpi)
[ $((at144 * 10)) -ge $((at96 * 18)) ] || fail "at 144 dpi the figure has $at144 green pixels, at 96 dpi $at96"
echo "saver_e2e: all runs passed" >&2
