#!/usr/bin/env bash
# Start-up benchmark under Wine: time from launch to a visible main window ("Korvane") of
# "build/x64/Korvane x64.exe", against tools/bench/bare_query.cpp, which makes only the same
# blocking console query and then opens an empty window of that title. Prints a Markdown table:
# medians, their ratio, file sizes and peak memory (VmHWM of the running process).
#   BENCH_RUNS   runs per program (default 9, at least 7)
# Starts its own Xvfb when DISPLAY is unset; uses its own prefix build/bench-prefix.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
runs=${BENCH_RUNS:-9}
[ "$runs" -ge 7 ] || runs=7
wine=/usr/lib/wine/wine64
program="build/x64/Korvane x64.exe"
[ -f "$program" ] || scripts/build.sh >/dev/null
work=$root/build/bench
mkdir -p "$work"
x86_64-w64-mingw32-g++ -Os -s -static -municode -mwindows tools/bench/bare_query.cpp -o "$work/bare_query.exe"
cp "$program" "$work/Korvane x64.exe"
rm -f "$work/Color" "$work/Save"

export WINEPREFIX=$root/build/bench-prefix WINEARCH=win64 WINEDEBUG=-all
cleanup() {
  [ -n "${app:-}" ] && kill "$app" 2>/dev/null || true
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

# A visible top-level window titled exactly "Korvane" and at least 400 pixels wide (a message
# box with that title does not count).
shown() {
  local w
  for w in $(xdotool search --onlyvisible --name '^Korvane$' 2>/dev/null); do
    xdotool getwindowgeometry "$w" 2>/dev/null | awk '/Geometry/ {split($2, g, "x"); ok = g[1] >= 400} END {exit !ok}' && return 0
  done
  return 1
}

# One run: prints "milliseconds peak-kB". The window must appear within 60 s.
measure() {
  local exe=$1 t0 t1 hwm deadline
  t0=$(date +%s%N); deadline=$((t0 + 60000000000))
  (cd "$work" && exec "$wine" "$exe" >/dev/null 2>&1) &
  app=$!
  until shown; do
    [ "$(date +%s%N)" -lt "$deadline" ] || { echo "bench: no window from $exe" >&2; exit 1; }
    kill -0 "$app" 2>/dev/null || { echo "bench: $exe ended without a window" >&2; exit 1; }
    sleep 0.003
  done
  t1=$(date +%s%N)
  sleep 0.5  # let it settle, then read the high-water mark of its memory
  hwm=$(awk '/VmHWM/ {print $2}' "/proc/$app/status" 2>/dev/null || echo 0)
  kill "$app" 2>/dev/null || true
  wait "$app" 2>/dev/null || true
  app=
  while shown; do sleep 0.05; done
  sleep 0.3
  echo "$(( (t1 - t0) / 1000000 )) $hwm"
}
median() { sort -n | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }

measure bare_query.exe >/dev/null       # warm-up: wineserver, system DLLs and cmd.exe in the cache
measure "Korvane x64.exe" >/dev/null
: >"$work/bare.times"; : >"$work/korvane.times"
for i in $(seq "$runs"); do               # interleaved, so drift hits both alike
  measure bare_query.exe >>"$work/bare.times"
  measure "Korvane x64.exe" >>"$work/korvane.times"
done
bare_ms=$(cut -d' ' -f1 "$work/bare.times" | median)
korv_ms=$(cut -d' ' -f1 "$work/korvane.times" | median)
bare_kb=$(cut -d' ' -f2 "$work/bare.times" | sort -n | tail -1)
korv_kb=$(cut -d' ' -f2 "$work/korvane.times" | sort -n | tail -1)
ratio=$(awk -v a="$korv_ms" -v b="$bare_ms" 'BEGIN {printf "%.2f", a / b}')
size() { stat -c %s "$1"; }
echo "Runs (ms): Korvane x64 $(cut -d' ' -f1 "$work/korvane.times" | tr '\n' ' ')| bare $(cut -d' ' -f1 "$work/bare.times" | tr '\n' ' ')"
echo
echo "| Under Wine $("$wine" --version 2>/dev/null | sed 's/wine-//'), Xvfb, median of $runs runs | Korvane x64.exe | bare query + window |"
echo "|---|---:|---:|"
echo "| Start-up to visible main window | $korv_ms ms | $bare_ms ms |"
echo "| Ratio to the bare program | $ratio | 1.00 |"
echo "| File size | $(size "$program") bytes | $(size "$work/bare_query.exe") bytes |"
echo "| Peak memory (VmHWM of the process) | $korv_kb kB | $bare_kb kB |"
[ -f "build/x32/Korvane x32.exe" ] && echo "| File size of Korvane x32.exe | $(size "build/x32/Korvane x32.exe") bytes | |"
exit 0
