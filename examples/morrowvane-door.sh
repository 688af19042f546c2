#!/bin/sh
# Starts Morrowvane for a board that cannot set the door's start-up directory
# or its environment: the node number becomes PCBNODE (line 1 of CONFIG may
# say %PCBNODE%), the game directory becomes the current directory.
#   morrowvane-door.sh NODE CONFIG [/FD]
# Copy it into the game directory, make it executable, and change the two
# paths below if you installed somewhere else.
GAMEDIR=/opt/morrowvane/game
DOOR=/opt/morrowvane/bin/morrowvane

if [ $# -lt 2 ]; then
  echo "usage: $0 NODE CONFIG [/FD]" >&2
  exit 1
fi
PCBNODE=$1
export PCBNODE
shift
cd "$GAMEDIR" || exit 1
exec "$DOOR" "$@"
