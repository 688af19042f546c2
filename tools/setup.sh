#!/bin/sh
# Installs the Debian 12 packages one of Morrowvane's commands needs:
#   setup.sh play   building and playing the door (compiler, CMake, make,
#                   lld to lay out the start-up code together,
#                   lrzsz for the Zmodem offer, zip for the RIP package)
#   setup.sh test   the tests besides (GoogleTest, libvterm, pkg-config)
#   setup.sh fuzz   the fuzzer besides (clang)
# Runs apt-get only for packages that are missing; as root directly, else
# through sudo; without sudo it says what root has to install.
set -e
PLAY="g++ cmake make lld lrzsz zip"
TEST="$PLAY pkg-config libgtest-dev libvterm-dev"
case "${1:-test}" in
  play) PACKAGES=$PLAY ;;
  test) PACKAGES=$TEST ;;
  fuzz) PACKAGES="$TEST clang" ;;
  *) echo "usage: setup.sh [play|test|fuzz]" >&2; exit 2 ;;
esac
missing=""
for p in $PACKAGES; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null 2>&1; then
    echo "Missing Debian packages:$missing" >&2
    echo "There is no sudo here: install them as root, then run this again:" >&2
    echo "    apt-get update && apt-get install -y$missing" >&2
    exit 1
  fi
  SUDO=sudo
fi
$SUDO apt-get update -q
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -q $missing
