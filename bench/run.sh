#!/bin/sh
# Builds the benchmarks in a configuration of their own (optimised, no tests) into
# build-bench/ and runs them inside the loopback-only namespace: all of them, or those
# whose program names are given. Arguments after -- go to each benchmark program.
#   bench/run.sh [--no-build] [bench_NAME...] [-- ARGS...]
#   e.g. bench/run.sh bench_sockets_udp -- --benchmark_repetitions=3
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
dir="${NIVALIS_BENCH_DIR:-$here/build-bench}"
build=yes
names=""
while [ "$#" -gt 0 ]; do
    case "$1" in
        --no-build) build=no ;;
        --) shift; break ;;
        -*) echo "bench/run.sh: unknown option $1" >&2; exit 2 ;;
        *) names="$names $1" ;;
    esac
    shift
done
if [ "$build" = yes ]; then
    "$here/scripts/deps.sh"
    cmake -S "$here" -B "$dir" -DCMAKE_BUILD_TYPE=Release -DNIVALIS_TESTS=OFF -DNIVALIS_BENCH=ON
    cmake --build "$dir" -j"$(nproc)" --target benchmarks
fi
list="$dir/bench/benchmarks.txt"
[ -s "$list" ] || { echo "bench/run.sh: no benchmarks in $dir; run without --no-build" >&2; exit 1; }
programs=""
for program in $(cat "$list"); do
    if [ -z "$names" ] || echo " $names " | grep -q " $(basename "$program") "; then
        programs="$programs $program"
    fi
done
[ -n "$programs" ] || { echo "bench/run.sh: none of$names is a benchmark here" >&2; exit 2; }
exec "$here/scripts/netns-run" sh -c '
    status=0
    programs=$1; shift
    for program in $programs; do
        echo "== $(basename "$program")"
        "$program" "$@" || status=1
    done
    exit "$status"' run.sh "$programs" "$@"
