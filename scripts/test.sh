#!/usr/bin/env bash
# Runs every test: native unit tests, checks of both Windows programs, and the
# end-to-end tests of the 64-bit program under Wine (which start their own Xvfb).
# Installs what it needs first. Exits non-zero when any test fails.
set -uo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh || { echo "build failed"; exit 1; }

passed=0; failed=0
count() {  # name, status
  if [ "$2" -eq 0 ]; then passed=$((passed + 1)); echo "== $1: ok"; else failed=$((failed + 1)); echo "== $1: FAILED"; fi
}

ctest --test-dir build/native --output-on-failure -j"$(nproc)" --timeout 120
count "unit tests" $?

if [ -x scripts/check-pe.sh ]; then
  scripts/check-pe.sh "build/x64/Korvane x64.exe" x64; count "PE check x64" $?
  scripts/check-pe.sh "build/x32/Korvane x32.exe" x32; count "PE check x32" $?
fi

for extra in scripts/test-sanitized.sh scripts/fuzz.sh scripts/check-reproducible.sh; do
  if [ -x "$extra" ]; then "$extra"; count "$(basename "$extra" .sh)" $?; fi
done

if [ -f tests/e2e/run.py ]; then
  python3 tests/e2e/run.py
  count "end-to-end tests under Wine" $?
fi

echo "Suites: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
