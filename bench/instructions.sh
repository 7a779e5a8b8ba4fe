#!/bin/sh
# Counts, under valgrind, the program's instructions and heap allocations per UDP round
# trip for each variant of bench_sockets_udp, and prints one line per variant:
#   VARIANT instructions=N allocations=M
# Instruction counts do not depend on the machine's load, so they compare builds and
# variants where timings on a busy machine are noise. The kernel's work is not counted.
#
# Each variant runs alone at N and at 2N round trips (--round_trips), under callgrind for
# the instructions and under DHAT for the allocations: the difference between the two
# runs divided by N is the cost of one round trip, with the start-up (valgrind's, Qt's,
# the sockets' set-up) and the end taken out. Callgrind counts only while the benchmark's
# function runs (its set-up, the round trips and every handler they call): the start-up
# of Qt and Google Benchmark varies by some 100,000 instructions from run to run (Qt's
# random hash seed among others), the benchmark's function not at all. Runs inside the
# loopback-only namespace.
#
#   bench/instructions.sh [--no-build] [--round-trips N] [--keep DIR] [VARIANT...]
#     VARIANT         RawPoll, CSocketDriverOwnLoop, ... (bench_sockets_udp's variants
#                     without BM_UdpRoundTrip_); all of them when none is named
#     --round-trips   N, 2000 unless given
#     --keep DIR      keeps the profile of 2N round trips as DIR/VARIANT.callgrind, for
#                     callgrind_annotate --inclusive=yes DIR/VARIANT.callgrind
#
# Builds bench_sockets_udp into build-bench/ as bench/run.sh does (NIVALIS_BENCH_DIR
# chooses another folder) unless --no-build.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
dir="${NIVALIS_BENCH_DIR:-$here/build-bench}"
# One valgrind run of one variant; a hung one is ended (a round trip that never comes
# back would otherwise wait for ever).
limit=600
build=yes
roundTrips=2000
keep=""
names=""
usage() {
    echo "usage: bench/instructions.sh [--no-build] [--round-trips N] [--keep DIR] [VARIANT...]" >&2
    exit 2
}
while [ "$#" -gt 0 ]; do
    case "$1" in
        --no-build) build=no ;;
        --round-trips)
            [ "$#" -ge 2 ] || usage
            roundTrips=$2
            shift
            ;;
        --keep)
            [ "$#" -ge 2 ] || usage
            keep=$2
            shift
            ;;
        -*) echo "bench/instructions.sh: unknown option $1" >&2; usage ;;
        *) names="$names $1" ;;
    esac
    shift
done
case "$roundTrips" in
    '' | *[!0-9]* | 0*) echo "bench/instructions.sh: --round-trips needs a positive count, not \"$roundTrips\"" >&2; exit 2 ;;
esac

if [ -z "${NIVALIS_IN_NETNS:-}" ]; then
    if [ "$build" = yes ]; then
        "$here/scripts/deps.sh" valgrind
        cmake -S "$here" -B "$dir" -DCMAKE_BUILD_TYPE=Release -DNIVALIS_TESTS=OFF -DNIVALIS_BENCH=ON
        cmake --build "$dir" -j"$(nproc)" --target bench_sockets_udp
    fi
    command -v valgrind > /dev/null || { echo "bench/instructions.sh: valgrind is missing (scripts/deps.sh valgrind)" >&2; exit 2; }
    # The folder for the profiles is the caller's, named from where the caller stands.
    if [ -n "$keep" ]; then
        mkdir -p "$keep"
        keep=$(cd "$keep" && pwd)
        set -- --keep "$keep"
    else
        set --
    fi
    # shellcheck disable=SC2086
    exec "$here/scripts/netns-run" "$0" --no-build --round-trips "$roundTrips" "$@" $names
fi

program="$dir/bench/bench_sockets_udp"
[ -x "$program" ] || { echo "bench/instructions.sh: no $program; run without --no-build" >&2; exit 1; }
prefix=BM_UdpRoundTrip_
# The variants in the program's order, e.g. BM_UdpRoundTrip_RawPoll/min_time:2.000.
variants=$("$program" --benchmark_list_tests 2> /dev/null | sed -n "s|^$prefix\([A-Za-z0-9_]*\)/.*|\1|p")
[ -n "$variants" ] || { echo "bench/instructions.sh: $program lists no variants" >&2; exit 1; }
chosen=""
if [ -z "$names" ]; then
    chosen=$variants
else
    for name in $names; do
        echo "$variants" | grep -qx "$name" || {
            echo "bench/instructions.sh: no variant $name; there are: $(echo "$variants" | tr "\n" " ")" >&2
            exit 2
        }
        chosen="$chosen $name"
    done
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Runs one variant for $2 round trips under valgrind with the tool options in $3...,
# valgrind's own report in $work/log.
run() {
    variant=$1
    count=$2
    shift 2
    if ! timeout "$limit" valgrind --log-file="$work/log" "$@" \
        "$program" --round_trips="$count" --benchmark_filter="^$prefix$variant/" > "$work/output" 2>&1; then
        echo "bench/instructions.sh: $variant at $count round trips failed:" >&2
        cat "$work/output" "$work/log" >&2
        exit 1
    fi
    grep -q "^$prefix$variant/" "$work/output" || {
        echo "bench/instructions.sh: $variant at $count round trips ran no benchmark:" >&2
        cat "$work/output" >&2
        exit 1
    }
}

# Instructions of $2 round trips of variant $1; the profile goes to $3. The function is
# named in full: its lambdas (the handlers of the Qt variants) carry its name in theirs,
# and entering one would toggle the counting off.
instructions() {
    run "$1" "$2" --tool=callgrind --callgrind-out-file="$3" --toggle-collect="*$prefix$1(benchmark::State&)"
    sed -n 's/^==[0-9]*== Collected : *\([0-9,]*\).*/\1/p' "$work/log" | tr -d , | head -n 1
}

allocations() {
    run "$1" "$2" --tool=dhat --dhat-out-file="$work/dhat"
    # "Total:     3,378,318 bytes in 19,445 blocks": every block ever allocated.
    sed -n 's/^==[0-9]*== Total: .* bytes in \([0-9,]*\) blocks.*/\1/p' "$work/log" | tr -d , | head -n 1
}

# (at 2N - at N) / N, to two decimals without trailing zeros: a round trip that allocates
# once in a hundred shows 0.01, not 0.
perRoundTrip() {
    awk -v once="$1" -v twice="$2" -v n="$roundTrips" -v decimals="$3" 'BEGIN {
        s = sprintf("%." decimals "f", (twice - once) / n)
        if (s ~ /\./) { sub(/0+$/, "", s); sub(/\.$/, "", s) }
        if (s == "-0") s = "0"
        print s
    }'
}

twice=$((roundTrips * 2))
for variant in $chosen; do
    profile="$work/callgrind"
    [ -z "$keep" ] || profile="$keep/$variant.callgrind"
    i1=$(instructions "$variant" "$roundTrips" "$work/callgrind")
    i2=$(instructions "$variant" "$twice" "$profile")
    a1=$(allocations "$variant" "$roundTrips")
    a2=$(allocations "$variant" "$twice")
    for value in "$i1" "$i2" "$a1" "$a2"; do
        [ -n "$value" ] || { echo "bench/instructions.sh: valgrind reported no figure for $variant" >&2; exit 1; }
    done
    echo "$variant instructions=$(perRoundTrip "$i1" "$i2" 0) allocations=$(perRoundTrip "$a1" "$a2" 2)"
done
