#!/bin/sh
# The status page in a real browser: a temperd with a day of history, fed once by the
# simulated source and once by a real mosquitto broker, is loaded by Debian's headless
# chromium in Russian and English, at a desktop's 1280x800 and a phone's 390x844. Each
# screenshot must show the curve (pixels of the line's colour) and each page the figures
# in its language; the MQTT one also the reading that was published and the broker's
# connection. Runs inside the test's own network namespace (loopback only). Exit 77
# (skipped) without chromium, python3 or convert; the MQTT half is skipped, and says so,
# when no broker is given.
#   page_browser_check.sh TEMPERD_BINARY [MOSQUITTO MOSQUITTO_PUB]
# With TEMPERD_PAGE_SHOTS=DIR the screenshots are kept there, to be looked at.
set -u
temperd=$1
mosquitto=${2:-}
mosquitto_pub=${3:-}
chromium=$(command -v chromium || true)
if [ -z "$chromium" ] || ! command -v python3 >/dev/null || ! command -v convert >/dev/null; then
    echo "SKIP: needs chromium, python3 and imagemagick's convert (scripts/deps.sh installs them)"
    exit 77
fi
dir=$(mktemp -d /tmp/temperd-page-XXXXXX)
pid=""
broker=""
stop() { # PID
    [ -n "$1" ] && kill "$1" 2>/dev/null && wait "$1"
}
# shellcheck disable=SC2317 # called by the trap
cleanup() {
    stop "$pid"
    stop "$broker"
    rm -rf "$dir"
}
trap cleanup EXIT
# A day of readings every 10 s, a cold night and a mild afternoon, with a gap of an hour;
# each temperd starts from its own copy.
python3 - "$dir/seed.sqlite3" <<'PY' || exit 1
import math, sqlite3, sys, time
db = sqlite3.connect(sys.argv[1])
db.execute("PRAGMA journal_mode=WAL")
db.execute("CREATE TABLE reading (at INTEGER PRIMARY KEY, celsius REAL NOT NULL)")
now = int(time.time())
db.executemany("INSERT INTO reading VALUES (?, ?)",
               [(t, -4 + 5 * math.sin((t % 86400) / 86400 * 2 * math.pi - 1.6))
                for t in range(now - 86400, now - 60, 10) if not now - 30000 < t < now - 26400])
db.commit()
db.close()
PY
port=18080
fetch() { # PATH: the body, or nothing while temperd does not answer
    python3 -c 'import sys, urllib.request
try:
    print(urllib.request.urlopen(sys.argv[1], timeout=2).read().decode())
except Exception:
    pass' "http://127.0.0.1:$port$1"
}
# Waits up to 10 s for a line in PATH's answer that holds TEXT.
await() { # PATH TEXT
    for _ in $(seq 50); do
        fetch "$1" | grep -qF -- "$2" && return 0
        sleep 0.2
    done
    echo "FAIL: $1 never showed $2"
    return 1
}
start_temperd() { # NAME SOURCE
    mkdir "$dir/$1"
    cp "$dir/seed.sqlite3" "$dir/$1/history.sqlite3"
    "$temperd" --source "$2" --listen 127.0.0.1 --port 25090 --interval 1 --http 127.0.0.1:$port \
        --state-dir "$dir/$1" 2>"$dir/$1.log" &
    pid=$!
    await /metrics temperd_build_info
}
browse() { # LANGUAGE SIZE OUT [FLAG]
    rm -rf "$dir/profile"
    timeout 60 "$chromium" --headless --no-sandbox --disable-gpu --disable-quic --no-first-run \
        --disable-background-networking --disable-component-update --disable-sync \
        --user-data-dir="$dir/profile" --hide-scrollbars --lang="$1" --accept-lang="$1" \
        --window-size="$2" "$4" "http://127.0.0.1:$port/" >"$3" 2>>"$dir/chromium.log"
}
status=0
# Loads the page of the temperd that runs in both languages and sizes; every further
# argument is "ru:TEXT" or "en:TEXT", a text that page must hold besides the usual ones.
check_pages() { # NAME [LANGUAGE:TEXT...]
    name=$1
    shift
    for language in ru en; do
        case $language in
            ru) title="Температура на улице" ;;
            *) title="Outdoor temperature" ;;
        esac
        browse $language 1280,800 "$dir/dom" --dump-dom
        for wanted in "$language:$title" "$language:°C" "$language:<polyline class=\"line\"" "$@"; do
            [ "${wanted%%:*}" = "$language" ] || continue
            if ! grep -qF -- "${wanted#*:}" "$dir/dom"; then
                echo "FAIL: the $language page from $name lacks ${wanted#*:}"
                status=1
            fi
        done
        for size in 1280,800 390,844; do
            shot="$dir/$name-$language-$size.png"
            browse $language $size /dev/null "--screenshot=$shot"
            # The light scheme's line colour, give or take the smoothing of its edges.
            line=$(convert "$shot" -fuzz 12% -fill black +opaque '#1f6fd1' -fill white -opaque '#1f6fd1' \
                -format '%[fx:round(mean*w*h)]' info: 2>/dev/null || echo 0)
            echo "$name $language $size: $line pixels of the curve"
            if [ "${line:-0}" -lt 200 ]; then
                echo "FAIL: no curve in the $language screenshot from $name at $size"
                status=1
            fi
            [ -n "${TEMPERD_PAGE_SHOTS:-}" ] && cp "$shot" "$TEMPERD_PAGE_SHOTS/"
        done
    done
    if [ $status -ne 0 ]; then
        echo "--- temperd's log ($name)"
        cat "$dir/$name.log"
    fi
}

start_temperd sim sim || status=1
check_pages sim
stop "$pid"
pid=""

if [ -z "$mosquitto" ] || [ -z "$mosquitto_pub" ]; then
    echo "SKIP (MQTT half): no mosquitto given"
    exit $status
fi
# A broker of this test's own; as root mosquitto would change to a user of its own.
broker_port=11883
printf 'user %s\npersistence false\nlistener %s 127.0.0.1\nallow_anonymous true\n' \
    "$(id -un)" $broker_port >"$dir/mosquitto.conf"
"$mosquitto" -c "$dir/mosquitto.conf" 2>"$dir/mosquitto.log" &
broker=$!
start_temperd mqtt "mqtt://127.0.0.1:$broker_port/garden/temperature" || status=1
# A retained message carries no time of its own and is not taken: the reading comes with
# an update published once temperd is subscribed.
await /metrics "temperd_mqtt_connected 1" || status=1
# A value exact in binary, so that /metrics shows it as written. "Connected" comes with the
# broker's answer to the connect, before its answer to the subscription: on a busy machine
# a message published at once may still find no subscriber, so it is published again until
# temperd shows it.
published=""
for _ in $(seq 20); do
    "$mosquitto_pub" -h 127.0.0.1 -p $broker_port -t garden/temperature -m -13.5 || status=1
    if fetch /metrics | grep -qF -- "temperd_temperature_celsius -13.5"; then
        published=yes
        break
    fi
    sleep 0.5
done
[ -n "$published" ] || { echo "FAIL: /metrics never showed temperd_temperature_celsius -13.5"; status=1; }
check_pages mqtt "ru:13,5" "en:13.5" "ru:MQTT-брокер" "ru:>подключён<" "en:MQTT broker" "en:>connected<"
exit $status
