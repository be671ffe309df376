#!/usr/bin/env bash
# Installs what building, running and testing need on a fresh Debian machine, down to a minimal
# one (debootstrap's minbase: no make, git, file or procps). Idempotent: installs only what is missing.
set -euo pipefail
packages=(
  # building: the native libraries and tests, both Windows programs, the help file, the release zip
  make cmake g++ libgtest-dev g++-mingw-w64-x86-64 g++-mingw-w64-i686 binutils-mingw-w64-x86-64
  binutils-mingw-w64-i686 fp-utils zip unzip git ca-certificates
  # the sanitized tests and the fuzzers; the formatting check
  clang libclang-rt-14-dev clang-format
  # the scripts and the end-to-end rig; the clients' schemas checked offline
  python3 procps python3-jsonschema python3-yaml
  # running the program: Wine on a virtual X display, real input, screenshots
  wine64 xvfb xdotool imagemagick
  # Liberation Sans has Arial's metrics: captions take the widths they have on Windows
  fonts-liberation fontconfig
  # the help check renders every page at the help viewer's width, and validates the examples
  # against the clients' published schemas
  chromium python3-jsonschema python3-yaml
  # the Windows Installer packages: wixl writes them, msibuild adds what it cannot
  wixl msitools
)
# --list: the packages, one a line, for scripts/check-tools.py.
if [ "${1:-}" = --list ]; then printf '%s\n' "${packages[@]}"; exit 0; fi
need=()
have() { [ "$(dpkg-query -W -f='${Status}' "$1" 2>/dev/null)" = "install ok installed" ]; }
for p in "${packages[@]}"; do
  have "$p" || need+=("$p")
done
if [ ${#need[@]} -gt 0 ]; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  echo "setup: installing ${need[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null
fi
