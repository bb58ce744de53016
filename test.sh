#!/usr/bin/env bash
# Builds what the tests need and runs the whole suite through CTest.
# On a fresh Debian machine, run as root, it installs missing packages first
# (every list in tools/packages; see install.sh there).
set -euo pipefail
cd "$(dirname "$0")"

tools/packages/install.sh

jobs=$(nproc)

# Every C++ file as .clang-format lays it out (hand-laid tables sit between
# clang-format off and on).
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run -Werror

# The web test's browser driver (playwright-core), pinned by its lockfile;
# it drives Debian's chromium, so no browser is downloaded.
PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --prefix tests/web --no-audit --no-fund --loglevel=error >/dev/null

# The MS-DOS build: the end-to-end tests run it.
cmake --preset dos >/dev/null
cmake --build --preset dos -j "$jobs"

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
