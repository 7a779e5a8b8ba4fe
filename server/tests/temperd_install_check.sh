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
grep -qx "ExecStart=$prefix/bin/temperd --state-dir /var/lib/temperd \$TEMPERD_OPTS" "$unit" \
    || { echo "ExecStart does not name the installed program: $(grep ExecStart "$unit")"; status=1; }
# The history's folder: made by systemd for the throw-away user, and the one passed.
grep -qx 'StateDirectory=temperd' "$unit" || { echo "the unit gives the history no folder"; status=1; }
if grep -q '@[A-Za-z_][A-Za-z0-9_]*@' "$unit"; then echo "unsubstituted text left"; status=1; fi
grep -qx 'SystemCallFilter=@system-service' "$unit" \
    || { echo "the system call filter was altered on install"; status=1; }
grep -q '^EnvironmentFile=-/etc/default/temperd$' "$unit" \
    || { echo "the unit does not read /etc/default/temperd"; status=1; }
# No source by default: an unconfigured server must stay down, not answer with a
# simulated day, and say what to set.
if grep -q '^Environment=.*--source' "$unit"; then echo "the unit names a source of its own"; status=1; fi
guard=$(sed -n "s/^ExecStartPre=\/bin\/sh -c '\(.*\)'\$/\1/p" "$unit" | sed 's/\$\$/$/g')
[ -n "$guard" ] || { echo "the unit does not check for a configured source"; exit 1; }
said=$(TEMPERD_OPTS='' sh -c "$guard" 2>&1) && { echo "an empty TEMPERD_OPTS was let through"; status=1; }
echo "$said" | grep -q '/etc/default/temperd' || { echo "the refusal does not say what to set: $said"; status=1; }
TEMPERD_OPTS='--source w1:/sys/bus/w1/devices/28-x/w1_slave' sh -c "$guard" \
    || { echo "a configured source was refused"; status=1; }
grep -q '^RestartPreventExitStatus=78$' "$unit" || { echo "a missing source is retried forever"; status=1; }
# A broker on this host is waited for when there is one, and never pulled in.
grep -q '^After=.*mosquitto\.service' "$unit" || { echo "not ordered after a local broker"; status=1; }
if grep -Eq '^(Wants|Requires|BindsTo|Requisite)=.*mosquitto' "$unit"; then echo "the unit starts a broker"; status=1; fi
# A bound on memory, so that a flood ends the service and not the board it runs on.
grep -Eq '^MemoryMax=[0-9]+[KMG]$' "$unit" || { echo "the unit sets no memory limit"; status=1; }
exit $status
