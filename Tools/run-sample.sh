#!/bin/sh
# Sets up this machine (Debian packages), builds the player and runs it on the bundled sample
# game's data folder beside it, then says where its log is.
#   Tools/run-sample.sh [build-dir] [player options...]
# Player options (arguments that start with "-", e.g. -force-gles20 or -logfile PATH) are passed
# to the player after the script's own.
# By default the player runs headless (-batchmode, null device): the sample's scripted object
# moves for its frames, checks where it stands and quits the player through Application.Quit;
# the script's exit code is the player's, or 1 when the log holds a managed exception.
# VORNA_SAMPLE_WINDOWED=1 runs it in its window instead (OpenGL on Mesa, under xvfb-run -a
# without a display), where the sample runs until the window is closed.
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
cmake --build "$BUILD" --target VornaPlayer
LOG="$BUILD/VornaPlayer_Data/output_log.txt"
PREVIOUS=""
for a in "$@"; do
  [ "$PREVIOUS" = "-logfile" ] && LOG=$a
  [ "$a" = "-nolog" ] && LOG=""
  PREVIOUS=$a
done
[ -z "$LOG" ] || rm -f "$LOG"
if [ "${VORNA_SAMPLE_WINDOWED:-0}" != 1 ]; then
  set -- "$BUILD/VornaPlayer" -batchmode -no-dialogs "$@"
elif [ -n "$DISPLAY" ]; then
  set -- "$BUILD/VornaPlayer" -no-dialogs "$@"
else
  set -- xvfb-run -a "$BUILD/VornaPlayer" -no-dialogs "$@"
fi
echo "Running $*"
set +e
"$@"
STATUS=$?
set -e
echo "VornaPlayer exited with code $STATUS"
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
