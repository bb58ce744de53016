#!/usr/bin/env bash
# Makes sure the Debian packages of the named lists are installed.
#
# Usage: tools/packages/install.sh [LIST...]
# Each LIST is a file tools/packages/LIST.txt; with no LIST, every list in
# the folder. NAME-build.txt lists what building (and running) a build
# needs, NAME-test.txt what its tests and benchmarks need besides: core is
# every build's, then terminal, window, web, dos and package. Lines are
# package names; "#" starts a comment.
#
# As root, the missing packages are installed with apt-get. Otherwise the
# script names them in one line on standard error and exits 1, since nothing
# can be built without them.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

lists=()
if (($# == 0)); then
  lists=("$here"/*.txt)
else
  for name in "$@"; do
    if [[ ! -f $here/$name.txt ]]; then
      echo "install.sh: no package list $name (tools/packages/$name.txt)" >&2
      exit 2
    fi
    lists+=("$here/$name.txt")
  done
fi

mapfile -t packages < <(cat "${lists[@]}" | sed -e 's/#.*//' -e 's/[[:space:]]//g' | grep -v '^$' | sort -u)

# One question to dpkg for all of them (one each would cost a moment per
# package on every ./run.sh). A package dpkg has never heard of is left out
# of its answer, so it counts as missing too.
declare -A installed=()
while read -r name status; do
  [[ $status == "install ok installed" ]] && installed[$name]=1
done < <(dpkg-query -W -f='${Package} ${Status}\n' "${packages[@]}" 2>/dev/null || true)
missing=()
for p in "${packages[@]}"; do
  [[ -n ${installed[$p]:-} ]] || missing+=("$p")
done
((${#missing[@]})) || exit 0

if [[ $(id -u) -ne 0 ]]; then
  echo "missing Debian packages: ${missing[*]} (as root: apt-get install ${missing[*]})" >&2
  exit 1
fi
echo "installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
# Builds started at once take turns: apt lets one installer run at a time
# and fails the others rather than have them wait.
lock=(flock /tmp/apt.lock)
command -v flock >/dev/null || lock=()
"${lock[@]}" apt-get update -qq
"${lock[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
