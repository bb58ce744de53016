#!/usr/bin/env bash
# Starts the reader: in this terminal (no argument), in a desktop window
# ("window"), as the MS-DOS program in DOSBox ("dos"), as a web page
# served on this machine ("web", on a free port or the one given), or over
# ssh from a private sshd on this machine ("ssh", likewise). First
# makes sure the Debian packages that building the mode needs are there (as
# root it installs them, otherwise it names them; the tests' packages are
# test.sh's), then builds what is needed.
set -euo pipefail
cd "$(dirname "$0")"
jobs=$(nproc)

usage() {
  cat <<'USAGE'
usage: ./run.sh [terminal | window | dos | web [PORT] | ssh [PORT]]
       ./run.sh --help | --version
  terminal    the reader in this terminal (the default)
  window      the reader in a desktop window (SDL2; needs a graphical display)
  dos         the MS-DOS program in DOSBox (needs a graphical display)
  web [PORT]  the web page, served on 127.0.0.1 (on PORT, or a free port)
  ssh [PORT]  the reader over ssh from a private sshd on 127.0.0.1
              (as root: ssh quillmor@)
USAGE
}

# Says what was wrong in one line, then the usage, and exits 2.
refuse() {
  echo "run.sh: $1" >&2
  usage >&2
  exit 2
}

# How long a build may take before it is announced, in seconds.
readonly kQuietBuild=1
announcer=
trap '[[ -n $announcer ]] && kill "$announcer" 2>/dev/null; true' EXIT

# Builds a preset's targets, saying what it builds on standard error once
# it takes more than a moment. The preset is configured where it has not
# been, and again once Debian's package database has changed since (so
# that a library installed since is found; a build left out says why on
# standard error). Otherwise the build's own check of its CMake files is
# enough, and an up-to-date program starts at once.
build() {
  local what=$1 preset=$2
  shift 2
  (
    sleep "$kQuietBuild"
    echo "building $what…" >&2
  ) &
  announcer=$!
  local configured=build/$preset/.run.sh-configured
  if [[ ! -f build/$preset/CMakeCache.txt || ! -f $configured || /var/lib/dpkg/status -nt $configured ]]; then
    tools/configure.sh "$preset" >/dev/null
    touch "$configured"
  fi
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

# Stops at once, in one line, where the X display named cannot be reached
# (a DISPLAY left from a session that has ended): DOSBox would otherwise
# fall back to drawing the PC screen as text art in this terminal.
need_x_display() {
  if [[ -z ${DISPLAY:-} ]]; then
    echo "run.sh: $1 needs an X display (DISPLAY is not set; DOSBox cannot draw on Wayland itself); ./run.sh shows the issue in this terminal" >&2
    exit 1
  fi
  if ! xdpyinfo >/dev/null 2>&1; then
    echo "run.sh: $1 needs an X display, and DISPLAY=$DISPLAY does not answer; ./run.sh shows the issue in this terminal" >&2
    exit 1
  fi
}

# The port given as $1 (none given: 0, a free one), or a refusal.
port_argument() {
  if (($# == 0)); then
    echo 0
  elif [[ ! $1 =~ ^[0-9]{1,5}$ ]] || ((10#$1 < 1 || 10#$1 > 65535)); then
    echo "run.sh: the port must be a number from 1 to 65535, not \"$1\"" >&2
    exit 2
  else
    echo $((10#$1))
  fi
}

mode=${1:-terminal}
case $mode in
  web | ssh) (($# <= 2)) || refuse "$mode takes at most a port, not also \"$3\"" ;;
  *) (($# <= 1)) || refuse "$mode takes no further argument, not \"$2\"" ;;
esac

case $mode in
  terminal)
    tools/packages/install.sh core-build terminal-build
    build "the terminal program" release --target quillmor
    exec build/release/quillmor
    ;;
  window)
    need_display "the window build"
    tools/packages/install.sh core-build window-build
    build "the window program" release --target quillmor-window
    exec build/release/quillmor-window
    ;;
  dos)
    need_display "the MS-DOS build (in DOSBox)"
    tools/packages/install.sh core-build dos-build
    need_x_display "the MS-DOS build (in DOSBox)"
    build "the MS-DOS program" dos --target QUILLMOR_com
    exec tools/dos/run-dosbox.sh build/dos/QUILLMOR.COM
    ;;
  web)
    port=$(port_argument "${@:2}")
    # A port that answers on this machine is taken; the server, which
    # cannot bind it, would give a bare error code.
    if ((port != 0)) && (: <"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
      echo "run.sh: port $port is in use by another program; ./run.sh web without a port takes a free one" >&2
      exit 1
    fi
    tools/packages/install.sh core-build web-build
    build "the web page" release --target quillmor-web
    exec node tools/web/serve.mjs build/release/web "$port"
    ;;
  ssh)
    port=$(port_argument "${@:2}")
    tools/packages/install.sh core-build terminal-build ssh-build
    build "the terminal program" release --target quillmor
    # Everything the server makes is in this folder, removed when it stops.
    folder=$(mktemp -d "${TMPDIR:-/tmp}/quillmor-ssh-XXXXXX")
    trap '[[ -n $announcer ]] && kill "$announcer" 2>/dev/null; rm -rf "$folder"' EXIT
    trap 'echo "run.sh: the server stopped; its folder is removed" >&2' INT TERM
    echo "Ctrl-C stops the server and removes $folder" >&2
    tools/ssh/private-sshd.sh "$folder" "$port" build/release/quillmor
    ;;
  -h | --help)
    usage
    ;;
  -V | --version)
    # The version is the project's, as the programs say it.
    echo "run.sh (Quillmor) $(sed -n 's/^project(quillmor VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)"
    ;;
  # Further modes go here, each with its package lists, its build and the
  # program it starts.
  *)
    refuse "unknown mode \"$mode\""
    ;;
esac
