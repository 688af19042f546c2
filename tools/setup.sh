#!/bin/sh
# Installs what building, playing and testing Morrowvane need on Debian 12.
# Runs apt-get only for packages that are missing; uses sudo when not root.
set -e
PACKAGES="g++ cmake make pkg-config libgtest-dev libvterm-dev lrzsz zip clang"
missing=""
for p in $PACKAGES; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO=sudo
$SUDO apt-get update -q
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -q $missing
