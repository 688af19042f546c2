#!/bin/sh
# Writes cmake/startup-order.txt: the door's own functions that run from the
# exec to the caller's first byte of a DOOR.SYS session, which the linker
# lays out side by side so that start-up touches few pages of code. Run it
# after start-up changes (a stale list costs speed, never correctness).
# Needs valgrind and script(1).  Usage: sh tools/startup-order.sh [BUILD_DIR]
set -e
cd "$(dirname "$0")/.."
BUILD=${1:-build}
DOOR=$(realpath "$BUILD/morrowvane")
OUT=cmake/startup-order.txt
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

# A remote caller on the door's stdio, as the start-up bench has him.
sed '1s/.*/COM1:\r/' examples/local/DOOR.SYS >"$WORK/door.sys"
printf '%s\r\nOrder BBS\r\nSys\r\nOp\r\n' "$WORK/door.sys" >"$WORK/door.cfg"

# Callgrind writes its first profile when the door first calls write(),
# which sends the caller's first byte; the door is stopped soon after.
(cd "$WORK" && timeout 60 script -qc "valgrind --tool=callgrind --compress-strings=no \
  --demangle=no --dump-before=write --callgrind-out-file=$WORK/cg.out \
  $DOOR $WORK/door.cfg /FD" /dev/null >/dev/null 2>&1) || true
[ -s "$WORK/cg.out.1" ] || { echo "no profile up to the first byte" >&2; exit 1; }

{
  echo "# Made by tools/startup-order.sh: the door's functions up to a caller's first byte."
  awk -v door="$DOOR" '
    /^ob=/ { ob = substr($0, 4) }
    /^fn=/ && ob == door { name = substr($0, 4); if (name !~ /^0x|^\(below main\)/) print name }
  ' "$WORK/cg.out.1" | LC_ALL=C sort -u
} >"$OUT"
echo "$OUT: $(($(wc -l <"$OUT") - 1)) functions"
