#!/bin/sh
# Measures what CI costs a new machine: clones this repository's committed state (HEAD) into a
# fresh folder, runs .ci/run there with an empty compiler cache, then runs it again with nothing
# changed (warm), and prints the CPU seconds (user + system) and wall time of each phase.
#   Tools/ci-cost.sh [work-folder]      (default: a new folder under /tmp, removed afterwards)
# Extra arguments for the run go through the environment, e.g. `taskset -c 0,1 Tools/ci-cost.sh`.
set -e
ROOT=$(cd "$(dirname "$0")/.." && pwd)
WORK=${1:-$(mktemp -d /tmp/vorna-ci-cost.XXXXXX)}
mkdir -p "$WORK"
CLONE="$WORK/clone"
rm -rf "$CLONE" "$WORK/ccache"
git clone -q "$ROOT" "$CLONE"
export CCACHE_DIR="$WORK/ccache"
for run in cold warm; do
  LOG="$WORK/$run.txt"
  : > "$LOG"
  START=$(date +%s)
  set +e
  VORNA_CI_COST_LOG="$LOG" "$CLONE/.ci/run" > "$WORK/$run-output.txt" 2>&1
  STATUS=$?
  set -e
  END=$(date +%s)
  echo "== $run run of .ci/run: exit $STATUS, wall $((END - START)) s (output: $WORK/$run-output.txt)"
  cat "$LOG"
  awk '{ for (i = 1; i < NF; i++) if ($i == "cpu") { cpu += $(i + 1); break } }
       END { printf "total                        cpu %8.1f s\n", cpu }' "$LOG"
  [ "$STATUS" -eq 0 ] || { echo "the $run run failed; see its output"; exit "$STATUS"; }
done
echo "compiler cache: $(du -sh "$CCACHE_DIR" | cut -f1); build folders: $(du -sh "$CLONE/build" "$CLONE/build-asan" | cut -f1 | tr '\n' ' ')"
[ -n "$1" ] || rm -rf "$WORK"
