#!/usr/bin/env bash
# Builds everything and runs "Korvane x64.exe" under Wine, in a prefix of its own
# (build/run-prefix); starts Xvfb when there is no display and saves a screenshot.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
export WINEPREFIX="$PWD/build/run-prefix" WINEARCH=win64 WINEDEBUG=-all
wine=/usr/lib/wine/wine64
if [ -z "${DISPLAY:-}" ]; then
  export DISPLAY=:91
  Xvfb "$DISPLAY" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  trap 'kill $xvfb 2>/dev/null' EXIT
  sleep 1
  headless=1
fi
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  WINEDLLOVERRIDES="mscoree,mshtml=" "$wine" wineboot -i
  # Wine keeps the page-file list as a plain string; Windows has a multi-string there.
  "$wine" reg add 'HKLM\SYSTEM\CurrentControlSet\Control\Session Manager\Memory Management' \
    /v PagingFiles /t REG_MULTI_SZ /d 'C:\pagefile.sys 0 0' /f /reg:64 >/dev/null
fi
cd build/x64
if [ -n "${headless:-}" ]; then
  "$wine" "Korvane x64.exe" &
  app=$!
  sleep 8
  import -window root ../korvane-screenshot.png && echo "screenshot: build/korvane-screenshot.png"
  kill $app 2>/dev/null || true
  WINEPREFIX="$WINEPREFIX" /usr/lib/wine/wineserver -k || true
else
  exec "$wine" "Korvane x64.exe"
fi
