#!/bin/sh
# Stands in for the saver in the idle watcher's tests: records each start ("start PID"
# and its arguments) in $STAND_IN_LOG and runs until it is killed.
echo "start $$ $*" >> "$STAND_IN_LOG"
trap 'exit 0' TERM
while :; do sleep 1; done
