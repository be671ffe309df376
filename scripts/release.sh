#!/usr/bin/env bash
# Builds everything (scripts/build.sh) and packs build/release/Korvane-<version>.zip:
# "Korvane x64.exe", "Korvane x32.exe", the console programs "Korvane x64.com" and "Korvane x32.com",
# "Korvane.chm", the configuration engine's manifest of the 64-bit programs
# (korvane.dsc.resource.json) and README-RU.txt.
# The zip is byte-reproducible: fixed order, fixed time stamps (the commit's time), fixed
# permissions, no extra fields. The read-me is stored as UTF-8 with a byte-order mark and CR LF
# line ends, which Notepad on Windows 7 shows correctly whatever the system's code page.
# The programs in the zip are checked with scripts/check-pe.sh when it exists.
# From the zip's files, not from the build, come the two Windows Installer packages beside it,
# Korvane-<version>-x64.msi and Korvane-<version>-x86.msi (release/msi/make_msi.py), and from
# those the WinGet manifest in winget/ (release/winget/make_manifest.py; KORVANE_RELEASE_URL, the
# folder the packages will be downloaded from, else a placeholder).
# RELEASE_OUT: another folder than build/release; SOURCE_DATE_EPOCH: another time than the commit's.
set -euo pipefail
cd "$(dirname "$0")/.."
# The tools setup.sh installs come first, whatever a machine has earlier on its PATH.
export PATH="/usr/sbin:/usr/bin:/sbin:/bin${PATH:+:$PATH}"
version=$(sed -n 's/^project(Korvane VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[ "${RELEASE_SKIP_BUILD:-}" = 1 ] || scripts/build.sh
release=${RELEASE_OUT:-build/release}

for f in "build/x64/Korvane x64.exe" "build/x32/Korvane x32.exe" "build/x64/Korvane x64.com" "build/x32/Korvane x32.com" \
  build/Korvane.chm build/x64/korvane.dsc.resource.json release/README-RU.txt; do
  [ -f "$f" ] || { echo "release: missing $f" >&2; exit 1; }
done

# Time stamp of every entry: the commit's time, so two builds of one commit agree.
stamp=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || echo 1577836800)}
out=$release/Korvane-$version.zip
mkdir -p "$release"
python3 - "$out" "$stamp" "$version" <<'PY'
import sys, time, zipfile
out, stamp, version = sys.argv[1], int(sys.argv[2]), sys.argv[3]
date_time = time.gmtime(max(stamp, 315532800))[:6]  # zip times start in 1980; 2 s steps
entries = [
    ("Korvane x64.exe", "build/x64/Korvane x64.exe"),
    ("Korvane x32.exe", "build/x32/Korvane x32.exe"),
    ("Korvane x64.com", "build/x64/Korvane x64.com"),
    ("Korvane x32.com", "build/x32/Korvane x32.com"),
    ("Korvane.chm", "build/Korvane.chm"),
    ("korvane.dsc.resource.json", "build/x64/korvane.dsc.resource.json"),
    ("README-RU.txt", "release/README-RU.txt"),
]
with zipfile.ZipFile(out + ".tmp", "w") as z:
    for name, path in entries:
        data = open(path, "rb").read()
        if name.endswith(".txt"):
            text = data.decode("utf-8").lstrip("\ufeff").replace("\r\n", "\n").replace("@VERSION@", version)
            data = b"\xef\xbb\xbf" + text.replace("\n", "\r\n").encode("utf-8")
        info = zipfile.ZipInfo(name, date_time=date_time)
        info.create_system = 0          # MS-DOS attributes, as Windows' own zips
        info.external_attr = 0x20       # archive bit only
        info.compress_type = zipfile.ZIP_DEFLATED
        z.writestr(info, data, compresslevel=9)
import os
os.replace(out + ".tmp", out)
PY

# The programs as they come out of the zip must pass the same checks as the builds.
check=$(mktemp -d); trap 'rm -rf "$check"' EXIT
python3 -c 'import sys, zipfile; zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])' "$out" "$check"
for arch in x64 x32; do
  for ext in exe com; do
    program="Korvane $arch.$ext"
    cmp "$check/$program" "build/$arch/$program"
    if [ -x scripts/check-pe.sh ]; then
      scripts/check-pe.sh "$check/$program" $arch >/dev/null || { scripts/check-pe.sh "$check/$program" $arch | grep FAIL; exit 1; }
    fi
  done
done
[ -x scripts/check-pe.sh ] && echo "release: PE checks passed on the packed programs"

# One build, two packagings: each package from the zip's own files, and its files checked against them.
for arch in x64 x86; do
  msi=$release/Korvane-$version-$arch.msi
  python3 release/msi/make_msi.py --arch "$arch" --version "$version" --files "$check" --out "$msi" --time "$stamp"
  rm -rf "$check/msi" && mkdir "$check/msi"
  msiextract -C "$check/msi" "$msi" >/dev/null
  want=$(python3 release/msi/make_msi.py --arch "$arch" --list | sort)
  have=$(find "$check/msi" -type f -printf '%f\n' | sort)
  [ "$have" = "$want" ] || { echo "release: $msi holds $have instead of $want" >&2; exit 1; }
  find "$check/msi" -type f | while read -r f; do cmp "$f" "$check/$(basename "$f")"; done
done
echo "release: the packages carry the zip's files, byte for byte"
rm -rf "$release/winget"
python3 release/winget/make_manifest.py --version "$version" --packages "$release" --out "$release/winget" \
  ${KORVANE_RELEASE_URL:+--url-base "$KORVANE_RELEASE_URL"}
echo "release: $out"
(cd "$release" && sha256sum "Korvane-$version.zip" "Korvane-$version-x64.msi" "Korvane-$version-x86.msi" winget/*)
