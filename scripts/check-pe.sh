#!/usr/bin/env bash
# Checks a built Windows program: check-pe.sh PATH x64|x32. Exits non-zero on the first failure.
# Machine, subsystem (GUI for "Korvane x64.exe", console for "Korvane x64.com"), imports from
# KnownDLLs only (for the console program none of the window's), a load configuration that keeps
# dependent loads in the system directory, no time stamp, and the resources: manifest, version
# block and icon group.
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: $0 PATH x64|x32" >&2; exit 2; }
# The versions the file must carry are the project's (CMakeLists.txt).
top="$(dirname "$0")/.."
version=$(sed -n 's/^project(Korvane VERSION \([0-9.]*\).*/\1/p' "$top/CMakeLists.txt")
file_version=$(sed -n 's/^set(KORVANE_FILE_VERSION \([0-9.]*\))/\1/p' "$top/CMakeLists.txt")
exec python3 - "$1" "$2" "$version" "$file_version" <<'PY'
import struct, sys

path, arch, version, file_version = sys.argv[1:5]
console = path.lower().endswith(".com")
fv = [int(x) for x in file_version.split(".")]
pv = [int(x) for x in version.split(".")] + [0, 0]
errors = []
def check(ok, what):
    print(("ok    " if ok else "FAIL  ") + what)
    if not ok:
        errors.append(what)

data = open(path, "rb").read()
pe = struct.unpack_from("<I", data, 0x3C)[0]
if data[:2] != b"MZ" or data[pe:pe + 4] != b"PE\0\0":
    sys.exit("FAIL  not a PE file: " + path)
machine, nsections, stamp = struct.unpack_from("<HHI", data, pe + 4)
opt_size = struct.unpack_from("<H", data, pe + 20)[0]
opt = pe + 24
magic = struct.unpack_from("<H", data, opt)[0]
subsystem = struct.unpack_from("<H", data, opt + 68)[0]
dirs = opt + (112 if magic == 0x20B else 96)
sections = []
for i in range(nsections):
    s = opt + opt_size + 40 * i
    vsize, va, rawsize, raw = struct.unpack_from("<IIII", data, s + 8)
    sections.append((va, max(vsize, rawsize), raw))

def off(rva):
    for va, size, raw in sections:
        if va <= rva < va + size:
            return rva - va + raw
    raise ValueError("RVA %#x outside the sections" % rva)

def cstr(o):
    return data[o:data.index(b"\0", o)].decode("latin-1")

want_machine, want_magic = {"x64": (0x8664, 0x20B), "x32": (0x14C, 0x10B)}[arch]
check(machine == want_machine and magic == want_magic, "machine %#x, optional header %#x" % (machine, magic))
if console:
    check(subsystem == 3, "subsystem Windows console (%d)" % subsystem)
else:
    check(subsystem == 2, "subsystem Windows GUI (%d)" % subsystem)
check(stamp == 0, "no time stamp (%#x)" % stamp)

# Imports: only DLLs the loader never looks for in the program's folder: KnownDLLs, and
# comctl32, which the manifest's side-by-side dependency resolves. Anything else (version.dll,
# uxtheme.dll, dwmapi.dll...) would be searched for beside the program first on older Windows.
system_dlls = {"kernel32.dll", "user32.dll", "gdi32.dll", "comdlg32.dll", "shell32.dll", "advapi32.dll",
               "ole32.dll", "oleaut32.dll", "msvcrt.dll", "shlwapi.dll", "comctl32.dll"}
imp_rva = struct.unpack_from("<I", data, dirs + 8)[0]
dlls = []
o = off(imp_rva)
while True:
    name_rva = struct.unpack_from("<I", data, o + 12)[0]
    if name_rva == 0:
        break
    dlls.append(cstr(off(name_rva)).lower())
    o += 20
check(bool(dlls) and set(dlls) <= system_dlls, "imports only KnownDLLs and comctl32: " + ", ".join(dlls))
if console:
    # The console program links no window code: nothing of the common controls, the shell's windows
    # or the dialogs.
    window_dlls = {"comctl32.dll", "comdlg32.dll", "shell32.dll", "gdi32.dll"}
    check(not window_dlls & set(dlls), "imports none of the window's DLLs (%s)" % ", ".join(sorted(window_dlls)))

# Load configuration: DependentLoadFlags = LOAD_LIBRARY_SEARCH_SYSTEM32 (0x800), read by the
# loader when the directory's Size covers the field.
lc_rva, lc_size = struct.unpack_from("<II", data, dirs + 10 * 8)
flags_at = 0x4E if magic == 0x20B else 0x36
lc_flags = None
if lc_rva:
    struct_size = struct.unpack_from("<I", data, off(lc_rva))[0]
    if min(lc_size, struct_size) >= flags_at + 2:
        lc_flags = struct.unpack_from("<H", data, off(lc_rva) + flags_at)[0]
check(lc_flags == 0x800, "load configuration with DependentLoadFlags 0x800 (%r)" % (lc_flags,))

# Resources: type -> name -> language -> data.
res_rva = struct.unpack_from("<I", data, dirs + 16)[0]
resources = {}
if res_rva:
    base = off(res_rva)
    def entries(o):
        named, ids = struct.unpack_from("<HH", data, o + 12)
        for i in range(named + ids):
            ident, target = struct.unpack_from("<II", data, o + 16 + 8 * i)
            yield ident, target
    for rtype, t in entries(base):
        for _, n in entries(base + (t & 0x7FFFFFFF)):
            for _, l in entries(base + (n & 0x7FFFFFFF)):
                rva, size = struct.unpack_from("<II", data, base + l)
                resources.setdefault(rtype, []).append(data[off(rva):off(rva) + size])

manifest = b"".join(resources.get(24, [])).decode("utf-8", "replace")
check("requireAdministrator" in manifest, "manifest requests requireAdministrator")
check('name="UAC_Elevation_Prompt"' in manifest, "manifest names UAC_Elevation_Prompt")
if console:
    check("Microsoft.Windows.Common-Controls" not in manifest, "manifest without the common controls")
else:
    check("Microsoft.Windows.Common-Controls" in manifest, "manifest depends on common controls 6")
check(bool(resources.get(14)) and bool(resources.get(3)), "icon group present")

def parse_block(buf, o):
    length, value_len, vtype = struct.unpack_from("<HHH", buf, o)
    end = o + length
    k = o + 6
    key_end = k
    while buf[key_end:key_end + 2] != b"\0\0":
        key_end += 2
    key = buf[k:key_end].decode("utf-16-le")
    p = (key_end + 2 + 3) & ~3
    nbytes = value_len * 2 if vtype == 1 else value_len
    value = buf[p:p + nbytes]
    p = (p + nbytes + 3) & ~3
    children = []
    while p < end:
        child, p2 = parse_block(buf, p)
        children.append(child)
        p = (p2 + 3) & ~3
    return (key, vtype, value, children), end

versions = resources.get(16, [])
check(len(versions) == 1, "one version block")
if versions:
    root, _ = parse_block(versions[0], 0)
    fixed = root[2]
    sig, _, fms, fls, pms, pls = struct.unpack_from("<IIIIII", fixed, 0)
    check(sig == 0xFEEF04BD and (fms, fls) == (fv[0] << 16 | fv[1], fv[2] << 16 | fv[3])
          and (pms, pls) == (pv[0] << 16 | pv[1], pv[2] << 16 | pv[3]),
          "fixed file version %s, product version %s" % (file_version, version))
    strings, translation = {}, None
    for key, _, value, children in root[3]:
        if key == "StringFileInfo":
            for table in children:
                for k, _, v, _ in table[3]:
                    strings[(table[0], k)] = v.decode("utf-16-le").rstrip("\0")
        if key == "VarFileInfo":
            for k, _, v, _ in children:
                if k == "Translation":
                    translation = struct.unpack_from("<HH", v)
    name = "Korvane " + arch
    description = name + " console" if console else name
    expect = {"FileVersion": file_version, "ProductVersion": version, "ProductName": "Korvane",
              "FileDescription": description, "OriginalFilename": name + (".com" if console else ".exe"),
              "InternalName": description}
    for k, v in expect.items():
        got = strings.get(("041904E3", k))
        check(got == v, "%s %r (041904E3: %r)" % (k, v, got))
    check(translation == (0x0419, 1251), "translation 0419/04E3 (%r)" % (translation,))

sys.exit(1 if errors else 0)
PY
