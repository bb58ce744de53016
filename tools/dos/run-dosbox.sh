#!/usr/bin/env bash
# Starts an MS-DOS program in DOSBox with the reader's settings: the
# program's folder is drive C:, and the program runs at once. When it ends,
# the DOS prompt stays; type EXIT to close DOSBox.
#
# Usage: tools/dos/run-dosbox.sh FILE.COM
set -euo pipefail
if [[ $# -ne 1 || ! -f $1 ]]; then
  echo "usage: $0 FILE.COM" >&2
  exit 2
fi
here=$(cd "$(dirname "$0")" && pwd)
dir=$(cd "$(dirname "$1")" && pwd)
name=$(basename "$1")
# The reader makes no sound and the configuration turns DOSBox's off, so
# SDL need not open an audio device (which fails on machines without one).
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
exec dosbox -conf "$here/dosbox.conf" -c "mount c \"$dir\"" -c "c:" -c "${name%.*}"
