#!/bin/sh
# Sets up this machine (Debian packages), builds the player and runs it in batch mode on the
# bundled sample game's data folder beside it, then says where its log is.
#   Tools/run-sample.sh [build-dir]
set -e
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${1:-"$ROOT/build-sample"}
export CCACHE_BASEDIR="$ROOT" CCACHE_NOHASHDIR=1 CCACHE_COMPILERCHECK=content
"$ROOT/.ci/install-packages"
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DVORNA_BUILD_TESTS=OFF -DVORNA_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$BUILD" --target VornaPlayer
LOG="$BUILD/VornaPlayer_Data/output_log.txt"
rm -f "$LOG"
echo "Running $BUILD/VornaPlayer -batchmode -no-dialogs"
set +e
"$BUILD/VornaPlayer" -batchmode -no-dialogs
STATUS=$?
set -e
echo "VornaPlayer exited with code $STATUS"
if [ ! -f "$BUILD/VornaPlayer_Data/mainData" ]; then
  echo "The sample's data folder has no mainData yet, so the player does not accept it as its data folder."
fi
if [ -f "$LOG" ]; then
  echo "Its log: $LOG"
else
  echo "It ended before opening its log ($LOG); what it printed is above."
fi
exit $STATUS
