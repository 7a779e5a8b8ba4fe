#!/bin/sh
# The status page in a real browser: a temperd on the simulated source with a day of
# history is loaded by Debian's headless chromium in Russian and English, at a desktop's
# 1280x800 and a phone's 390x844. Each screenshot must show the curve (pixels of the
# line's colour) and each page the figures in its language. Runs inside the test's own
# network namespace (loopback only). Exit 77 (skipped) without chromium or python3.
#   page_browser_check.sh TEMPERD_BINARY
set -u
temperd=$1
chromium=$(command -v chromium || true)
if [ -z "$chromium" ] || ! command -v python3 >/dev/null || ! command -v convert >/dev/null; then
    echo "SKIP: needs chromium, python3 and imagemagick's convert (scripts/deps.sh installs them)"
    exit 77
fi
dir=$(mktemp -d /tmp/temperd-page-XXXXXX)
pid=""
cleanup() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid"
    rm -rf "$dir"
}
trap cleanup EXIT
# A day of readings every 10 s, a cold night and a mild afternoon, with a gap of an hour.
python3 - "$dir/state" <<'PY' || exit 1
import math, os, sqlite3, sys, time
os.makedirs(sys.argv[1])
db = sqlite3.connect(sys.argv[1] + "/history.sqlite3")
db.execute("PRAGMA journal_mode=WAL")
db.execute("CREATE TABLE reading (at INTEGER PRIMARY KEY, celsius REAL NOT NULL)")
now = int(time.time())
db.executemany("INSERT INTO reading VALUES (?, ?)",
               [(t, -4 + 5 * math.sin((t % 86400) / 86400 * 2 * math.pi - 1.6))
                for t in range(now - 86400, now - 60, 10) if not now - 30000 < t < now - 26400])
db.commit()
PY
port=18080
"$temperd" --source sim --listen 127.0.0.1 --port 25090 --interval 1 --http 127.0.0.1:$port \
    --state-dir "$dir/state" 2>"$dir/log" &
pid=$!
sleep 2
status=0
browse() { # LANGUAGE SIZE OUT [FLAG]
    rm -rf "$dir/profile"
    timeout 60 "$chromium" --headless --no-sandbox --disable-gpu --disable-quic --no-first-run \
        --disable-background-networking --disable-component-update --disable-sync \
        --user-data-dir="$dir/profile" --hide-scrollbars --lang="$1" --accept-lang="$1" \
        --window-size="$2" "$4" "http://127.0.0.1:$port/" >"$3" 2>>"$dir/chromium.log"
}
for language in ru en; do
    case $language in
        ru) title="Температура на улице" ;;
        *) title="Outdoor temperature" ;;
    esac
    browse $language 1280,800 "$dir/dom" --dump-dom
    if ! grep -q "$title" "$dir/dom" || ! grep -q '°C' "$dir/dom" || ! grep -q '<polyline class="line"' "$dir/dom"; then
        echo "FAIL: the $language page lacks its title, a reading or the curve"
        status=1
    fi
    for size in 1280,800 390,844; do
        shot="$dir/$language-$size.png"
        browse $language $size /dev/null "--screenshot=$shot"
        # The light scheme's line colour, give or take the smoothing of its edges.
        line=$(convert "$shot" -fuzz 12% -fill black +opaque '#1f6fd1' -fill white -opaque '#1f6fd1' \
            -format '%[fx:round(mean*w*h)]' info: 2>/dev/null || echo 0)
        echo "$language $size: $line pixels of the curve"
        if [ "${line:-0}" -lt 200 ]; then
            echo "FAIL: no curve in the $language screenshot at $size"
            status=1
        fi
        [ -n "${TEMPERD_PAGE_SHOTS:-}" ] && cp "$shot" "$TEMPERD_PAGE_SHOTS/"
    done
done
[ $status -eq 0 ] || cat "$dir/log"
exit $status
