#!/bin/sh
# Sets up this machine (Debian packages), builds the player and runs it in its window on the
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
SECONDS_TO_RUN=${VORNA_SAMPLE_SECONDS:-5}
rm -f "$LOG"
# The sample has no script that asks to quit yet, so the run is ended after a few seconds.
# The player opens its window and draws through OpenGL (Mesa); without a display it runs under
# xvfb-run -a, and VORNA_SAMPLE_BATCHMODE=1 runs it headless on the null device instead.
if [ "${VORNA_SAMPLE_BATCHMODE:-0}" = 1 ]; then
  set -- "$BUILD/VornaPlayer" -batchmode -no-dialogs
elif [ -n "$DISPLAY" ]; then
  set -- "$BUILD/VornaPlayer" -no-dialogs
else
  set -- xvfb-run -a "$BUILD/VornaPlayer" -no-dialogs
fi
echo "Running $* for $SECONDS_TO_RUN s"
set +e
timeout --signal=TERM "$SECONDS_TO_RUN" "$@"
STATUS=$?
set -e
if [ "$STATUS" -eq 124 ]; then
  echo "VornaPlayer ran frames until it was stopped after $SECONDS_TO_RUN s"
  STATUS=0
else
  echo "VornaPlayer exited with code $STATUS"
fi
if [ -f "$LOG" ]; then
  echo "Its log: $LOG"
else
  echo "It ended before opening its log ($LOG); what it printed is above."
fi
exit $STATUS
