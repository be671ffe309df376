#!/usr/bin/env bash
# Builds the libFuzzer targets (build/fuzz, clang++) and runs each for a bounded time from its
# seed corpus in tests/fuzz/corpus/<target>, on a scratch copy so the repository is not changed.
# Any crash, leak, time-out or sanitizer report fails the script.
#   FUZZ_SECONDS  seconds per target (default 45)
#   FUZZ_JOBS     targets run at once (default: number of cores, at most 2)
#   FUZZ_KEEP     folder to keep the grown corpora and crash inputs in (default: a temporary one, removed)
set -uo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-45}
cores=$(nproc); jobs=${FUZZ_JOBS:-$(( cores < 2 ? cores : 2 ))}

cmake -S . -B build/fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVANE_FUZZ=ON >/dev/null \
  || { echo "fuzz: configure failed"; exit 1; }
cmake --build build/fuzz --target korvane_fuzz_targets -j"$cores" >/dev/null || { echo "fuzz: build failed"; exit 1; }
mapfile -t targets < <(grep -v '^$' build/fuzz/fuzz_targets.txt)
[ ${#targets[@]} -gt 0 ] || { echo "fuzz: no targets built"; exit 1; }

# Longest input worth trying per target: the readers look at short texts.
max_len() {
  case "$1" in
    fuzz_colour_number) echo 96 ;;
    fuzz_snapshot) echo 128 ;;
    fuzz_trim_judge) echo 512 ;;
    fuzz_multi_string) echo 512 ;;
    fuzz_dsc_input) echo 4096 ;;
    fuzz_drive_facts) echo 1200 ;;
    *) echo 256 ;;
  esac
}

if [ -n "${FUZZ_KEEP:-}" ]; then scratch=$FUZZ_KEEP; mkdir -p "$scratch"; else scratch=$(mktemp -d); trap 'rm -rf "$scratch"' EXIT; fi
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:symbolize=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

run_one() {
  local t=$1 dir="$scratch/$1"
  mkdir -p "$dir/corpus" "$dir/artifacts"
  cp tests/fuzz/corpus/"$t"/* "$dir/corpus/" 2>/dev/null || true
  build/fuzz/"$t" "$dir/corpus" -max_total_time="$seconds" -max_len="$(max_len "$t")" -timeout=10 \
    -rss_limit_mb=1024 -print_final_stats=1 -artifact_prefix="$dir/artifacts/" >"$dir/log" 2>&1
  echo $? >"$dir/rc"
}

start=$(date +%s)
status=0
running=0
for t in "${targets[@]}"; do
  run_one "$t" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then wait -n; running=$((running - 1)); fi
done
wait
for t in "${targets[@]}"; do
  rc=$(cat "$scratch/$t/rc" 2>/dev/null || echo 99)
  log="$scratch/$t/log"
  execs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || true)
  if [ "$rc" -ne 0 ] || grep -qE 'ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)|runtime error:|property failed' "$log"; then
    echo "fuzz: $t FAILED (exit $rc)"
    grep -E 'ERROR:|runtime error:|property failed|SUMMARY' "$log" | head -20
    ls "$scratch/$t/artifacts/" 2>/dev/null | sed "s|^|  input: $scratch/$t/artifacts/|"
    [ -n "${FUZZ_KEEP:-}" ] || tail -40 "$log"
    status=1
  else
    echo "fuzz: $t ok (${execs:-?} runs in ${seconds} s)"
  fi
done
echo "fuzz: $(( $(date +%s) - start )) s for ${#targets[@]} targets"
exit $status
