#!/bin/sh
# Builds the libFuzzer targets with clang into build-fuzz/ and runs each in turn from its
# seed corpus, for a bounded time. A crash, a leak or a sanitizer report fails the run,
# and the input that caused it is left in build-fuzz/findings/<target>/.
#   scripts/fuzz.sh [SECONDS_PER_TARGET [TARGET...]]     (default 20 s, every target)
# Extra libFuzzer flags come from $FUZZ_FLAGS (e.g. "-runs=10000000" for a long run).
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-20}
[ $# -gt 0 ] && shift
dir="$here/build-fuzz"
cmake -S "$here" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
    -DNIVALIS_FUZZ=ON -DNIVALIS_TESTS=OFF -DNIVALIS_BENCH=OFF
cmake --build "$dir" -j"$(nproc)" --target fuzz
targets=${*:-$(ls "$here/fuzz/corpus")}
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$here/scripts/lsan.supp:print_suppressions=0"
# Qt needs no display for what the targets use.
export QT_QPA_PLATFORM=offscreen
failed=""
for target in $targets; do
    # New inputs go to a scratch folder, so the seeds in the repository stay as they are.
    work="$dir/corpus/$target"
    findings="$dir/findings/$target"
    mkdir -p "$work" "$findings"
    # The targets that read JSON, which may nest as deep as a payload's bytes allow, run
    # with a 1 MB stack, less than any thread of temperd gets: reading that recurses once
    # per level overflows it on the deep seeds and shows as a crash.
    stack=$(ulimit -s)
    case $target in
        temperd_mqtt_payload | temperd_json_line) stack=1024 ;;
    esac
    echo "fuzz: $target for ${seconds} s, ulimit -s $stack"
    # shellcheck disable=SC2086
    if ! (ulimit -s "$stack" && exec "$dir/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=10 \
            -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$findings/" ${FUZZ_FLAGS:-} \
            "$work" "$here/fuzz/corpus/$target") > "$dir/fuzz-$target.log" 2>&1; then
        tail -n 60 "$dir/fuzz-$target.log"
        failed="$failed $target"
    fi
    grep -E '^stat::(number_of_executed_units|average_exec_per_sec)|cov: .*ft:' "$dir/fuzz-$target.log" | tail -n 3
done
if [ -n "$failed" ]; then
    echo "fuzz: findings in:$failed (inputs in $dir/findings/)" >&2
    exit 1
fi
echo "fuzz: no findings"
