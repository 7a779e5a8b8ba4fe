#!/bin/sh
# The Windows installer end to end under Wine, as a user runs it: folders it must refuse,
# a silent install, the files and entries where Windows looks for them, the Start-menu
# entry that opens the saver's settings, the installed saver showing its figure in the
# installed font, a second install over the first, and a silent uninstall that leaves
# nothing of ours but the user's settings and puts back what was there before.
#
# Wine runs every program as one account, so the installer's account and the account
# signed in to the session are always the same here: the saver's choice is checked
# where they are.
#
#   installer_e2e.sh SETUP BINDIR SCRIPTSDIR FONT_BOLD SHOTDIR
#
# Runs under scripts/wine-lan-run 192.168.3.50/24 192.168.3.1 (a prefix and a LAN of its
# own) on a display of its own (scripts/with-xvfb). The LAN address makes the saver guess
# row 1, whose one server is 192.168.3.42: the reading server listens there, on lo.
set -eu
setup=$1 bin=$2 scripts=$3 bold=$4 shots=$5
work=$(mktemp -d)
server=""
settings=""
cleanup() {
    [ -n "$server" ] && kill "$server" 2>/dev/null
    [ -n "$settings" ] && kill "$settings" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "installer_e2e: $*" >&2
    exit 1
}
c="$WINEPREFIX/drive_c"
menu="$c/ProgramData/Microsoft/Windows/Start Menu/Programs/Nivalis"
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Nivalis'
fonts_key='HKLM\Software\Microsoft\Windows NT\CurrentVersion\Fonts'
desktop_key='HKCU\Control Panel\Desktop'

# query KEY VALUE: the value's data, empty when it is not there.
query() {
    wine reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' | sed -n "s/^ *$2 *REG_[A-Z_]* *//p"
}
lower() { printf '%s' "$1" | tr 'A-Z' 'a-z'; }

wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
# The user's own choice from before: the uninstaller must keep it.
wine reg add 'HKCU\Software\Temper\SSaver' /v TmprFrmt /t REG_SZ /d 3 /f >/dev/null 2>&1
# The saver the user had, switched off: the uninstaller puts both back.
wine reg add "$desktop_key" /v SCRNSAVE.EXE /t REG_SZ /d 'C:\windows\system32\Mystify.scr' /f >/dev/null 2>&1
wine reg add "$desktop_key" /v ScreenSaveActive /t REG_SZ /d 0 /f >/dev/null 2>&1

# Folders the installer refuses, silently as with a dialog: one that is another
# program's (its uninstall.exe would be overwritten and later deleted), a new one inside
# a folder everyone may write (it would take those rights, and anyone could swap the
# uninstaller that Apps & Features runs elevated), and a new one in a closed folder inside
# such a folder (anyone could move the closed one aside and put another in its place).
mkdir -p "$c/Other" "$c/Shared/Closed"
printf 'another program\n' >"$c/Other/uninstall.exe"
chmod 0777 "$c/Shared"
for folder in 'C:\Other' 'C:\Shared\Nivalis' 'C:\Shared\Closed\Nivalis'; do
    status=0
    timeout 180 wine "$setup" /S "/D=$folder" || status=$?
    [ "$status" -ne 0 ] && [ "$status" -ne 124 ] || fail "the silent install into $folder ended with status $status"
    [ -z "$(query "$uninstall_key" DisplayName)" ] && [ ! -e "$c/windows/system32/Nivalis.scr" ] ||
        fail "the installer refused $folder only after installing"
done
[ "$(cat "$c/Other/uninstall.exe")" = 'another program' ] || fail "the installer overwrote another program's uninstall.exe"
[ ! -e "$c/Shared/Nivalis" ] && [ ! -e "$c/Shared/Closed/Nivalis" ] || fail "the installer made a folder it refuses"

# The saver polls the reading server its LAN address points to.
ip addr add 192.168.3.42/32 dev lo
python3 "$scripts/fake-reading-server.py" 192.168.3.42 25002 "$work/requests.log" &
server=$!
green_pixels() {
    import -window root -depth 8 "ppm:$work/shot.ppm"
    python3 "$scripts/count-pixels.py" "$work/shot.ppm"
}
# show PROGRAM SHOTNAME: one run of PROGRAM /s until its first poll has been answered and
# drawn; prints its figure's green pixels (0 when it has no font to draw in).
# Its output goes to a file: a saver left running must not hold the caller's $(...) open.
# Here, with the machine's fonts hidden, the first start of a window in the fresh prefix
# never gets past Wine's own start (one thread waiting on the server); a second start
# gets through. FIXME: why Wine waits there is not known.
show() {
    : >"$work/requests.log"
    wine "$1" /s >"$work/saver.log" 2>&1 &
    pid=$!
    tries=0
    until grep -q "Scr_A " "$work/requests.log"; do
        tries=$((tries + 1))
        if [ "$tries" -eq 300 ]; then
            echo "installer_e2e: $1 sent no poll within 30 s; starting it again" >&2
            kill -9 "$pid" 2>/dev/null
            wine "$1" /s >"$work/saver.log" 2>&1 &
            pid=$!
        fi
        if [ "$tries" -gt 1200 ]; then
            kill "$pid" 2>/dev/null
            cat "$work/saver.log" >&2
            fail "$1 sent no poll within 120 s"
        fi
        kill -0 "$pid" 2>/dev/null || { cat "$work/saver.log" >&2; fail "$1 ended before polling"; }
        sleep 0.1
    done
    # The reply is drawn at once; a few tries allow for a slow machine.
    tries=0
    count=$(green_pixels)
    while [ "$count" -lt 2000 ] && [ "$tries" -lt 6 ]; do
        tries=$((tries + 1))
        sleep 0.5
        count=$(green_pixels)
    done
    import -window root "$shots/$2.png"
    # A move ends the run. On a busy machine one may come before the window has taken
    # the pointer's first position, which no move ends; the next one does, as a user
    # moving the mouse again would see.
    tries=0
    while kill -0 "$pid" 2>/dev/null; do
        [ $((tries % 10)) -ne 0 ] || xdotool mousemove_relative 7 5
        tries=$((tries + 1))
        [ "$tries" -le 300 ] || { kill "$pid" 2>/dev/null; fail "$1 did not end within 30 s of moving the mouse"; }
        sleep 0.1
    done
    wait "$pid" || fail "$1 ended with status $?"
    echo "$count"
}

# Before the installation nothing can draw the figure in PT Sans: the proof that the
# font found later is the installer's and not the machine's.
wine reg add 'HKCU\Software\Temper\SSaver' /v SSFName /t REG_SZ /d 'PT Sans' /f >/dev/null 2>&1
before=$(show "$bin/Nivalis.scr" saver-before-install) || exit 1
[ "$before" -lt 2000 ] || fail "the saver finds PT Sans before the installation ($before green pixels): the machine's fonts are not hidden"

# Another program's font of the same file name as ours, and another font registered under
# the name of our other one: the installer and the uninstaller leave both as they are.
# (Here, not earlier: with it any face name finds a font to draw in.)
other_font=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
cp "$other_font" "$c/windows/Fonts/PTS76F.ttf"
wine reg add "$fonts_key" /v 'PT Sans Bold Italic (TrueType)' /t REG_SZ /d PTSansBoldItalic.ttf /f >/dev/null 2>&1

timeout 180 wine "$setup" /S || fail "the silent install ended with status $? (124: it ran over 180 s)"

# The savers where the Screen Saver settings list them, the rest in Program Files.
cmp -s "$bin/Nivalis.scr" "$c/windows/system32/Nivalis.scr" || fail "Nivalis.scr is not in system32"
cmp -s "$bin/NivalisX.scr" "$c/windows/system32/NivalisX.scr" || fail "NivalisX.scr is not in system32"
cmp -s "$bin/Letterfall.exe" "$c/Program Files/Nivalis/Letterfall.exe" || fail "Letterfall.exe is not installed"
[ -s "$c/Program Files/Nivalis/fonts-LICENSE.txt" ] || fail "the fonts' licence is not installed"
cmp -s "$bold" "$c/windows/Fonts/PTS75F.ttf" || fail "PTS75F.ttf is not in the fonts folder"
[ "$(query "$fonts_key" 'PT Sans Bold (TrueType)')" = PTS75F.ttf ] || fail "PT Sans Bold is not registered"
cmp -s "$other_font" "$c/windows/Fonts/PTS76F.ttf" || fail "the installer overwrote another font named PTS76F.ttf"
[ "$(query "$fonts_key" 'PT Sans Bold Italic (TrueType)')" = PTSansBoldItalic.ttf ] ||
    fail "the installer changed another font's registration"
saver=$(query "$desktop_key" SCRNSAVE.EXE)
[ "$(lower "$saver")" = 'c:\windows\system32\nivalis.scr' ] || fail "the user's saver is \"$saver\""
[ "$(query "$desktop_key" ScreenSaveActive)" = 1 ] || fail "the user's saver is not switched on"
[ "$(query "$uninstall_key" DisplayName)" = Nivalis ] || fail "no entry in Apps & Features"
for value in DisplayVersion Publisher UninstallString QuietUninstallString DisplayIcon EstimatedSize NoModify NoRepair; do
    [ -n "$(query "$uninstall_key" "$value")" ] || fail "the Apps & Features entry has no $value"
done
[ "$(query "$uninstall_key" NoModify)" = 0x1 ] || fail "NoModify is not 1"
size=$(query "$uninstall_key" EstimatedSize)
[ $((size)) -ge $(( ($(stat -c %s "$bin/Nivalis.scr") + $(stat -c %s "$bin/Letterfall.exe")) / 1024 )) ] ||
    fail "EstimatedSize $size KB is less than the programs"
[ -f "$menu/Nivalis settings.lnk" ] && [ -f "$menu/Letterfall.lnk" ] || fail "the Start-menu entries are missing"

# The Start-menu entry opens the settings dialog: the installed saver with "/c" shows a
# window.
wine start "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\Nivalis\\Nivalis settings.lnk"
tries=0
until settings=$(pgrep -f 'system32\\Nivalis.scr /c' | head -n 1) && [ -n "$settings" ] &&
    xdotool search --onlyvisible --pid "$settings" >/dev/null 2>&1; do
    tries=$((tries + 1))
    [ "$tries" -le 300 ] || fail "the Start-menu entry opened no settings dialog within 30 s"
    sleep 0.1
done
sleep 1
import -window root "$shots/installed-settings.png"
kill "$settings"
settings=""

# The installed saver, full screen, showing the reading in the installed font. The
# test runs with the machine's fonts hidden from Wine (see installer/CMakeLists.txt), so
# a figure in PT Sans can only be drawn in the font the installer put in place.
wine reg add 'HKCU\Software\Temper\SSaver' /v SSFName /t REG_SZ /d 'PT Sans' /f >/dev/null 2>&1
installed=$(show 'C:\windows\system32\Nivalis.scr' installed-saver-pt-sans) || exit 1
echo "installer_e2e: the installed saver's figure in PT Sans has $installed green pixels" >&2
[ "$installed" -ge 2000 ] || fail "the installed saver shows no figure in PT Sans ($installed green pixels)"

# A second install over the first (an update): the folder is ours and is taken; not while
# everyone may write it. Its size is the folder's own files, not what lies below it.
program_files="$c/Program Files/Nivalis"
chmod o+w "$program_files"
status=0
timeout 180 wine "$setup" /S || status=$?
[ "$status" -ne 0 ] && [ "$status" -ne 124 ] || fail "the second install into a folder everyone may write ended with status $status"
chmod o-w "$program_files"
mkdir "$program_files/data"
truncate -s 300M "$program_files/data/big.bin"
timeout 180 wine "$setup" /S || fail "the second install ended with status $? (124: it ran over 180 s)"
size=$(query "$uninstall_key" EstimatedSize)
[ $((size)) -lt 100000 ] || fail "EstimatedSize $size KB counts the folders below the installation's"
rm -r "$program_files/data"

# The silent uninstall runs from a copy of itself and the original ends at once: wait
# for the copy to finish its work.
timeout 180 wine 'C:\Program Files\Nivalis\uninstall.exe' /S ||
    fail "the silent uninstall ended with status $? (124: it ran over 180 s)"
tries=0
while [ -e "$c/Program Files/Nivalis" ] || [ -n "$(query "$uninstall_key" DisplayName)" ]; do
    tries=$((tries + 1))
    [ "$tries" -le 300 ] || fail "the uninstaller did not finish within 30 s"
    sleep 0.1
done
for left in "$c/windows/system32/Nivalis.scr" "$c/windows/system32/NivalisX.scr" "$c/windows/Fonts/PTS75F.ttf" \
    "$menu"; do
    [ ! -e "$left" ] || fail "the uninstaller left $left"
done
[ -z "$(query "$fonts_key" 'PT Sans Bold (TrueType)')" ] || fail "the uninstaller left the font's registration"
cmp -s "$other_font" "$c/windows/Fonts/PTS76F.ttf" || fail "the uninstaller took another font named PTS76F.ttf"
[ "$(query "$fonts_key" 'PT Sans Bold Italic (TrueType)')" = PTSansBoldItalic.ttf ] ||
    fail "the uninstaller took another font's registration"
saver=$(query "$desktop_key" SCRNSAVE.EXE)
[ "$saver" = 'C:\windows\system32\Mystify.scr' ] || fail "the uninstaller set the user's saver to \"$saver\", not back to the one before"
[ "$(query "$desktop_key" ScreenSaveActive)" = 0 ] || fail "the uninstaller did not switch the user's saver back off"
[ "$(query 'HKCU\Software\Temper\SSaver' TmprFrmt)" = 3 ] || fail "the uninstaller took the user's settings"
[ "$(query 'HKCU\Software\Temper\SSaver' SSFName)" = 'PT Sans' ] || fail "the uninstaller took the user's settings"
echo "installer_e2e: all steps passed" >&2
