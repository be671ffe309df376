#!/usr/bin/env bash
# Builds the native libraries and unit tests with AddressSanitizer and UndefinedBehaviorSanitizer
# (build/asan, g++) and runs them; any sanitizer report or failing test fails the script.
set -uo pipefail
cd "$(dirname "$0")/.."
CXX=${CXX:-g++} cmake -S . -B build/asan -DCMAKE_BUILD_TYPE=Debug -DKORVANE_SANITIZE=ON >/dev/null \
  || { echo "sanitized: configure failed"; exit 1; }
cmake --build build/asan --target korvane_unit_tests -j"$(nproc)" >/dev/null || { echo "sanitized: build failed"; exit 1; }

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
log=$(mktemp); trap 'rm -f "$log"' EXIT
# The engine's binary (engine and command line alone), the window model's and the safety rules'.
for binary in korvane_engine_tests korvane_ui_tests korvane_safety_tests; do
  build/asan/$binary --gtest_brief=1 >"$log" 2>&1
  rc=$?
  ran=$(sed -n 's/^\[  PASSED  \] \([0-9]*\) tests\?\.$/\1/p' "$log")
  if [ "$rc" -ne 0 ] || [ "${ran:-0}" -eq 0 ] || grep -qE 'ERROR: (AddressSanitizer|LeakSanitizer)|runtime error:' "$log"; then
    grep -E 'ERROR:|runtime error:|SUMMARY|FAILED' "$log" | head -30
    echo "sanitized unit tests: $binary FAILED (exit $rc, ${ran:-0} tests passed)"
    exit 1
  fi
  echo "$binary: $(tail -1 "$log")"
done
echo "sanitized unit tests: ok"
