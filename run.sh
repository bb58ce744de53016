#!/usr/bin/env bash
# Starts the reader: in this terminal (no argument), in a desktop window
# ("window"), as the MS-DOS program in DOSBox ("dos"), or as a web page
# served on this machine ("web", on a free port or the one given). First
# makes sure the mode's Debian packages are there (as root it installs
# them, otherwise it names them), then builds what is needed.
set -euo pipefail
cd "$(dirname "$0")"
jobs=$(nproc)

usage() {
  cat <<'USAGE'
usage: ./run.sh [terminal | window | dos | web [PORT] | --help]
  terminal    the reader in this terminal (the default)
  window      the reader in a desktop window (SDL2; needs a graphical display)
  dos         the MS-DOS program in DOSBox (needs a graphical display)
  web [PORT]  the web page, served on 127.0.0.1 (on PORT, or a free port)
USAGE
}

# How long a build may take before it is announced, in seconds.
readonly kQuietBuild=1
announcer=
trap '[[ -n $announcer ]] && kill "$announcer" 2>/dev/null; true' EXIT

# Configures a preset (again, so that packages installed since are found;
# a build left out says why on standard error) and builds its targets,
# saying what it builds on standard error once it takes more than a moment.
build() {
  local what=$1 preset=$2
  shift 2
  (
    sleep "$kQuietBuild"
    echo "building $what…" >&2
  ) &
  announcer=$!
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs" "$@" >/dev/null
  kill "$announcer" 2>/dev/null || true
  wait "$announcer" 2>/dev/null || true
  announcer=
}

# Stops at once, in one line, where the mode cannot show anything.
need_display() {
  if [[ -z ${DISPLAY:-} && -z ${WAYLAND_DISPLAY:-} ]]; then
    echo "run.sh: $1 needs a graphical display (DISPLAY and WAYLAND_DISPLAY are not set); ./run.sh shows the issue in this terminal" >&2
    exit 1
  fi
}

mode=${1:-terminal}
case $mode in
  web) (($# <= 2)) || { usage >&2; exit 2; } ;;
  *) (($# <= 1)) || { usage >&2; exit 2; } ;;
esac

case $mode in
  terminal)
    tools/packages/install.sh core terminal
    build "the terminal program" release --target quillmor
    exec build/release/quillmor
    ;;
  window)
    need_display "the window build"
    tools/packages/install.sh core window
    build "the window program" release --target quillmor-window
    exec build/release/quillmor-window
    ;;
  dos)
    need_display "the MS-DOS build (in DOSBox)"
    tools/packages/install.sh core dos
    build "the MS-DOS program" dos
    exec tools/dos/run-dosbox.sh build/dos/QUILLMOR.COM
    ;;
  web)
    port=0  # a free one
    if (($# == 2)); then
      if [[ ! $2 =~ ^[0-9]{1,5}$ ]] || ((10#$2 < 1 || 10#$2 > 65535)); then
        echo "run.sh: the port must be a number from 1 to 65535, not \"$2\"" >&2
        exit 2
      fi
      port=$((10#$2))
    fi
    tools/packages/install.sh core web
    build "the web page" release --target quillmor-web
    exec node tools/web/serve.mjs build/release/web "$port"
    ;;
  -h | --help)
    usage
    ;;
  # Further modes go here, each with its package lists, its build and the
  # program it starts.
  *)
    echo "run.sh: unknown mode \"$mode\"" >&2
    usage >&2
    exit 2
    ;;
esac
