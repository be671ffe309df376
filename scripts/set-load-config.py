#!/usr/bin/env python3
"""Points a linked program's load-configuration data directory at its _load_config_used.

GNU ld (2.40) links the structure but leaves the directory entry empty; the symbol's address
comes from the link map. Usage: set-load-config.py PROGRAM MAP
"""
import re, struct, sys

exe, map_path = sys.argv[1], sys.argv[2]
data = bytearray(open(exe, "rb").read())
pe = struct.unpack_from("<I", data, 0x3C)[0]
opt = pe + 24
magic = struct.unpack_from("<H", data, opt)[0]
image_base = struct.unpack_from("<Q", data, opt + 24)[0] if magic == 0x20B else struct.unpack_from("<I", data, opt + 28)[0]
dirs = opt + (112 if magic == 0x20B else 96)
symbol = "_load_config_used"  # as the map spells it, without the 32-bit leading underscore
address = None
for line in open(map_path, encoding="latin-1"):
    m = re.match(r"\s+0x([0-9a-fA-F]+)\s+(\S+)\s*$", line)
    if m and m.group(2) == symbol:
        address = int(m.group(1), 16)
if address is None:
    sys.exit("set-load-config: %s not in %s" % (symbol, map_path))
rva = address - image_base
nsections = struct.unpack_from("<H", data, pe + 6)[0]
opt_size = struct.unpack_from("<H", data, pe + 20)[0]
for i in range(nsections):
    s = opt + opt_size + 40 * i
    vsize, va, rawsize, raw = struct.unpack_from("<IIII", data, s + 8)
    if va <= rva < va + max(vsize, rawsize):
        size = struct.unpack_from("<I", data, rva - va + raw)[0]
        break
else:
    sys.exit("set-load-config: RVA %#x outside the sections" % rva)
struct.pack_into("<II", data, dirs + 10 * 8, rva, size)
open(exe, "wb").write(data)
