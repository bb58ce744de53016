#!/usr/bin/env bash
# Builds what the tests need and runs the whole suite through CTest.
# On a fresh Debian machine, run as root, it installs missing packages first
# (the lists are tools/packages/*.txt).
set -euo pipefail
cd "$(dirname "$0")"

mapfile -t PACKAGES < <(cat tools/packages/*.txt | sed -e 's/#.*//' -e 's/[[:space:]]//g' | grep -v '^$' | sort -u)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  if [[ $(id -u) -eq 0 ]]; then
    echo "test.sh: installing ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
  else
    echo "test.sh: missing Debian packages: ${missing[*]} (as root: apt-get install ${missing[*]})" >&2
    exit 1
  fi
fi

jobs=$(nproc)

# The web test's browser driver (playwright-core), pinned by its lockfile;
# it drives Debian's chromium, so no browser is downloaded.
if [[ -f tests/web/package-lock.json ]]; then
  PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --prefix tests/web --no-audit --no-fund --loglevel=error >/dev/null
fi

# The MS-DOS build, when its preset exists: the end-to-end tests run it.
if grep -q '"name": "dos"' CMakePresets.json; then
  cmake --preset dos >/dev/null
  cmake --build --preset dos -j "$jobs"
fi

# The programs as users run them, for the end-to-end tests.
cmake --preset release >/dev/null
cmake --build --preset release -j "$jobs"

# The unit suite under the sanitizers, with warnings as errors.
cmake --preset dev >/dev/null
cmake --build --preset dev -j "$jobs"

status=0
ctest --preset release -L e2e --no-tests=ignore || status=1
ctest --preset dev -L unit || status=1
exit "$status"
