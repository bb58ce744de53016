#!/usr/bin/env bash
# Starts the reader: in this terminal (no argument), in a desktop window
# ("window"), as the MS-DOS program in DOSBox ("dos"), or as a web page
# served on this machine ("web"). Builds first if needed.
set -euo pipefail
cd "$(dirname "$0")"

case "${1:-terminal}" in
  terminal)
    [[ -f build/release/CMakeCache.txt ]] || cmake --preset release >/dev/null
    cmake --build --preset release --target quillmor -j "$(nproc)" >/dev/null
    exec build/release/quillmor
    ;;
  window)
    [[ -f build/release/CMakeCache.txt ]] || cmake --preset release >/dev/null
    cmake --build --preset release --target quillmor-window -j "$(nproc)" >/dev/null
    exec build/release/quillmor-window
    ;;
  dos)
    [[ -f build/dos/CMakeCache.txt ]] || cmake --preset dos >/dev/null
    cmake --build --preset dos -j "$(nproc)" >/dev/null
    exec tools/dos/run-dosbox.sh build/dos/QUILLMOR.COM
    ;;
  web)
    [[ -f build/release/CMakeCache.txt ]] || cmake --preset release >/dev/null
    cmake --build --preset release --target quillmor-web -j "$(nproc)" >/dev/null
    exec node tools/web/serve.mjs build/release/web
    ;;
  *)
    echo "usage: ./run.sh [window|dos|web]" >&2
    exit 2
    ;;
esac
