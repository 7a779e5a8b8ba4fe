#!/bin/sh
# Installs the saver component into a scratch prefix and checks that every file lands
# where the hosts look for it.
#   saver_install_check.sh CMAKE BUILD_DIR
set -eu
cmake=$1; build=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
"$cmake" --install "$build" --prefix "$prefix" --component saver >/dev/null
status=0
for f in bin/nivalis bin/nivalisx libexec/xscreensaver/nivalis; do
    [ -x "$prefix/$f" ] || { echo "missing program $f"; status=1; }
done
for f in share/applications/screensavers/nivalis.desktop share/applications/nivalis-settings.desktop \
         share/xscreensaver/config/nivalis.xml; do
    [ -s "$prefix/$f" ] || { echo "missing file $f"; status=1; }
done
grep -q '^Exec=nivalis /c$' "$prefix/share/applications/nivalis-settings.desktop" \
    || { echo "the menu entry does not open the settings"; status=1; }
grep -q '^Exec=nivalis -root$' "$prefix/share/applications/screensavers/nivalis.desktop" \
    || { echo "the saver entry does not start a host run"; status=1; }
exit $status
