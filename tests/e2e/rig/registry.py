"""The prefix's registry (64-bit view) through the helper, in batches of one Wine call (mixed
into Prefix)."""
import subprocess
import tempfile

from .base import TIMEOUT_SCALE, WINE, RigError, _counter


def enc_sz(s):
    return (s + "\0").encode("utf-16-le").hex()


class Registry:
    """reg_* on the prefix; needs helper(), write_file(), remove() and env."""

    _TYPES = {"none": 0, "sz": 1, "expand_sz": 2, "binary": 3, "dword": 4, "dword_be": 5, "multi_sz": 7,
              "qword": 11}
    _NAMES = {v: k for k, v in _TYPES.items()}

    @classmethod
    def _encode(cls, rtype, value):
        if rtype in ("sz", "expand_sz"):
            return enc_sz(value)
        if rtype == "multi_sz":
            return "".join(enc_sz(s) for s in value) + "0000"
        if rtype in ("dword", "dword_be"):
            return (value & 0xFFFFFFFF).to_bytes(4, "little" if rtype == "dword" else "big").hex()
        if rtype == "qword":
            return (value & (2 ** 64 - 1)).to_bytes(8, "little").hex()
        if isinstance(value, str):  # binary / none given as hex text
            return bytes.fromhex(value.replace(",", " ")).hex()
        return bytes(value or b"").hex()

    @classmethod
    def _decode(cls, t, hexdata):
        d = bytes.fromhex(hexdata)
        name = cls._NAMES.get(t, t)
        if name in ("sz", "expand_sz"):
            s = d.decode("utf-16-le", errors="replace")
            return name, s.split("\0")[0] if "\0" in s else s
        if name == "multi_sz":
            s = d.decode("utf-16-le", errors="replace")
            parts = s.split("\0")
            while parts and parts[-1] == "":
                parts.pop()
            return name, parts
        if name == "dword" and len(d) == 4:
            return name, int.from_bytes(d, "little")
        if name == "dword_be" and len(d) == 4:
            return name, int.from_bytes(d, "big")
        if name == "qword" and len(d) == 8:
            return name, int.from_bytes(d, "little")
        return name, d

    def reg_batch(self, ops):
        """ops: tuples ("set", key, name, type, value) / ("delete_value", key, name) /
        ("delete_key", key) / ("get", key, name) / ("list", key). One Wine call. Returns results."""
        lines = []
        for op in ops:
            if op[0] == "set":
                _, key, name, rtype, value = op
                lines.append("\t".join(["set", key, name or "@", rtype, self._encode(rtype, value)]))
            else:
                lines.append("\t".join([op[0], op[1]] + [x or "@" for x in op[2:]]))
        _counter[0] += 1
        rel = "e2e\\batch-%d.txt" % _counter[0]
        self.write_file(rel, "\n".join(lines) + "\n")
        try:
            return self.helper("reg", "C:\\" + rel)["results"]
        finally:
            self.remove(rel)

    def reg_seed(self, entries):
        """entries: (key, name, type, value) to set, (key, name) to delete a value, (key,) to delete
        a key tree; all in one Wine call. Raises on a failed set."""
        ops = []
        for e in entries:
            ops.append(("set",) + tuple(e) if len(e) == 4 else
                       ("delete_value",) + tuple(e) if len(e) == 2 else ("delete_key", e[0]))
        res = self.reg_batch(ops)
        bad = [r for r in res if r["op"] == "set" and r["error"]]
        if bad:
            raise RigError("registry set failed: %s" % bad)
        return res

    def reg_set(self, key, name, rtype, value):
        self.reg_seed([(key, name, rtype, value)])

    def reg_delete(self, key, name=None):
        """Deletes a value, or with name None the whole key tree."""
        self.reg_seed([(key, name)] if name is not None else [(key,)])

    def reg_get(self, key, name):
        """(type, value) or None if the key or value does not exist; "@" or "" is the default value."""
        r = self.reg_batch([("get", key, name)])[0]
        return self._decode(r["type"], r["data"]) if r["error"] == 0 else None

    def reg_list(self, key):
        """{"subkeys": [...], "values": {name: (type, value)}} or None if the key does not exist."""
        r = self.reg_batch([("list", key)])[0]
        if r["error"]:
            return None
        return {"subkeys": r["subkeys"],
                "values": {v["name"]: self._decode(v["type"], v["data"]) for v in r["values"] if not v["error"]}}

    def import_reg(self, path, timeout=30):
        """Imports a .reg file (Windows path) with Wine's own registry editor, as "regedit /s" does
        on Windows; the stand-in that takes regedit's place for the program is not used."""
        e = dict(self.env, WINEDLLOVERRIDES="regedit.exe=b", WINEDEBUG="-all,err+all")
        with tempfile.TemporaryFile() as err:  # a file, not a pipe: Wine's services inherit it
            r = subprocess.run([WINE, "regedit", "/s", path], env=e, stdout=subprocess.DEVNULL, stderr=err,
                               stdin=subprocess.DEVNULL, timeout=timeout * TIMEOUT_SCALE)
            err.seek(0)
            said = err.read().decode("utf-8", errors="replace").strip()
        if r.returncode != 0:
            raise RigError("regedit /s %s exited with %s: %s" % (path, r.returncode, said))
