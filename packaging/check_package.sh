#!/bin/sh
# Builds the Debian package from a build tree and checks what it holds:
# check_package.sh BUILD_DIR SCRATCH_DIR. Installing it (dpkg -i) is left to
# a fresh Debian 12 machine or container; see docs/DEVELOPING.md, "Packaging".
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
# The postinst's game directory, laid out from the package's template in
# the scratch directory: nothing in it for accounts outside the group.
dpkg-deb -x "$deb" "$scratch/root"
game="$scratch/var-games-morrowvane"
MORROWVANE_TEMPLATE="$scratch/root/usr/share/morrowvane/game" MORROWVANE_GAME="$game" \
  sh "$scratch/control/postinst" configure
for dir in "$game" "$game/users"; do
  test "$(stat -c %a "$dir")" = 2770 || { echo "$dir is not 2770"; exit 1; }
done
test "$(stat -c %a "$game/dayinfo.dat")" = 660 || { echo "dayinfo.dat is not 660"; exit 1; }
# Behind that gate the group reads everything (the door runs in the group).
closed=$(find "$game" ! -perm -g=r -print)
test -z "$closed" || { echo "not readable by the group: $closed"; exit 1; }
test -x "$game/gsz/zup" || { echo "gsz/zup is not executable"; exit 1; }
echo "package ok: $deb"
