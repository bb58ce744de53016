#!/usr/bin/env bash
# Processor time of quillmor-window while it waits for input: started on a
# private Xvfb display, left alone, measured from /proc over a quiet spell.
# Usage: bench/window/idle_cpu.sh [PROGRAM] [SECONDS]
# The display comes from on_x_server, built beside the program (or named
# by ON_X_SERVER).
set -euo pipefail
program=${1:-build/release/quillmor-window}
seconds=${2:-10}
if [[ ${3:-} != --on-display ]]; then
  exec "${ON_X_SERVER:-$(dirname "$program")/on_x_server}" 1600x1000 "$0" "$program" "$seconds" --on-display
fi
app_pid=
cleanup() {
  [[ -n $app_pid ]] && kill "$app_pid" 2>/dev/null || true
}
trap cleanup EXIT
"$program" >/dev/null 2>&1 &
app_pid=$!
sleep 2  # the first frames, then nothing to do
ticks=$(getconf CLK_TCK)
t0=$(awk '{print $14 + $15}' "/proc/$app_pid/stat")
sleep "$seconds"
t1=$(awk '{print $14 + $15}' "/proc/$app_pid/stat")
awk -v d=$((t1 - t0)) -v hz="$ticks" -v s="$seconds" \
  'BEGIN { printf "idle CPU: %.3f%% of a core (%d ticks of 1/%d s in %d s)\n", 100 * d / hz / s, d, hz, s }'
