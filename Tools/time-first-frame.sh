#!/bin/sh
# Runs the player headless until it logs the sample's first frame, then stops it: for timing the
# start-up from outside (e.g. hyperfine 'Tools/time-first-frame.sh build-sample/VornaPlayer').
#   Tools/time-first-frame.sh PLAYER [marker]
# The marker is a line the first frame logs (default: the first one a script's Start logs).
# The player is stopped as soon as the line is read (the kill is part of the time). Exit code 0
# when the marker was seen, 1 when the player ended without it.
set -e
PLAYER=$1
MARKER=${2:-Clip sampled at 0.25}
[ -x "$PLAYER" ] || { echo "usage: $0 PLAYER [marker]" >&2; exit 2; }
FOLDER=$(mktemp -d)
trap 'rm -rf "$FOLDER"' EXIT
mkfifo "$FOLDER/output"
# Without a log file the player prints its log lines to its standard output, a line at a time:
# here the FIFO, read until the marker (or until the player ends, which closes it).
SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy} "$PLAYER" -batchmode -no-dialogs -nolog >"$FOLDER/output" 2>&1 &
PID=$!
STATUS=0
grep -q -F -m1 "$MARKER" "$FOLDER/output" || STATUS=1
kill -9 "$PID" 2>/dev/null || true
wait "$PID" 2>/dev/null || true
[ "$STATUS" = 0 ] || echo "the player ended without logging \"$MARKER\"" >&2
exit $STATUS
