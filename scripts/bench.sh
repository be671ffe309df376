#!/usr/bin/env bash
# Start-up benchmark under Wine: time from launch to a visible main window ("Korvane", at least
# 400 pixels wide) and peak memory of three programs, interleaved within every round:
#   Korvane x64.exe   "build/x64/Korvane x64.exe"
#   query + window    tools/bench/bare_query.cpp: the same blocking console TRIM query the program
#                     makes today, then an empty window of that title (today's floor)
#   window only       the same source built with BARE_NO_QUERY: an empty window, no query
# Prints each run, a Markdown table and two ratios, each the median of the per-round ratios
# Korvane / query + window and Korvane / window only. Times are taken by tools/bench/shown_after.c,
# which waits on X events instead of polling. Exits non-zero only when a run fails (no window,
# a build error); no figure is judged.
#   BENCH_RUNS   rounds (default 9, at least 9)
# Starts its own Xvfb when DISPLAY is unset; uses its own prefix build/bench-prefix.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
runs=${BENCH_RUNS:-9}
[ "$runs" -ge 9 ] || runs=9
wine=/usr/lib/wine/wine64
program="build/x64/Korvane x64.exe"
[ -f "$program" ] || scripts/build.sh >/dev/null
work=$root/build/bench
mkdir -p "$work"
mingw() { x86_64-w64-mingw32-g++ -Os -s -static -municode -mwindows "$@"; }
mingw tools/bench/bare_query.cpp -o "$work/bare_query.exe"
mingw -DBARE_NO_QUERY tools/bench/bare_query.cpp -o "$work/bare_window.exe"
gcc -O2 -std=c11 -Wall -Wextra -Werror tools/bench/shown_after.c -o "$work/shown_after" -lX11
cp "$program" "$work/Korvane x64.exe"
rm -f "$work/Color" "$work/Save"

export WINEPREFIX=$root/build/bench-prefix WINEARCH=win64 WINEDEBUG=-all
cleanup() {
  /usr/lib/wine/wineserver -k 2>/dev/null || true
  [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null || true
}
trap cleanup EXIT
if [ -z "${DISPLAY:-}" ]; then
  n=93; while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
  export DISPLAY=:$n
  Xvfb "$DISPLAY" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  for _ in $(seq 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done
fi
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  WINEDLLOVERRIDES="mscoree,mshtml=" "$wine" wineboot -i >/dev/null 2>&1
fi
# Wine keeps PagingFiles as a plain string, which the program refuses at start (a message box,
# not the main window): give it the multi-string Windows has.
"$wine" reg add 'HKLM\SYSTEM\CurrentControlSet\Control\Session Manager\Memory Management' \
  /v PagingFiles /t REG_MULTI_SZ /d 'C:\pagefile.sys 0 0' /f >/dev/null 2>&1

# What the query answers in this prefix (it is Wine's own fsutil, the same for both programs).
query='C:\windows\system32\cmd.exe /d /c fsutil behavior query DisableDeleteNotify'
set +e
answer=$(cd "$work" && "$wine" 'C:\windows\system32\cmd.exe' /d /c fsutil behavior query DisableDeleteNotify 2>/dev/null)
answer_rc=$?
set -e
answer_line=$(printf '%s\n' "$answer" | tr -d '\r' | sed -n '/[^[:space:]]/{p;q}')

names=("Korvane x64.exe" bare_query.exe bare_window.exe)
keys=(korvane floor window)
# One run: appends "milliseconds peak-kB" to build/bench/KEY.times.
measure() {  # index
  local out
  out=$(cd "$work" && ./shown_after Korvane 400 "$wine" "${names[$1]}") ||
    { echo "bench: run of ${names[$1]} failed" >&2; exit 1; }
  echo "$out" >>"$work/${keys[$1]}.times"
}
median() { sort -g | awk '{a[NR] = $1} END {if (NR % 2) print a[(NR + 1) / 2]; else print (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }
col() { cut -d' ' -f"$2" "$work/$1.times"; }

load_before=$(cut -d' ' -f1-3 /proc/loadavg)
for i in 0 1 2; do measure $i; done       # warm-up: wineserver, system DLLs and cmd.exe in the cache
for k in "${keys[@]}"; do : >"$work/$k.times"; done
for r in $(seq 0 $((runs - 1))); do        # each round runs all three, the first one rotating
  for j in 0 1 2; do measure $(((r + j) % 3)); done
done
load_after=$(cut -d' ' -f1-3 /proc/loadavg)

ms() { col "$1" 1 | median; }
kb_median() { col "$1" 2 | median; }
kb_max() { col "$1" 2 | sort -n | tail -1; }
pair_ratio() {  # median over the rounds of korvane / other
  paste -d' ' <(col korvane 1) <(col "$1" 1) | awk '{printf "%.4f\n", $1 / $2}' | median | awk '{printf "%.2f", $1}'
}
size() { stat -c %s "$1"; }
ratio_floor=$(pair_ratio floor)
ratio_window=$(pair_ratio window)

echo "Runs (ms, in round order):"
echo "  Korvane x64.exe  $(col korvane 1 | tr '\n' ' ')"
echo "  query + window   $(col floor 1 | tr '\n' ' ')"
echo "  window only      $(col window 1 | tr '\n' ' ')"
echo "Query of both query programs: $query"
echo "  answer here: \"${answer_line:-(nothing)}\", exit status $answer_rc"
printf '%s\n' "$answer" | grep -q DisableDeleteNotify ||
  echo "  (this fsutil does not know the query: it prints its usage and the program reads TRIM as off)"
echo "Load average (1, 5, 15 min) before: $load_before; after: $load_after; $(nproc) cores"
echo
echo "| Under Wine $("$wine" --version 2>/dev/null | sed 's/wine-//'), Xvfb, median of $runs rounds | Korvane x64.exe | query + window | window only |"
echo "|---|---:|---:|---:|"
echo "| Start-up to visible main window | $(ms korvane) ms | $(ms floor) ms | $(ms window) ms |"
echo "| Ratio of Korvane to it (median of the rounds' ratios) | 1.00 | $ratio_floor | $ratio_window |"
echo "| File size | $(size "$program") bytes | $(size "$work/bare_query.exe") bytes | $(size "$work/bare_window.exe") bytes |"
echo "| Peak memory (VmHWM), median / highest | $(kb_median korvane) / $(kb_max korvane) kB | $(kb_median floor) / $(kb_max floor) kB | $(kb_median window) / $(kb_max window) kB |"
[ -f "build/x32/Korvane x32.exe" ] && echo "| File size of Korvane x32.exe | $(size "build/x32/Korvane x32.exe") bytes | | |"
echo
echo "Korvane / query + window: $ratio_floor    Korvane / window only: $ratio_window"
exit 0
