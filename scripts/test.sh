#!/bin/sh
# Installs what is missing, builds and runs the whole test suite (see scripts/run-tests).
#   scripts/test.sh [--asan] [--werror]
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/deps.sh"
"$here/scripts/build.sh" "$@"
dir="$here/build"
for a in "$@"; do [ "$a" = --asan ] && dir="$here/build-asan"; done
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0"
export LSAN_OPTIONS="suppressions=$here/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
exec "$here/scripts/run-tests" "$dir"
