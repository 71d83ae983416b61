#!/bin/sh
# Runs a built player on the bundled sample game and judges the run by the sample's own checks.
#   Tools/play-sample.sh DIR [player options...]
# DIR holds VornaPlayer beside its data folder VornaPlayer_Data (and VornaDevelopmentHost for
# VORNA_SAMPLE_HOST=1); Tools/run-sample.sh builds them and then runs this. Player options are
# passed to the player after the script's own.
# By default the player runs headless (-batchmode, null device) as the network server of the
# sample's networked cube on 127.0.0.1 (a free port), and a second player joins it as the client
# (from a folder of its own, DIR/sample-client, whose data folder links to the sample's files; its
# log is client_log.txt in the sample's data folder). Every check of the sample reports to its
# registry script, which logs "Sample checks: <n> held, <n> failed, <n> missing" once all have
# reported and quits. The script prints each player's summary and the checks that failed or
# never reported; it exits 1 when a summary is missing or names a failed or missing check, or a
# log holds a managed exception, and otherwise with the player's exit code (or the client's).
# Ctrl+C or SIGTERM ends both players at once.
# For the run the script also serves the data folder's StreamingAssets (the showcase's asset
# bundle) over HTTP on 127.0.0.1 (a free port, python3's http.server, its log bundle-server.txt in
# DIR) and passes its address to the players with -bundleserver; the server ends with the run.
# VORNA_SAMPLE_WINDOWED=1 runs it in its window instead (OpenGL on Mesa, under xvfb-run -a
# without a display), where the sample runs until the window is closed (its summary is logged
# once every check has reported).
# VORNA_SAMPLE_HOST=1 also starts the development host stand-in on 127.0.0.1:54999 and has the
# server connect to it (the client's folder has no connection configuration); the stand-in
# switches the profiler on and prints each forwarded log entry and one line per profiler frame it
# decodes.
set -e
DIR=$(cd "$1" && pwd)
shift
PLAYER="$DIR/VornaPlayer"
DATA="$DIR/VornaPlayer_Data"
# Without a sound card SDL2's audio needs its dummy driver (the player then mixes to no device).
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
HOST_PID=""
SERVER=""
CLIENT=""
TEE=""
CONFIG="$DATA/PlayerConnectionConfigFile"
FIFO="$DIR/.player-output"
OUTPUT="$DIR/player_output.txt"
BUNDLE_SERVER=""
cleanup() {
  rm -f "$FIFO"
  [ -z "$BUNDLE_SERVER" ] || kill "$BUNDLE_SERVER" 2>/dev/null || true
  [ -z "$HOST_PID" ] || { rm -f "$CONFIG"; kill "$HOST_PID" 2>/dev/null || true; }
}
# A signal ends both players (started in the background, they ignore Ctrl+C themselves).
stop() {
  for pid in $SERVER $CLIENT; do
    kill -TERM "$pid" 2>/dev/null || true
  done
  echo "Stopped: the players were ended." >&2
  cleanup
  exit "$1"
}
trap cleanup EXIT
trap 'stop 130' INT
trap 'stop 143' TERM

if [ "${VORNA_SAMPLE_HOST:-0}" = 1 ]; then
  HOST_OUTPUT="$DIR/development-host.txt"
  "$DIR/VornaDevelopmentHost" --port 54999 > "$HOST_OUTPUT" 2>&1 &
  HOST_PID=$!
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
fi

LOG="$DATA/output_log.txt"
PREVIOUS=""
for a in "$@"; do
  [ "$PREVIOUS" = "-logfile" ] && LOG=$a
  [ "$a" = "-nolog" ] && LOG=""
  PREVIOUS=$a
done
[ -z "$LOG" ] || rm -f "$LOG"
rm -f "$OUTPUT"
CLIENT_LOG=""
STATUS=0
set +e
# The asset bundles' download comes from a server of the run's own on 127.0.0.1 (a free port),
# serving only the data folder's StreamingAssets; the scripts take its address from the option
# -bundleserver. It ends with the run (also on Ctrl+C).
BUNDLE_PORT=$(/usr/bin/python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
/usr/bin/python3 -m http.server "$BUNDLE_PORT" --bind 127.0.0.1 --directory "$DATA/StreamingAssets" > "$DIR/bundle-server.txt" 2>&1 &
BUNDLE_SERVER=$!
for _ in $(seq 50); do
  /usr/bin/python3 -c 'import socket, sys; socket.create_connection(("127.0.0.1", int(sys.argv[1])), 0.2)' "$BUNDLE_PORT" 2>/dev/null && break
  sleep 0.1
done
set -- -bundleserver "http://127.0.0.1:$BUNDLE_PORT/" "$@"
if [ "${VORNA_SAMPLE_WINDOWED:-0}" != 1 ]; then
  # The scripts take their network roles from the command line.
  PORT=$(/usr/bin/python3 -c 'import socket; s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  CLIENT_LOG="$DATA/client_log.txt"
  rm -f "$CLIENT_LOG"
  # The client's own folder: a link to the player and links to the sample's files, but not the
  # server's logs nor its development host configuration.
  CLIENT_DIR="$DIR/sample-client"
  rm -rf "$CLIENT_DIR"
  mkdir -p "$CLIENT_DIR/VornaPlayer_Data"
  ln "$PLAYER" "$CLIENT_DIR/VornaPlayer" 2>/dev/null || cp -p "$PLAYER" "$CLIENT_DIR/VornaPlayer"
  for entry in "$DATA"/*; do
    case ${entry##*/} in
      output_log.txt|client_log.txt|PlayerConnectionConfigFile|particles-profile.txt*) ;;
      *) ln -s "$entry" "$CLIENT_DIR/VornaPlayer_Data/" ;;
    esac
  done
  set -- "$PLAYER" -batchmode -no-dialogs -netserver "$PORT" "$@"
  echo "Running $*"
  echo "Running its network client: $CLIENT_DIR/VornaPlayer -batchmode -no-dialogs -netclient $PORT -logfile $CLIENT_LOG -bundleserver http://127.0.0.1:$BUNDLE_PORT/"
  # The client keeps its user data (preferences, download cache) in its own folder, as a second
  # machine would: the two players empty and fill their download caches at the same time.
  XDG_DATA_HOME="$CLIENT_DIR/user-data" "$CLIENT_DIR/VornaPlayer" -batchmode -no-dialogs -netclient "$PORT" \
    -logfile "$CLIENT_LOG" -bundleserver "http://127.0.0.1:$BUNDLE_PORT/" &
  CLIENT=$!
  # What the server prints is shown and kept: without a log file the log is its standard output.
  rm -f "$FIFO"
  mkfifo "$FIFO"
  tee "$OUTPUT" < "$FIFO" &
  TEE=$!
  "$@" > "$FIFO" 2>&1 &
  SERVER=$!
  wait "$SERVER"
  STATUS=$?
  SERVER=""
  wait "$TEE"
  wait "$CLIENT"
  CLIENT_STATUS=$?
  CLIENT=""
  echo "The network client exited with code $CLIENT_STATUS; its log: $CLIENT_LOG"
  [ "$STATUS" -ne 0 ] || STATUS=$CLIENT_STATUS
else
  if [ -n "$DISPLAY" ]; then
    set -- "$PLAYER" -no-dialogs "$@"
  else
    set -- xvfb-run -a "$PLAYER" -no-dialogs "$@"
  fi
  echo "Running $*"
  { "$@"; echo $? > "$OUTPUT.status"; } 2>&1 | tee "$OUTPUT"
  STATUS=$(cat "$OUTPUT.status" 2>/dev/null || echo 1)
  rm -f "$OUTPUT.status"
fi
set -e
echo "VornaPlayer exited with code $STATUS"
if [ -n "$HOST_PID" ]; then
  wait "$HOST_PID" || true
  HOST_PID=""
  rm -f "$CONFIG"
  # Each entry reaches it twice, as a log entry and as the console text with its stack trace:
  # the log entries are shown, the console text stays in the file.
  echo "The development host stand-in printed (with the console text in $HOST_OUTPUT):"
  awk '/^\[player [0-9]+\] console: /{ skip = 1; next } /^\[player [0-9]+\] |^waiting for a player/{ skip = 0 } !skip' "$HOST_OUTPUT"
fi

# Judges one player's log: its managed exceptions and its checks' summary.
FAILED=0
judge() {
  if grep -q "Exception" "$1"; then
    echo "$2's log holds a managed exception:"
    grep -A3 "Exception" "$1"
    FAILED=1
  fi
  SUMMARY=$(grep -m 1 "^Sample checks: " "$1" || true)
  if [ -z "$SUMMARY" ]; then
    echo "$2 logged no summary of the sample's checks: the run ended before every check had reported."
    FAILED=1
    return
  fi
  echo "$2: $SUMMARY"
  grep "^Sample check \(failed\|missing\): " "$1" | sed "s/^/  /" || true
  case $SUMMARY in
    *" 0 failed, 0 missing") ;;
    *) FAILED=1 ;;
  esac
}
if [ -n "$LOG" ] && [ -f "$LOG" ]; then
  echo "Its log: $LOG"
  judge "$LOG" "The player"
elif [ -s "$OUTPUT" ] && grep -q "^Sample checks: \|Begin MonoManager" "$OUTPUT"; then
  if [ -n "$LOG" ]; then
    echo "The player could not open its log at $LOG; it wrote its log to standard output (above, kept in $OUTPUT)."
  else
    echo "With -nolog the player wrote its log to standard output (above, kept in $OUTPUT)."
  fi
  judge "$OUTPUT" "The player"
else
  echo "The player ended before it wrote a log ($LOG); what it printed is above."
  FAILED=1
fi
if [ -n "$CLIENT_LOG" ]; then
  if [ -f "$CLIENT_LOG" ]; then
    judge "$CLIENT_LOG" "The network client"
  else
    echo "The network client wrote no log ($CLIENT_LOG)."
    FAILED=1
  fi
fi
[ "$FAILED" -eq 0 ] || [ "$STATUS" -ne 0 ] || STATUS=1
exit "$STATUS"
