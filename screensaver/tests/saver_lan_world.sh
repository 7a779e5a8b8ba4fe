#!/bin/sh
# Runs a command on a private copy of a typical home machine, in network, mount and host
# name namespaces of its own, so that nothing of it reaches the machine or the other
# tests:
#  - the host name "nivalis-lan", which /etc/hosts maps to 127.0.1.1 as Debian's does;
#  - veth0 with 192.168.0.5/24 and the default route through 192.168.0.1; its peer veth1
#    stays in the namespace with no address, so no datagram can leave it;
#  - before it, as a container bridge would be, dock0 with 172.17.0.1/16 (its peer dock1
#    stays here too): the first interface listed is not the one the LAN knows;
#  - the name server 127.0.0.1 (port 53), where nothing answers unless the test listens:
#    a test that binds that port and never replies has a name server that swallows
#    queries; each look-up gives up after five tries of two seconds.
#
#   saver_lan_world.sh COMMAND [ARGS...]
set -eu
if [ "$#" -eq 0 ]; then
    echo "usage: saver_lan_world.sh COMMAND [ARGS...]" >&2
    exit 2
fi
if [ "$(id -u)" -eq 0 ]; then
    flags="-n -m -u"
else
    flags="-r -n -m -u"
fi
exec unshare $flags sh -eu -c '
    ip link set lo up
    ip link add dock0 type veth peer name dock1
    ip addr add 172.17.0.1/16 dev dock0
    ip link set dock0 up
    ip link set dock1 up
    ip link add veth0 type veth peer name veth1
    ip addr add 192.168.0.5/24 dev veth0
    ip link set veth0 up
    ip link set veth1 up
    ip route add default via 192.168.0.1 dev veth0
    hostname nivalis-lan

    # The files are bound over their places in this mount namespace only; once bound,
    # their first names are not needed any more.
    files=$(mktemp -d)
    printf "127.0.0.1 localhost\n127.0.1.1 nivalis-lan\n" >"$files/hosts"
    printf "nameserver 127.0.0.1\noptions timeout:2 attempts:5\n" >"$files/resolv.conf"
    printf "hosts: files dns\n" >"$files/nsswitch.conf"
    for name in hosts resolv.conf nsswitch.conf; do
        mount --bind "$files/$name" "/etc/$name"
        rm "$files/$name"
    done
    rmdir "$files"
    exec "$@"' saver_lan_world "$@"
