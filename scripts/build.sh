#!/usr/bin/env bash
# Builds the native libraries with their unit tests, both Windows programs and the help file.
# Output: build/native, "build/x64/Korvane x64.exe" and ".com", "build/x32/Korvane x32.exe" and ".com", build/Korvane.chm
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
cmake -S . -B build/native -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/native -j"$jobs"
for arch in x64 x32; do
  tc=cmake/mingw-x86_64.cmake; [ "$arch" = x32 ] && tc=cmake/mingw-i686.cmake
  cmake -S . -B "build/$arch" -DCMAKE_TOOLCHAIN_FILE="$tc" -DCMAKE_BUILD_TYPE=MinSizeRel -DKORVANE_ARCH="$arch" >/dev/null
  cmake --build "build/$arch" -j"$jobs"
done
if [ -x scripts/build-help.sh ]; then
  scripts/build-help.sh build/Korvane.chm
  cp build/Korvane.chm build/x64/ && cp build/Korvane.chm build/x32/
fi
