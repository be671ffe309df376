#!/usr/bin/env bash
# Builds everything and runs "Korvane x64.exe" under Wine, in a prefix of its own
# (build/run-prefix). Without a display it starts Xvfb, saves a screenshot of the window
# (build/korvane-screenshot.png) and ends the program.
set -euo pipefail
cd "$(dirname "$0")/.."
# The tools setup.sh installs come first, whatever a machine has earlier on its PATH.
export PATH="/usr/sbin:/usr/bin:/sbin:/bin${PATH:+:$PATH}"
scripts/setup.sh
scripts/build.sh
export WINEPREFIX="$PWD/build/run-prefix" WINEARCH=win64 WINEDEBUG=-all
wine=/usr/lib/wine/wine64
if [ -z "${DISPLAY:-}" ]; then
  n=91; while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
  export DISPLAY=:$n
  Xvfb "$DISPLAY" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  trap 'kill $xvfb 2>/dev/null' EXIT
  until xdotool getdisplaygeometry >/dev/null 2>&1; do sleep 0.1; done
  headless=1
fi
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  WINEDLLOVERRIDES="mscoree,mshtml=" "$wine" wineboot -i
  # Wine keeps the page-file list as a plain string; Windows has a multi-string there.
  "$wine" reg add 'HKLM\SYSTEM\CurrentControlSet\Control\Session Manager\Memory Management' \
    /v PagingFiles /t REG_MULTI_SZ /d 'C:\pagefile.sys 0 0' /f /reg:64 >/dev/null
fi
# Wine has no Arial; Liberation Sans has its metrics, so captions take the widths they have on Windows.
"$wine" reg add 'HKCU\Software\Wine\Fonts\Replacements' /v Arial /t REG_SZ /d 'Liberation Sans' /f >/dev/null
cd build/x64
if [ -n "${headless:-}" ]; then
  "$wine" "Korvane x64.exe" &
  app=$!
  until xdotool search --onlyvisible --name '^Korvane$' >/dev/null 2>&1; do
    kill -0 $app 2>/dev/null || { echo "the program ended without a window"; exit 1; }
    sleep 0.1
  done
  # drawn once two grabs in a row are alike
  last=; until now=$(import -window root rgb:- | sha256sum) && [ "$now" = "$last" ]; do last=$now; sleep 0.1; done
  import -window root ../korvane-screenshot.png && echo "screenshot: build/korvane-screenshot.png"
  kill $app 2>/dev/null || true
  /usr/lib/wine/wineserver -k || true
else
  exec "$wine" "Korvane x64.exe"
fi
