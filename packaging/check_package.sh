#!/bin/sh
# Builds the Debian package from a build tree and checks what it holds:
# check_package.sh BUILD_DIR SCRATCH_DIR. Installing it (dpkg -i) is left to
# a fresh Debian 12 machine or container; see README "Packaging".
set -eu
build=$1
scratch=$2
rm -rf "$scratch"
mkdir -p "$scratch"
(cd "$scratch" && cpack -G DEB --config "$build/CPackConfig.cmake" >cpack.log)
deb=$(ls "$scratch"/morrowvane_*.deb)
dpkg-deb -f "$deb" Depends | grep -q lrzsz || { echo "lrzsz is not a dependency"; exit 1; }
dpkg-deb -c "$deb" >"$scratch/contents"
for path in ./usr/bin/morrowvane ./usr/bin/morrowvane-sysop \
    ./usr/share/morrowvane/game/gsz/zup ./usr/share/morrowvane/game/dayinfo.dat \
    ./usr/share/morrowvane/game/install-xtrn.ini; do
  grep -q " $path\$" "$scratch/contents" || { echo "missing from the package: $path"; exit 1; }
done
if grep -q -e '/game/users/.' -e 'news.ans' -e 'LINTEL.ERR' -e ' ./usr/game' "$scratch/contents"; then
  echo "the package holds files of a game in use"; exit 1
fi
# Synchronet's installer runs the door where the package puts it.
dpkg-deb -x "$deb" "$scratch/root"
ini="$scratch/root/usr/share/morrowvane/game/install-xtrn.ini"
grep '^cmd = ' "$ini" >"$scratch/commands"
printf '%s\n' 'cmd = /usr/bin/env PCBNODE=%# /usr/bin/morrowvane synchronet.cfg /FD' \
  'cmd = /usr/bin/env PCBNODE=%# /usr/bin/morrowvane synchronet32.cfg /FD' >"$scratch/expected"
cmp -s "$scratch/commands" "$scratch/expected" || {
  echo "install-xtrn.ini does not run /usr/bin/morrowvane:"; cat "$scratch/commands"; exit 1; }
dpkg-deb -e "$deb" "$scratch/control"
test -x "$scratch/control/postinst"
test -x "$scratch/control/postrm"
echo "package ok: $deb"
