#!/usr/bin/env bash
# Draws the program's icon (a drive with a lightning mark) at 48, 32 and 16 pixels into korvane.ico.
# Run once by hand; the .ico is committed.
set -euo pipefail
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
convert -size 48x48 xc:none \
  -fill '#1b4f8a' -draw 'roundrectangle 3,9 44,39 6,6' \
  -fill '#2f7fd6' -draw 'roundrectangle 6,12 41,36 4,4' \
  -fill '#ffd23f' -draw 'polygon 27,14 17,26 23,26 19,35 31,21 25,21 29,14' \
  -fill '#9fd0ff' -draw 'rectangle 9,31 12,33' \
  "$tmp/48.png"
convert "$tmp/48.png" -resize 32x32 "$tmp/32.png"
convert "$tmp/48.png" -resize 16x16 "$tmp/16.png"
convert "$tmp/16.png" "$tmp/32.png" "$tmp/48.png" korvane.ico
