#!/usr/bin/env bash
# Processor time of quillmor-window while it waits for input: started on a
# private Xvfb display, left alone, measured from /proc over a quiet spell.
# Usage: bench/window/idle_cpu.sh [PROGRAM] [SECONDS]
set -euo pipefail
program=${1:-build/release/quillmor-window}
seconds=${2:-10}
fifo=$(mktemp -u)
mkfifo "$fifo"
xvfb_pid=
app_pid=
cleanup() {
  [[ -n $app_pid ]] && kill "$app_pid" 2>/dev/null || true
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null || true
  rm -f "$fifo"
}
trap cleanup EXIT
# Xvfb chooses a free display number and writes it to descriptor 3.
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
xvfb_pid=$!
read -r display <"$fifo"
DISPLAY=:$display "$program" >/dev/null 2>&1 &
app_pid=$!
sleep 2  # the first frames, then nothing to do
ticks=$(getconf CLK_TCK)
t0=$(awk '{print $14 + $15}' "/proc/$app_pid/stat")
sleep "$seconds"
t1=$(awk '{print $14 + $15}' "/proc/$app_pid/stat")
awk -v d=$((t1 - t0)) -v hz="$ticks" -v s="$seconds" \
  'BEGIN { printf "idle CPU: %.3f%% of a core (%d ticks of 1/%d s in %d s)\n", 100 * d / hz / s, d, hz, s }'
