#!/usr/bin/env bash
# Builds what the tests need and runs the whole suite through CTest.
# On a fresh Debian machine, run as root, it installs missing packages first
# (every list in tools/packages; see install.sh there).
set -euo pipefail
cd "$(dirname "$0")"

usage() {
  cat <<'USAGE'
usage: ./test.sh [--help]

Builds every preset that tests (dos, e2e, fuzz, dev) and runs the whole
suite: the end-to-end tests on the optimised programs, the decoder's
fuzzer, the unit tests under the sanitizers, and the clang-format check of
every C++ file first.

What it installs or fetches:
  - the Debian packages of every list in tools/packages (as root it installs
    the missing ones with apt-get; otherwise it names them and stops);
  - the web test's browser driver, once, from the npm registry, into
    tests/web/node_modules (npm ci, pinned by tests/web/package-lock.json;
    puppeteer-core; no browser is downloaded: it drives Debian's chromium
    and firefox-esr). Where npm cannot fetch it, the web test is skipped
    with the reason and the rest runs.
Nothing else is downloaded.
USAGE
}

case $# in
  0) ;;
  1)
    if [[ $1 == --help || $1 == -h ]]; then
      usage
      exit 0
    fi
    echo "test.sh: unknown argument: $1" >&2
    usage >&2
    exit 2
    ;;
  *)
    usage >&2
    exit 2
    ;;
esac

tools/packages/install.sh

jobs=$(nproc)

# Every C++ file as .clang-format lays it out (hand-laid tables sit between
# clang-format off and on).
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run -Werror

# The web test's browser driver (puppeteer-core), pinned by its lockfile; it
# drives Debian's chromium and firefox-esr, so no browser is downloaded.
# Without it (no npm, no network, a proxy in the way) the web test is
# skipped and everything else still runs.
echo "test.sh: installing the web test's browser driver (npm ci in tests/web)" >&2
if ! command -v npm >/dev/null; then
  echo "test.sh: npm is not installed: the web test will be skipped" >&2
elif ! npm_log=$(PUPPETEER_SKIP_DOWNLOAD=1 npm ci --prefix tests/web --prefer-offline \
  --no-audit --no-fund --loglevel=error --fetch-retries=1 --fetch-timeout=30000 2>&1); then
  # npm's first line that says what went wrong, without its codes and
  # stack.
  reason=$(printf '%s\n' "$npm_log" | sed -E 's/^npm (error|ERR!) ?//' |
    grep -v -E '^(code|syscall|errno) |^[[:space:]]*(at .*)?$' | head -n 1 || true)
  echo "test.sh: npm ci in tests/web failed (${reason:-no reason given}); the web test will be skipped" >&2
fi

# The MS-DOS build: the end-to-end tests run it.
tools/configure.sh dos >/dev/null
cmake --build --preset dos -j "$jobs"

# The programs as users run them, with the end-to-end tests.
tools/configure.sh e2e >/dev/null
cmake --build --preset e2e -j "$jobs"

# The decoder's fuzzer, built with clang.
tools/configure.sh fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs"

# The unit suite under the sanitizers, with warnings as errors.
tools/configure.sh dev >/dev/null
cmake --build --preset dev -j "$jobs"

status=0
ctest --preset e2e || status=1
ctest --preset fuzz || status=1
ctest --preset unit || status=1
exit "$status"
