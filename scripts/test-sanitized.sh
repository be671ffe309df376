#!/usr/bin/env bash
# Builds the native libraries and unit tests with AddressSanitizer and UndefinedBehaviorSanitizer
# (build/asan, g++) and runs every test in a process of its own (ctest), so that a test that
# crashes or trips a sanitizer fails alone and every other test still gives its result. Any
# sanitizer report or failing test fails the script.
set -uo pipefail
cd "$(dirname "$0")/.."
CXX=${CXX:-g++} cmake -S . -B build/asan -DCMAKE_BUILD_TYPE=Debug -DKORVANE_SANITIZE=ON >/dev/null \
  || { echo "sanitized: configure failed"; exit 1; }
cmake --build build/asan --target korvane_unit_tests -j"$(nproc)" >/dev/null || { echo "sanitized: build failed"; exit 1; }

# A report ends its process: the test fails, and its output is shown.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
log=$(mktemp); trap 'rm -f "$log"' EXIT
status=0
# The engine's binary (engine and command line alone), the window model's and the safety rules'.
for binary in korvane_engine_tests korvane_ui_tests korvane_safety_tests; do
  ctest --test-dir build/asan -L "^$binary\$" --no-tests=error --output-on-failure --timeout 120 \
    -j"$(nproc)" >"$log" 2>&1
  rc=$?
  summary=$(grep -E '^[0-9]+% tests passed' "$log")
  if [ "$rc" -ne 0 ] || [ -z "$summary" ] || grep -qE 'ERROR: (AddressSanitizer|LeakSanitizer)|runtime error:' "$log"; then
    grep -E -A2 'ERROR: (AddressSanitizer|LeakSanitizer)|runtime error:|SUMMARY: |: Failure$|No tests were found' "$log" \
      | head -40
    sed -n '/^The following tests FAILED:/,$p' "$log"
    echo "sanitized unit tests: $binary FAILED (exit $rc): ${summary:-no result}"
    status=1
  else
    echo "$binary: $summary"
  fi
done
[ "$status" -eq 0 ] && echo "sanitized unit tests: ok"
exit "$status"
