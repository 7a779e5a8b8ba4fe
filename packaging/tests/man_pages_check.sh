#!/bin/sh
# Installs every component into a scratch prefix and checks each manual page there as
# man-db and lintian read it: compressed without a name or time stamp, rendered without
# a word from groff (with its .so links followed from the man folder), and with a NAME
# line that gives whatis an entry.
#   man_pages_check.sh CMAKE BUILD_DIR
set -eu
cmake=$1; build=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
"$cmake" --install "$build" --prefix "$prefix" >/dev/null
status=0
pages=$(find "$prefix/share/man" -name '*.[1-9].gz' 2>/dev/null | sort)
[ -n "$pages" ] || { echo "no manual pages were installed"; exit 1; }
for page in $pages; do
    name=${page#"$prefix/share/man/"}
    # gzip -n leaves the header's time stamp 0 and stores no file name (flag bit 3).
    header=$(od -An -tu1 -N8 "$page" | tr -s ' ')
    set -- $header
    if [ "$1 $2" != "31 139" ] || [ $(($4 & 8)) -ne 0 ] || [ "$5$6$7$8" != 0000 ]; then
        echo "$name: not compressed as gzip -9n does"; status=1
    fi
    warnings=$(cd "$prefix/share/man" && LC_ALL=C.UTF-8 MANWIDTH=80 MANROFFSEQ= \
        man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null) || true
    [ -z "$warnings" ] || { echo "$name: $warnings"; status=1; }
    # A page that is only a .so link has its entry in the page it names.
    if ! zcat "$page" | head -1 | grep -q '^\.so '; then
        LC_ALL=C.UTF-8 lexgrog "$page" >/dev/null || { echo "$name: no whatis entry"; status=1; }
    fi
done
exit $status
