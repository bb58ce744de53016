#!/usr/bin/env bash
# Runs FRAMES.COM (the frame and text-device timings) in DOSBox at a fixed
# speed and prints its report. DOSBox runs without a window (SDL's dummy
# video driver): the program measures itself with the 8253 timer.
#
# Usage: bench/dos/frames.sh [CYCLES] [BUILD_DIR]   (default 3000, build/dos)
set -euo pipefail
cycles=${1:-3000}
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${2:-$root/build/dos}
[[ -f $build/FRAMES.COM ]] || { echo "$build/FRAMES.COM is missing: build the dos preset" >&2; exit 2; }

work=$(mktemp -d /tmp/quillmor-frames-XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir "$work/c"
cp "$build/FRAMES.COM" "$work/c/"
sed -e "s/^cycles=.*/cycles=fixed $cycles/" "$root/tools/dos/dosbox.conf" >"$work/dosbox.conf"
cat >>"$work/dosbox.conf" <<EOF
mount c "$work/c"
c:
FRAMES > FRAMES.TXT
exit
EOF
SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 300 dosbox -conf "$work/dosbox.conf" >/dev/null 2>&1 || true
[[ -s $work/c/FRAMES.TXT ]] || { echo "FRAMES.COM left no report" >&2; exit 1; }
echo "cycles=fixed $cycles"
tr -d '\r' <"$work/c/FRAMES.TXT"
