#!/bin/sh
# Pictures of the Win32 settings dialog in Russian at 96, 144 and 192 dpi, for a person to look
# at: the cross-built tests show the dialog on a private Xvfb under Wine (fresh prefix,
# ru_RU.UTF-8, LogPixels set), and ImageMagick's import takes the screen from outside.
#   options/win32/tests/screenshots.sh BUILD_DIR OUT_DIR
# Writes OUT_DIR/nivalis-options-win32-96.png, -144.png and -192.png.
set -eu
here=$(cd "$(dirname "$0")/../../.." && pwd)
if [ "$#" -ne 2 ]; then
    echo "usage: screenshots.sh BUILD_DIR OUT_DIR" >&2
    exit 2
fi
exe=$(cd "$1" && pwd)/options/win32/tests/nivalis_options_win32_tests.exe
mkdir -p "$2"
out=$(cd "$2" && pwd)
"$here/scripts/deps.sh" imagemagick locales fonts-wine
locales=$(mktemp -d)
trap 'rm -rf "$locales"' EXIT
"$here/scripts/make-test-locale" "$locales" ru_RU UTF-8 >/dev/null
for dpi in 96 144 192; do
    LOCPATH=$locales LANG=ru_RU.UTF-8 LC_ALL=ru_RU.UTF-8 "$here/scripts/netns-run" "$here/scripts/with-xvfb" sh -c '
        exe=$1 dpi=$2 shot=$3
        WINEPREFIX=$(mktemp -d)
        export WINEPREFIX WINEDEBUG=-all
        trap "wineserver -k 2>/dev/null; wineserver -w 2>/dev/null; rm -rf \"\$WINEPREFIX\"" EXIT
        wineboot --init >/dev/null 2>&1 || { echo "screenshots.sh: the Wine prefix did not start" >&2; exit 1; }
        # Wine 8 here does not load its own fonts (package fonts-wine) from its data
        # folder; in the prefix'"'"'s Fonts folder it does, and the dialog font is then
        # Tahoma, as Windows has it, instead of whatever fontconfig offers.
        cp /usr/share/wine/fonts/*.ttf "$WINEPREFIX/drive_c/windows/Fonts/"
        wine reg add "HKCU\\Software\\Wine\\X11 Driver" /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
        wine reg add "HKCU\\Control Panel\\Desktop" /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
        NIVALIS_SHOT_WAIT=1 wine "$exe" --gtest_filter="*ShownAtTheSystemsDpi" >/dev/null &
        sleep 4
        import -window root "$shot.full.png"
        wait
        convert "$shot.full.png" -trim +repage "$shot"
        rm -f "$shot.full.png"' shots "$exe" "$dpi" "$out/nivalis-options-win32-$dpi.png"
done
