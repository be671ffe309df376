#!/usr/bin/env bash
# Start-up time to a visible window under Wine: the program against a bare Win32 window.
# Usage: tools/bench/startup.sh [PROGRAM.exe] [RUNS]   (needs DISPLAY, WINEPREFIX set up)
# Prints each run and the median of both, in milliseconds.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
program=${1:-$here/../../build/x64/Korvane x64.exe}
runs=${2:-5}
wine=/usr/lib/wine/wine64
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
x86_64-w64-mingw32-g++ -Os -s -static -mwindows -municode "$here/bare.cpp" -o "$work/bare.exe"
cp "$program" "$work/program.exe"
cd "$work"
# Wine's own PagingFiles is a plain string, which the program refuses at start: give it the
# multi-string Windows has, so that the measured window is the main window.
"$wine" reg add 'HKLM\SYSTEM\CurrentControlSet\Control\Session Manager\Memory Management' \
  /v PagingFiles /t REG_MULTI_SZ /d 'C:\pagefile.sys 0 0' /f >/dev/null 2>&1

# A visible window of that title at least 400 pixels wide (not a message box).
shown() {
  local w
  for w in $(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null); do
    xdotool getwindowgeometry "$w" | awk '/Geometry/ {split($2, g, "x"); ok = g[1] >= 400} END {exit !ok}' && return 0
  done
  return 1
}

# One run: ms from launch until a visible top-level window with that title exists.
measure() {  # exe title
  local t0 t1 pid
  t0=$(date +%s%N)
  "$wine" "$1" >/dev/null 2>&1 &
  pid=$!
  until shown "$2"; do sleep 0.01; done
  t1=$(date +%s%N)
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  sleep 0.5
  echo $(( (t1 - t0) / 1000000 ))
}
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

measure bare.exe Bare >/dev/null  # warm-up: wineserver and the system DLLs in the cache
for name in bare program; do
  title=Bare; [ $name = program ] && title=Korvane
  : > "$work/$name.times"
  for _ in $(seq "$runs"); do measure "$name.exe" "$title" | tee -a "$work/$name.times" | sed "s/^/$name run: /"; done
done
echo "median bare: $(median < "$work/bare.times") ms"
echo "median program: $(median < "$work/program.times") ms"
