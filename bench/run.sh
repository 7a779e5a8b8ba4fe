#!/bin/sh
# Runs one benchmark binary (or script) inside the loopback-only namespace.
#   bench/run.sh build-perf/bench/bench_sockets_udp [ARGS...]
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
exec "$here/scripts/netns-run" "$@"
