#!/usr/bin/env bash
# Sums up test runs from CTest's JUnit reports: a line for each test that
# failed and for each that was skipped, with the reason it gave (the line
# after GoogleTest's "Skipped", or else its first line of output), a line
# for each test a configure left out (its build folder's
# tests-left-out.txt), then the counts as the closing line:
#   Summary: N passed, N failed, N skipped
# Exits 0; the counts are the caller's to judge.
#
# Usage: tools/test_summary.sh REPORT.xml... [-- LEFT-OUT.txt...]
set -euo pipefail

reports=()
while (($#)) && [[ $1 != -- ]]; do
  reports+=("$1")
  shift
done
(($#)) && shift
left_out=("$@")

# One record a test: status, name, reason (tab-separated), from the
# reports' <testcase> elements and their <system-out>.
records() {
  awk '
    function unescape(s) {
      gsub(/&lt;/, "<", s); gsub(/&gt;/, ">", s); gsub(/&quot;/, "\"", s)
      gsub(/&apos;/, "'"'"'", s); gsub(/&amp;/, "\\&", s)
      return s
    }
    function attribute(line, key,    m) {
      if (match(line, key "=\"[^\"]*\"")) return substr(line, RSTART + length(key) + 2, RLENGTH - length(key) - 3)
      return ""
    }
    function flush() {
      if (name == "") return
      reason = after_skipped != "" ? after_skipped : first_line
      if (reason == "" && message != "") reason = message
      printf "%s\t%s\t%s\n", status, unescape(name), unescape(reason)
      name = ""
    }
    /<testcase / {
      flush()
      name = attribute($0, "name"); status = attribute($0, "status")
      first_line = ""; after_skipped = ""; message = ""; want_next = 0; in_out = 0
    }
    /<skipped message=/ { message = attribute($0, "message") }
    /<failure message=/ { message = attribute($0, "message") }
    {
      line = $0
      if (sub(/.*<system-out>/, "", line)) in_out = 1
      else if (!in_out) next
      if (sub(/<\/system-out>.*/, "", line)) in_out = 0
      if (line ~ /^[[:space:]]*$/) next
      if (want_next && after_skipped == "") { after_skipped = line; want_next = 0 }
      if (line ~ /: Skipped$/) want_next = 1
      if (first_line == "") first_line = line
    }
    END { flush() }
  ' "$@"
}

passed=0 failed=0 skipped=0
failures=() skips=()
if ((${#reports[@]})); then
  while IFS=$'\t' read -r status name reason; do
    case $status in
      run) passed=$((passed + 1)) ;;
      fail)
        failed=$((failed + 1))
        failures+=("$name")
        ;;
      *)
        skipped=$((skipped + 1))
        skips+=("$name: ${reason:-no reason given}")
        ;;
    esac
  done < <(records "${reports[@]}")
fi
for file in "${left_out[@]}"; do
  [[ -f $file ]] || continue
  while IFS= read -r line; do
    [[ -n $line ]] || continue
    skipped=$((skipped + 1))
    skips+=("$line (left out when configured)")
  done <"$file"
done

for name in "${failures[@]}"; do echo "failed: $name"; done
for line in "${skips[@]}"; do echo "skipped: $line"; done
echo "Summary: $passed passed, $failed failed, $skipped skipped"
