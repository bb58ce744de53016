#!/usr/bin/env bash
# Builds what the tests need and runs the whole suite through CTest, in
# stages with a heading each, and closes with a summary: the tests passed,
# failed and skipped (each skip with its reason) and the time taken. On a
# fresh Debian machine, run as root, it installs missing packages first
# (every list in tools/packages; see install.sh there).
set -euo pipefail
cd "$(dirname "$0")"

usage() {
  cat <<'USAGE'
usage: ./test.sh [--help]

Builds every preset that tests (dos, e2e, fuzz, dev) and the web page's
module alone (web), and runs the whole suite: the clang-format check of
every C++ file, the end-to-end tests on the optimised programs, the
decoder's fuzzer and the unit tests under the sanitizers. Each stage has
a heading; the builds' output goes to build/test-logs (shown where a
build fails), the end-to-end tests and the fuzzer print a line each as
they end, and the run ends with a summary: the tests passed, failed and
skipped, with each skip's reason, and the time taken. Run by a user other
than root, it also checks that the run added nothing to the user's home.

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

readonly kStages=8
# How long npm may take to fetch the web test's driver, in seconds: a
# registry that never answers costs no more.
readonly kNpmSeconds=90
logs=$PWD/build/test-logs
started=$SECONDS
stage_number=0
stage_started=$SECONDS
status=0
timings=()
notes=()

# Closes the stage before and prints the next one's heading.
stage() {
  end_stage
  stage_number=$((stage_number + 1))
  stage_name=$1
  stage_started=$SECONDS
  printf '\n== %d/%d %s\n' "$stage_number" "$kStages" "$stage_name"
}
end_stage() {
  ((stage_number)) && timings+=("$(printf '%4d s  %s' $((SECONDS - stage_started)) "$stage_name")")
  true
}

# Configures and builds a preset, its output in build/test-logs; where
# either fails, the log's last lines and the whole log's path, and the
# suite stops (nothing after it could run).
build_preset() {
  local preset=$1 log=$logs/build-$1.log
  if ! { tools/configure.sh "$preset" && cmake --build --preset "$preset" -j "$jobs"; } >"$log" 2>&1; then
    tail -n 40 "$log"
    echo "test.sh: the $preset build failed (the whole output: $log)" >&2
    exit 1
  fi
  echo "built preset $preset (its output: ${log#"$PWD"/})"
}

# Runs a test preset, its report in build/test-logs/PRESET.xml for the
# summary. With `each`, a line for each test as it ends (the end-to-end
# tests take minutes); otherwise a line for each test that did not pass,
# once they have all run.
run_tests() {
  local preset=$1 progress=${2:-} log=$logs/ctest-$1.log
  local line='^ *[0-9]+/[0-9]+ Test +#' ctest_status
  rm -f "$logs/$preset.xml"
  set +e
  if [[ $progress == each ]]; then
    # ctest's line, without its dots: "12/126 Passed 3.10 s  Suite.Test".
    ctest --preset "$preset" --output-junit "$logs/$preset.xml" 2>&1 | tee "$log" |
      grep --line-buffered -E "$line" |
      sed -u -E 's/^ *([0-9]+\/[0-9]+) Test +#[0-9]+: ([^ ]+).*\.{3} *(\**)([A-Z][A-Za-z ]*[a-z]) +([0-9.]+) sec$/\1 \3\4 \5 s  \2/'
    ctest_status=${PIPESTATUS[0]}
  else
    ctest --preset "$preset" --output-junit "$logs/$preset.xml" >"$log" 2>&1
    ctest_status=$?
    grep -E "$line" "$log" | grep -v ' Passed '
  fi
  set -e
  if ((ctest_status)); then
    status=1
    echo "test.sh: some $preset tests failed; their output is in $log" >&2
    echo "  (again: ctest --preset $preset --rerun-failed --output-on-failure)" >&2
  fi
  grep -E '^[0-9]+% tests passed' "$log" || true
}

# A normal user's home is the suite's to leave as it found it: its paths,
# three levels down, the checkout itself aside, before and after. (Root's
# is left unchecked: other work on the machine may change it meanwhile.)
home_paths() {
  find "$HOME" -mindepth 1 -maxdepth 3 2>/dev/null |
    skip=$PWD awk '$0 != ENVIRON["skip"] && index($0, ENVIRON["skip"] "/") != 1' | LC_ALL=C sort
}
check_home=
if ((EUID != 0)) && [[ -n ${HOME:-} && -d $HOME && $HOME != / ]]; then
  check_home=1
fi

mkdir -p "$logs"
jobs=$(nproc)
[[ -n $check_home ]] && home_paths >"$logs/home-before.txt"

stage "Debian packages (tools/packages)"
tools/packages/install.sh

# Every C++ file as .clang-format lays it out (hand-laid tables sit between
# clang-format off and on). A file laid out otherwise fails the run, but
# the tests still run.
stage "Layout of the C++ files (clang-format)"
mapfile -d '' sources < <(git ls-files -z '*.cpp' '*.h')
mapfile -t misfits < <(clang-format --dry-run "${sources[@]}" 2>&1 | sed -n -E 's/^([^:]+):[0-9]+:[0-9]+: (warning|error): .*/\1/p' | sort -u)
if ((${#misfits[@]})); then
  status=1
  echo "test.sh: ${#misfits[@]} files are not laid out as .clang-format says: ${misfits[*]}" >&2
  echo "  to fix them: clang-format -i ${misfits[*]}" >&2
  notes+=("layout: ${#misfits[@]} files to fix with clang-format -i ${misfits[*]}")
else
  echo "all ${#sources[@]} files as .clang-format lays them out"
fi

# The web test's browser driver (puppeteer-core), pinned by its lockfile; it
# drives Debian's chromium and firefox-esr, so no browser is downloaded.
# Without it (no npm, no network, a proxy in the way) the web test is
# skipped and everything else still runs. npm's cache is a folder of the
# build's, not the user's home. npm runs in tests/web rather than being
# given it with --prefix, which would also move where npm looks for the
# machine's own settings (its global npmrc: a proxy, a certificate
# authority) into tests/web.
stage "The web test's browser driver (npm ci in tests/web, at most ${kNpmSeconds} s)"
npm_reason=
if ! command -v npm >/dev/null; then
  npm_reason="npm is not installed"
else
  npm_log=$logs/npm-ci.log
  npm_status=0
  npm_cache=$PWD/build/npm-cache
  (cd tests/web && PUPPETEER_SKIP_DOWNLOAD=1 npm_config_cache=$npm_cache timeout "$kNpmSeconds" \
    npm ci --prefer-offline --no-audit --no-fund --loglevel=error \
    --fetch-retries=1 --fetch-timeout=30000) >"$npm_log" 2>&1 || npm_status=$?
  if ((npm_status == 124)); then
    npm_reason="npm ci did not finish in ${kNpmSeconds} s (is the npm registry reachable?)"
  elif ((npm_status)); then
    # npm's own words: its error code and what it did (EACCES, mkdir and
    # the path), then its first line of explanation, without the stack or
    # the log's address.
    npm_said=$(sed -n -E 's/^npm (error|ERR!) ?//p' "$npm_log")
    field() { printf '%s\n' "$npm_said" | sed -n -E "s/^$1 (.*)/\\1/p" | head -n 1; }
    npm_code=$(field code) npm_call=$(field syscall) npm_path=$(field path)
    npm_words=$(printf '%s\n' "$npm_said" |
      grep -v -E '^[[:space:]]*$|^[[:space:]]+at |complete log of this run|^(code|errno|syscall|path) ' |
      head -n 1 || true)
    npm_reason=${npm_code:+$npm_code${npm_call:+ ($npm_call${npm_path:+ $npm_path})}: }$npm_words
    npm_reason="npm ci failed: ${npm_reason:-exit status $npm_status, nothing said (see $npm_log)}"
  fi
fi
if [[ -n $npm_reason ]]; then
  echo "test.sh: $npm_reason; the web test will be skipped" >&2
  notes+=("web driver: $npm_reason")
else
  echo "installed in tests/web/node_modules"
fi

# The builds for another machine, each with a toolchain of its own: the
# MS-DOS programs, which the end-to-end tests run, and the web page's
# module alone, which the other presets build as part of their page.
stage "Builds for other machines (presets dos and web; the end-to-end tests run the MS-DOS one)"
build_preset dos
build_preset web

stage "End-to-end tests on the optimised programs (preset e2e)"
build_preset e2e
run_tests e2e each

stage "The input decoder's fuzzer (preset fuzz, clang)"
build_preset fuzz
run_tests fuzz each

stage "Unit tests under the sanitizers (preset dev, unit)"
build_preset dev
run_tests unit

if [[ -n $check_home ]]; then
  # The shallowest of the paths the run added: a folder's, not each file
  # in it.
  added=$(home_paths | LC_ALL=C comm -13 "$logs/home-before.txt" - | awk '
    { added[$0] = 1; order[NR] = $0 }
    END {
      for (i = 1; i <= NR; ++i) {
        top = 1
        for (up = order[i]; sub(/\/[^\/]*$/, "", up) && up != "";) if (up in added) top = 0
        if (top) print order[i]
      }
    }')
  if [[ -n $added ]]; then
    status=1
    mapfile -t added_paths <<<"$added"
    echo "test.sh: the run added to your home: ${added_paths[*]}" >&2
    notes+=("home: the run added ${added_paths[*]}")
  else
    notes+=("home: left as it was")
  fi
fi

stage "Summary"
for line in "${timings[@]}"; do echo "$line"; done
printf '%4d s  in all\n' $((SECONDS - started))
for line in "${notes[@]}"; do echo "$line"; done
reports=()
for preset in e2e fuzz unit; do
  [[ -f $logs/$preset.xml ]] && reports+=("$logs/$preset.xml")
done
tools/test_summary.sh "${reports[@]}" -- \
  build/e2e/tests-left-out.txt build/fuzz/tests-left-out.txt build/dev/tests-left-out.txt
exit "$status"
