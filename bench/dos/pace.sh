#!/usr/bin/env bash
# The reader's pace in DOSBox at a fixed speed: Down held from the top for
# SECONDS (2 by default), lines moved and lines a second, then the End glide
# from the top, its steps a second and its length in refreshes. The goal:
# 70 lines a second (at least 135 lines in 2 s) and the glide in 41 refreshes.
#
# Usage: bench/dos/pace.sh [CYCLES [SECONDS [DIR]]]   (default 3000 cycles;
# DIR holds the QUILLMOR.COM and GLYPHS.COM to run, build/dos by default)
set -euo pipefail
cd "$(dirname "$0")/../.."
[[ -f build/dos/CMakeCache.txt ]] || cmake --preset dos >/dev/null
cmake --build --preset dos >/dev/null
[[ -f build/e2e/CMakeCache.txt ]] || cmake --preset e2e >/dev/null
cmake --build --preset e2e --target dos_pace_bench >/dev/null
exec build/e2e/dos_pace_bench "${1:-3000}" "${2:-2}" "${3:-build/dos}"
