#!/bin/sh
# Talisman starts this with the node number as its only argument; the door
# reads DOOR.SYS from the node's temp directory (line 1 of talisman.cfg) and
# talks to the caller on standard input/output.
exec /opt/morrowvane/game/morrowvane-door.sh "$1" talisman.cfg /FD
