#!/usr/bin/env bash
# What the window's tune costs in CPU, as a desktop user would see it in `top`: the window
# program under Xvfb playing into a PulseAudio server with a null sink (a sound server without
# a sound card), its CPU time over a window after the first minute, by the program's threads,
# against the same program started without any sound output, where it runs silently (no
# server reachable, ALSA given an empty configuration).
#   bench/tune_cpu.sh [NAMECARD] [WARM-UP-SECONDS] [SECONDS]
# NAMECARD is build/bin/namecard by default; 60 s of warm-up (the first pass of the tune is
# synthesised live, the loop plays from memory after it) and 40 s of measurement. It prints the
# process's CPU in percent of one core for both runs, the difference, the threads that used
# the most, and each thread's wake-ups per second (voluntary context switches).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
namecard=$(readlink -f "${1:-$here/../build/bin/namecard}")
warmup=${2:-60}
seconds=${3:-40}
[ -x "$namecard" ] || { echo "no program at $namecard (build it first)" >&2; exit 1; }
command -v pulseaudio >/dev/null || { echo "no pulseaudio (scripts/install-deps --tests)" >&2; exit 1; }
# The end-to-end tests' steps: a private X server, the program started, its window waited for.
source "$here/../tests/e2e/lib.sh"

PULSE_PID=
stop_pulse() {
  if [ -n "$PULSE_PID" ]; then
    kill "$PULSE_PID" 2>/dev/null || true
    wait "$PULSE_PID" 2>/dev/null || true
    PULSE_PID=
  fi
}
trap 'stop_pulse; cleanup' EXIT

ticks=$(getconf CLK_TCK)

# user + system ticks of a process or thread (fields 14 and 15 of its stat; the name in
# parentheses may hold spaces, so the fields are counted after it).
stat_ticks() {
  sed 's/.*) //' "$1" | awk '{print $12 + $13}'
}

# One line per thread of process $1: tid, name, nanoseconds on a CPU (the scheduler's own
# count, exact, where the ticks of stat are samples), voluntary context switches.
thread_sample() {
  local task name
  for task in /proc/"$1"/task/*; do
    name=$(cat "$task/comm" 2>/dev/null) || continue
    printf '%s\t%s\t%s\t%s\n' "${task##*/}" "$name" \
      "$(awk '{print $1}' "$task/schedstat" 2>/dev/null || echo 0)" \
      "$(awk '/^voluntary_ctxt_switches/ {print $2}' "$task/status" 2>/dev/null || echo 0)"
  done
}

# Runs the program, waits for its window, lets `warmup` seconds pass and measures `seconds`.
# Sets PERCENT (the whole process) and prints the busiest threads.
measure() {
  local label=$1 before after t0 t1 wid
  start_app env "${RUN_ENV[@]}" "$namecard"
  wid=$(wait_window "$MAIN_TITLE" 60)
  [ -n "$wid" ] || fail "no window"
  if [ "$label" = "music" ]; then
    wait_until 30 has_stream || fail "the program opened no stream on the sound server"
  fi
  # The measurement itself is timed: a warm-up, then a window of CPU time. On a busy machine
  # the loop (rendered at a low priority) may take longer than the warm-up: the measurement
  # waits for it.
  sleep "$warmup"
  kill -0 "$APP_PID" || fail "the program ended"
  if [ "$label" = "music" ]; then
    wait_until 300 loop_rendered || fail "the loop was not rendered in 5 minutes"
  fi
  before=$(stat_ticks "/proc/$APP_PID/stat")
  thread_sample "$APP_PID" >"$WORK/$label.before"
  t0=$(date +%s.%N)
  sleep "$seconds"
  after=$(stat_ticks "/proc/$APP_PID/stat")
  thread_sample "$APP_PID" >"$WORK/$label.after"
  t1=$(date +%s.%N)
  PERCENT=$(awk -v a="$after" -v b="$before" -v t0="$t0" -v t1="$t1" -v hz="$ticks" \
    'BEGIN {printf "%.2f", (a - b) / hz / (t1 - t0) * 100}')
  echo "$label: the process used ${PERCENT}% of one core over ${seconds} s after ${warmup} s"
  awk -F'\t' -v s="$seconds" '
    NR == FNR {cpu[$1] = $3; next}
    ($1 in cpu) {sum += $3 - cpu[$1]}
    END {printf "  its threads that lived throughout: %.3f%% (scheduler time)\n", sum / 1e9 / s * 100}
  ' "$WORK/$label.before" "$WORK/$label.after"
  echo "  busiest threads (tid name %core wake-ups/s):"
  awk -F'\t' -v s="$seconds" '
    NR == FNR {cpu[$1] = $3; sw[$1] = $4; next}
    ($1 in cpu) {printf "%s\t%s\t%.3f\t%.1f\n", $1, $2, ($3 - cpu[$1]) / 1e9 / s * 100, ($4 - sw[$1]) / s}
  ' "$WORK/$label.before" "$WORK/$label.after" | sort -t$'\t' -k3,3gr -k4,4gr | head -n 8 |
    sed 's/^/    /'
  if [ "$label" = "music" ]; then
    pactl list sink-inputs 2>/dev/null | grep -E 'Latency' | sed 's/^\s*/  the stream: /' || true
  fi
  kill "$APP_PID"
  wait_until 20 process_gone "$APP_PID" || kill -9 "$APP_PID"
  wait "$APP_PID" 2>/dev/null || true
  APP_PID=
}

# Whether the thread that renders the loop (music-loop) has finished.
loop_rendered() {
  ! grep -qx music-loop /proc/"$APP_PID"/task/*/comm 2>/dev/null
}

has_stream() {
  [ -n "$(pactl list short sink-inputs 2>/dev/null)" ]
}

start_x 1024x768
export NO_AT_BRIDGE=1

# With music: a PulseAudio server of our own, its null sink the default.
export XDG_RUNTIME_DIR="$WORK/run"
mkdir -m 700 "$XDG_RUNTIME_DIR" "$WORK/pulse-home"
HOME="$WORK/pulse-home" pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no \
  --load="module-null-sink sink_name=null" --load=module-native-protocol-unix \
  >"$WORK/pulse.log" 2>&1 &
PULSE_PID=$!
wait_until 20 test -S "$XDG_RUNTIME_DIR/pulse/native" ||
  { cat "$WORK/pulse.log" >&2; fail "PulseAudio did not start"; }
RUN_ENV=(PULSE_COOKIE="$WORK/pulse-home/.config/pulse/cookie")
measure music
with_music=$PERCENT
stop_pulse

# Without: no sound server reachable and no ALSA device, so the program stays silent.
: >"$WORK/empty-alsa.conf"
RUN_ENV=(ALSA_CONFIG_PATH="$WORK/empty-alsa.conf")
measure silent
silent=$PERCENT

awk -v m="$with_music" -v s="$silent" \
  'BEGIN {printf "the tune: %.2f%% of one core (%.2f%% with music, %.2f%% silent)\n", m - s, m, s}'
