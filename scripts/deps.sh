#!/bin/sh
# Installs the Debian 12 packages that building, testing and the demo need, and any
# named on the command line (what a script needs besides, e.g. a cross compiler).
# Runs apt-get only when something is missing, so a second run is quick.
#   scripts/deps.sh [PACKAGE...]
set -eu
packages="cmake g++ make pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6network6
  libxss-dev libx11-dev libfontconfig-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev nlohmann-json3-dev
  xvfb xauth x11-utils x11-xserver-utils xdotool imagemagick
  iproute2 util-linux uidmap socat dbus-daemon desktop-file-utils locales
  fonts-paratype fonts-liberation fontconfig procps man-db
  libmosquitto-dev mosquitto mosquitto-clients openssl
  libsqlite3-dev libcpp-httplib-dev chromium
  qt6-wayland libwayland-dev wayland-protocols plasma-wayland-protocols sway wtype grim
  $*"
missing=""
for p in $packages; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
    sudo_cmd=""
    [ "$(id -u)" -eq 0 ] || sudo_cmd=sudo
    echo "deps: installing$missing"
    $sudo_cmd apt-get update
    DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y --no-install-recommends $missing
fi
