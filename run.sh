#!/usr/bin/env bash
# Starts the reader: in this terminal (no argument), in a desktop window
# ("window"), or as the MS-DOS program in DOSBox ("dos"). First makes sure
# the mode's Debian packages are there (as root it installs them, otherwise
# it names them), then builds what is needed.
set -euo pipefail
cd "$(dirname "$0")"
jobs=$(nproc)

# Configures a preset (again, so that packages installed since are found;
# a build left out says why on standard error) and builds its targets.
build() {
  local preset=$1
  shift
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs" "$@" >/dev/null
}

case "${1:-terminal}" in
  terminal)
    tools/packages/install.sh core terminal
    build release --target quillmor
    exec build/release/quillmor
    ;;
  window)
    tools/packages/install.sh core window
    build release --target quillmor-window
    exec build/release/quillmor-window
    ;;
  dos)
    tools/packages/install.sh core dos
    build dos
    exec tools/dos/run-dosbox.sh build/dos/QUILLMOR.COM
    ;;
  # Further modes go here, each with its package lists, its build and the
  # program it starts.
  *)
    echo "usage: ./run.sh [terminal|window|dos]" >&2
    exit 2
    ;;
esac
