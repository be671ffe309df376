#!/usr/bin/env bash
# Builds the release a second time from a fresh clone of this commit in another folder and
# checks that the four programs, the help file, the manifest, the zip, both Windows Installer packages
# and the WinGet manifest are byte-identical to ours.
set -euo pipefail
cd "$(dirname "$0")/.."
version=$(sed -n 's/^project(Korvane VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
zip=release/Korvane-$version.zip
RELEASE_SKIP_BUILD=1 scripts/release.sh >/dev/null
other=build/repro
rm -rf "$other"
git clone -q . "$other"
(cd "$other" && scripts/release.sh >/dev/null)
status=0
for f in "x64/Korvane x64.exe" "x32/Korvane x32.exe" "x64/Korvane x64.com" "x32/Korvane x32.com" Korvane.chm \
  x64/korvane.dsc.resource.json "$zip" "release/Korvane-$version-x64.msi" "release/Korvane-$version-x86.msi" \
  release/winget/Orlek.Korvane.yaml release/winget/Orlek.Korvane.locale.ru-RU.yaml \
  release/winget/Orlek.Korvane.installer.yaml; do
  if cmp -s "build/$f" "$other/build/$f"; then echo "same: $f"; else echo "DIFFERENT: $f"; status=1; fi
done
python3 - "build/$zip" <<'PY'
import sys, zipfile
names = zipfile.ZipFile(sys.argv[1]).namelist()
want = ["Korvane x64.exe", "Korvane x32.exe", "Korvane x64.com", "Korvane x32.com", "Korvane.chm",
        "korvane.dsc.resource.json", "README-RU.txt"]
assert names == want, names
print("zip holds", ", ".join(names))
PY
rm -rf "$other"
exit $status
