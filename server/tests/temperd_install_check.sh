#!/bin/sh
# Installs the server component into a scratch prefix and checks that the program and
# its systemd unit land where systemd looks, the unit naming the installed program.
#   temperd_install_check.sh CMAKE BUILD_DIR
set -eu
cmake=$1; build=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
"$cmake" --install "$build" --prefix "$prefix" --component server >/dev/null
status=0
[ -x "$prefix/bin/temperd" ] || { echo "missing program bin/temperd"; status=1; }
unit="$prefix/lib/systemd/system/temperd.service"
if [ ! -s "$unit" ]; then
    echo "missing unit lib/systemd/system/temperd.service"
    exit 1
fi
grep -qx "ExecStart=$prefix/bin/temperd \$TEMPERD_OPTS" "$unit" \
    || { echo "ExecStart does not name the installed program: $(grep ExecStart "$unit")"; status=1; }
if grep -q '@[A-Za-z_][A-Za-z0-9_]*@' "$unit"; then echo "unsubstituted text left"; status=1; fi
grep -qx 'SystemCallFilter=@system-service' "$unit" \
    || { echo "the system call filter was altered on install"; status=1; }
grep -q '^EnvironmentFile=-/etc/default/temperd$' "$unit" \
    || { echo "the unit does not read /etc/default/temperd"; status=1; }
exit $status
