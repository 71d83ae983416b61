#!/bin/sh
# Sets up this machine (Debian packages), builds the player and runs it on the bundled sample
# game's data folder beside it with Tools/play-sample.sh, which judges the run by the sample's
# own checks (see there for what it runs and how it ends).
#   Tools/run-sample.sh [build-dir] [player options...]
# Player options (arguments that start with "-", e.g. -force-gles20 or -logfile PATH) are passed
# to the player after the script's own. VORNA_SAMPLE_WINDOWED=1 runs the sample in its window,
# VORNA_SAMPLE_HOST=1 with the development host stand-in (built here as well).
set -e
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD="$ROOT/build-sample"
if [ $# -gt 0 ] && [ "${1#-}" = "$1" ]; then
  BUILD=$1
  shift
fi
export CCACHE_BASEDIR="$ROOT" CCACHE_NOHASHDIR=1 CCACHE_COMPILERCHECK=content
"$ROOT/.ci/install-packages"
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DVORNA_BUILD_TESTS=OFF -DVORNA_BUILD_BENCHMARKS=OFF >/dev/null
if [ "${VORNA_SAMPLE_HOST:-0}" = 1 ]; then
  cmake --build "$BUILD" --target VornaPlayer VornaDevelopmentHost
else
  cmake --build "$BUILD" --target VornaPlayer
fi
exec sh "$ROOT/Tools/play-sample.sh" "$BUILD" "$@"
