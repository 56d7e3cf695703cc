#!/bin/sh
# Runs a command with a private /dev/shm where the system allows it (a mount namespace of its own). JACK keeps
# its shared state there, including a metadata database whose locks every client of the machine shares: a test
# program killed inside a JACK call would otherwise leave a lock that hangs every later JACK client. Inside, the
# suite may clear what a replaced server left (LUMENTROVE_PRIVATE_SHM=1).
if unshare -m true 2>/dev/null; then
  exec unshare -m sh -c 'mount -t tmpfs -o size=512m tmpfs /dev/shm && LUMENTROVE_PRIVATE_SHM=1 exec "$@"' sh "$@"
fi
exec "$@"
