#!/bin/sh
# Sets up this machine (Debian packages), builds the player and runs it on the bundled sample
# game's data folder beside it, then says where its log is.
#   Tools/run-sample.sh [build-dir] [player options...]
# Player options (arguments that start with "-", e.g. -force-gles20 or -logfile PATH) are passed
# to the player after the script's own.
# By default the player runs headless (-batchmode, null device): the sample's scripted object
# moves for its frames, checks where it stands and quits the player through Application.Quit;
# a second player joins it as the network client of its networked cube on 127.0.0.1 (a free
# port; the client's log is client_log.txt in the data folder). The script's exit code is the
# player's (or the client's when only that one failed), or 1 when a log holds a managed exception.
# VORNA_SAMPLE_WINDOWED=1 runs it in its window instead (OpenGL on Mesa, under xvfb-run -a
# without a display), where the sample runs until the window is closed.
# VORNA_SAMPLE_HOST=1 also starts the development host stand-in on 127.0.0.1:54999 and has the
# sample connect to it; the stand-in switches the profiler on and prints the forwarded log lines
# and one line per profiler frame it decodes.
set -e
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD="$ROOT/build-sample"
if [ $# -gt 0 ] && [ "${1#-}" = "$1" ]; then
  BUILD=$1
  shift
fi
export CCACHE_BASEDIR="$ROOT" CCACHE_NOHASHDIR=1 CCACHE_COMPILERCHECK=content
# Without a sound card SDL2's audio needs its dummy driver (the player then mixes to no device).
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
"$ROOT/.ci/install-packages"
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DVORNA_BUILD_TESTS=OFF -DVORNA_BUILD_BENCHMARKS=OFF >/dev/null
HOST_PID=""
if [ "${VORNA_SAMPLE_HOST:-0}" = 1 ]; then
  cmake --build "$BUILD" --target VornaPlayer VornaDevelopmentHost
  HOST_OUTPUT="$BUILD/development-host.txt"
  CONFIG="$BUILD/VornaPlayer_Data/PlayerConnectionConfigFile"
  "$BUILD/VornaDevelopmentHost" --port 54999 > "$HOST_OUTPUT" 2>&1 &
  HOST_PID=$!
  trap 'rm -f "$CONFIG"; [ -z "$HOST_PID" ] || kill "$HOST_PID" 2>/dev/null' EXIT
  for _ in $(seq 100); do
    grep -q "waiting for a player" "$HOST_OUTPUT" 2>/dev/null && break
    kill -0 "$HOST_PID" 2>/dev/null || break
    sleep 0.1
  done
  if ! grep -q "waiting for a player" "$HOST_OUTPUT" 2>/dev/null; then
    cat "$HOST_OUTPUT"
    echo "The development host stand-in did not start."
    exit 1
  fi
  echo "connect 127.0.0.1" > "$CONFIG"
else
  cmake --build "$BUILD" --target VornaPlayer
fi
LOG="$BUILD/VornaPlayer_Data/output_log.txt"
PREVIOUS=""
for a in "$@"; do
  [ "$PREVIOUS" = "-logfile" ] && LOG=$a
  [ "$a" = "-nolog" ] && LOG=""
  PREVIOUS=$a
done
[ -z "$LOG" ] || rm -f "$LOG"
CLIENT_LOG=""
if [ "${VORNA_SAMPLE_WINDOWED:-0}" != 1 ]; then
  # The scripts take their network roles from the command line.
  PORT=$(/usr/bin/python3 -c 'import socket; s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  CLIENT_LOG="$BUILD/VornaPlayer_Data/client_log.txt"
  rm -f "$CLIENT_LOG"
  set -- "$BUILD/VornaPlayer" -batchmode -no-dialogs -netserver "$PORT" "$@"
elif [ -n "$DISPLAY" ]; then
  set -- "$BUILD/VornaPlayer" -no-dialogs "$@"
else
  set -- xvfb-run -a "$BUILD/VornaPlayer" -no-dialogs "$@"
fi
echo "Running $*"
set +e
CLIENT=""
if [ -n "$CLIENT_LOG" ]; then
  echo "Running its network client: $BUILD/VornaPlayer -batchmode -no-dialogs -netclient $PORT -logfile $CLIENT_LOG"
  "$BUILD/VornaPlayer" -batchmode -no-dialogs -netclient "$PORT" -logfile "$CLIENT_LOG" &
  CLIENT=$!
fi
"$@"
STATUS=$?
if [ -n "$CLIENT" ]; then
  wait "$CLIENT"
  CLIENT_STATUS=$?
  echo "The network client exited with code $CLIENT_STATUS; its log: $CLIENT_LOG"
  [ "$STATUS" -ne 0 ] || STATUS=$CLIENT_STATUS
  if [ -f "$CLIENT_LOG" ] && grep -q "Exception" "$CLIENT_LOG"; then
    echo "The client's log holds a managed exception:"
    grep -A3 "Exception" "$CLIENT_LOG"
    [ "$STATUS" -ne 0 ] || STATUS=1
  fi
fi
set -e
echo "VornaPlayer exited with code $STATUS"
if [ -n "$HOST_PID" ]; then
  wait "$HOST_PID" || true
  HOST_PID=""
  echo "The development host stand-in printed:"
  cat "$HOST_OUTPUT"
fi
if [ -n "$LOG" ] && [ -f "$LOG" ]; then
  echo "Its log: $LOG"
  if grep -q "Exception" "$LOG"; then
    echo "The log holds a managed exception:"
    grep -A3 "Exception" "$LOG"
    [ "$STATUS" -ne 0 ] || STATUS=1
  fi
elif [ -n "$LOG" ]; then
  echo "It ended before opening its log ($LOG); what it printed is above."
fi
exit $STATUS
