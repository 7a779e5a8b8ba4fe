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
# mate- and xfce4-screensaver run a relative command only from their own folders.
grep -qx "Exec=$prefix/libexec/xscreensaver/nivalis -root" "$prefix/share/applications/screensavers/nivalis.desktop" \
    || { echo "the saver entry does not start a host run of the installed copy"; status=1; }
entry="$prefix/share/applications/screensavers/nivalis.desktop"
# mate-screensaver lists no theme whose entry is hidden from the menu.
! grep -q '^NoDisplay=' "$entry" || { echo "the saver entry hides itself from the hosts' theme lists"; status=1; }
grep -q '^OnlyShowIn=.*MATE;' "$entry" || { echo "the saver entry is not shown to mate-screensaver"; status=1; }
grep -q '^Categories=Screensaver;$' "$entry" || { echo "the saver entry is not in the screen savers' menu"; status=1; }
if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate --no-hints "$entry" "$prefix/share/applications/nivalis-settings.desktop" || status=1
fi
exit $status
