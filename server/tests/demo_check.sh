#!/bin/sh
# The README's run command with what this build made, on a virtual display: the demo has
# to bring a reply from temperd onto the saver's screen and photograph it.
#   demo_check.sh SOURCE_DIR BUILD_DIR
set -eu
source_dir=$1; build=$2
err=$(mktemp)
out=$(mktemp)
trap 'rm -f "$err" "$out"' EXIT
status=0
NIVALIS_BUILD_DIR="$build" "$source_dir/scripts/demo.sh" --no-build --xvfb > "$out" 2> "$err" || status=$?
png=$(tail -n 1 "$out")
# The demo keeps its screenshot and logs for the user; the check needs them only here.
case "$png" in /tmp/nivalis-demo.*/nivalis-demo.png) trap 'rm -f "$err" "$out"; rm -rf "$(dirname "$png")"' EXIT ;; esac
if [ "$status" -ne 0 ]; then
    echo "the demo ended with status $status:"; cat "$err"; exit 1
fi
grep -q '^demo: first reply: .*Temper=' "$err" || { echo "no reply reported:"; cat "$err"; exit 1; }
[ -s "$png" ] || { echo "no screenshot at '$png'"; exit 1; }
size=$(identify -format '%wx%h' "$png")
[ "$size" = 1280x720 ] || { echo "screenshot is $size, not the virtual display's 1280x720"; exit 1; }
# A black screen has one colour; the figure brings the green and its smoothed edges.
colours=$(convert "$png" -format '%k' info:)
[ "$colours" -gt 2 ] || { echo "the screenshot shows no figure ($colours colours)"; exit 1; }
echo "demo ok: $(grep '^demo: first reply' "$err")"
