#!/usr/bin/env bash
# Configures a CMake preset: `cmake --preset PRESET`, anew (--fresh) where
# its folder was last configured with another generator (an older tree's
# Unix Makefiles), which cmake would otherwise refuse.
#
# Usage: tools/configure.sh PRESET [CMAKE OPTION...]
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:?usage: tools/configure.sh PRESET [CMAKE OPTION...]}
shift
cache=build/$preset/CMakeCache.txt
fresh=()
if [[ -f $cache ]] && ! grep -qx 'CMAKE_GENERATOR:INTERNAL=Ninja' "$cache"; then
  fresh=(--fresh)
fi
exec cmake --preset "$preset" "${fresh[@]}" "$@"
