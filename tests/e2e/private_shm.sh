#!/bin/sh
# Runs a command with a private /dev/shm where the system allows it (a mount namespace of its own). JACK keeps
# its shared state there, including a metadata database whose locks every client of the machine shares: a test
# program killed inside a JACK call would otherwise leave a lock that hangs every later JACK client.
if unshare -m true 2>/dev/null; then
  exec unshare -m sh -c 'mount -t tmpfs -o size=512m tmpfs /dev/shm && exec "$@"' sh "$@"
fi
exec "$@"
