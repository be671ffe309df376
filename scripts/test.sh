#!/usr/bin/env bash
# Runs every test: the sources' formatting, that no two source files use each other, native unit tests (plain and under sanitizers), the
# fuzzers, checks of both Windows programs, a reproducibility check, the help check, and the
# end-to-end tests of the 64-bit program under Wine (which start their own Xvfb). Installs what it
# needs first.
# Exits non-zero when any suite fails, is missing, or ran nothing.
set -uo pipefail
cd "$(dirname "$0")/.."
# The tools setup.sh installs come first, whatever a machine has earlier on its PATH (another python3).
export PATH="/usr/sbin:/usr/bin:/sbin:/bin${PATH:+:$PATH}"
scripts/setup.sh || { echo "setup failed"; exit 1; }
# Every tool a suite calls must come from setup.sh: a machine that happens to have one hides the gap.
python3 scripts/check-tools.py || { echo "setup.sh does not install every tool the scripts call"; exit 1; }
scripts/build.sh || { echo "build failed"; exit 1; }

# The suites, each a name and a command whose own exit status decides. Every one declared must
# run and pass: the count comes from this list.
names=(); commands=()
declare_suite() {
  names+=("$1"); shift
  commands+=("$(printf '%q ' "$@")")
}
declare_suite "formatting" scripts/check-format.sh
declare_suite "no two files use each other" python3 scripts/check-loops.py build/x64
declare_suite "unit tests" ctest --test-dir build/native --output-on-failure --no-tests=error -j"$(nproc)" --timeout 120
declare_suite "PE check x64" scripts/check-pe.sh "build/x64/Korvane x64.exe" x64
declare_suite "PE check x32" scripts/check-pe.sh "build/x32/Korvane x32.exe" x32
declare_suite "PE check x64 console" scripts/check-pe.sh "build/x64/Korvane x64.com" x64
declare_suite "PE check x32 console" scripts/check-pe.sh "build/x32/Korvane x32.com" x32
declare_suite "sanitized unit tests" scripts/test-sanitized.sh
declare_suite "fuzzers" scripts/fuzz.sh
declare_suite "reproducible build" scripts/check-reproducible.sh
declare_suite "help check" python3 tests/help/check_help.py
declare_suite "end-to-end tests under Wine" python3 tests/e2e/run.py

passed=0; failed=0; report=()
# run_suite NAME COMMAND...: a command that is missing or not executable fails its suite.
run_suite() {
  local name=$1; shift
  local t0=$SECONDS status
  if [ ! -e "$1" ] && ! command -v "$1" >/dev/null 2>&1; then
    echo "$name: $1 is missing"; status=127
  elif [ -e "$1" ] && [ ! -x "$1" ]; then
    echo "$name: $1 is not executable"; status=126
  else
    "$@"; status=$?
  fi
  if [ "$status" -eq 0 ]; then
    passed=$((passed + 1)); report+=("== $name: ok ($((SECONDS - t0)) s)")
  else
    failed=$((failed + 1)); report+=("== $name: FAILED (exit $status, $((SECONDS - t0)) s)")
  fi
  echo "${report[-1]}"
}

for i in "${!names[@]}"; do
  eval "run_suite \"\${names[i]}\" ${commands[i]}"
done

echo
printf '%s\n' "${report[@]}"
echo "Suites: $passed passed, $failed failed of ${#names[@]}"
[ "${#names[@]}" -gt 0 ] && [ "$failed" -eq 0 ] && [ "$passed" -eq "${#names[@]}" ]
