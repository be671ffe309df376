"""The summary information of a Windows Installer package, changed in place.

A package is a compound file; its summary information is the stream "\\x05SummaryInformation", a
property set. wixl writes the build's clock into its two times and a random package code; this
module finds the stream's bytes in the file and overwrites those values with others of the same
length, so that nothing else in the file moves.
"""
import struct

SIGNATURE = b"\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1"
FREE, END_OF_CHAIN = 0xFFFFFFFF, 0xFFFFFFFE
SUMMARY = "\x05SummaryInformation"

# Property ids of the summary information and the two value types changed here.
PID_TEMPLATE, PID_REVISION, PID_CREATED, PID_SAVED = 7, 9, 12, 13
VT_LPSTR, VT_FILETIME = 0x1E, 0x40


class StreamBytes:
    """Where each byte of one stream lies in the file: read the stream, write back into it."""

    def __init__(self, data, name):
        if data[:8] != SIGNATURE:
            raise ValueError("not a compound file")
        self.data = data
        sector = 1 << struct.unpack_from("<H", data, 0x1E)[0]
        mini = 1 << struct.unpack_from("<H", data, 0x20)[0]
        first_dir, cutoff, first_minifat = struct.unpack_from("<I4xII", data, 0x30)
        first_difat, difat_count = struct.unpack_from("<II", data, 0x44)
        difat = list(struct.unpack_from("<109I", data, 0x4C))
        sid = first_difat
        for _ in range(difat_count):
            entries = struct.unpack_from("<%dI" % (sector // 4), data, self._at(sid, sector))
            difat += entries[:-1]
            sid = entries[-1]
        fat = []
        for s in difat:
            if s != FREE:
                fat += struct.unpack_from("<%dI" % (sector // 4), data, self._at(s, sector))

        def chain(start, table):
            out, s = [], start
            while s not in (END_OF_CHAIN, FREE):
                if len(out) > len(table):
                    raise ValueError("a sector chain loops")
                out.append(s)
                s = table[s]
            return out

        directory = b"".join(data[self._at(s, sector):self._at(s, sector) + sector] for s in chain(first_dir, fat))
        entries = [directory[i:i + 128] for i in range(0, len(directory), 128)]
        root_start = struct.unpack_from("<I", entries[0], 116)[0]
        for e in entries:
            length = struct.unpack_from("<H", e, 64)[0]
            if length >= 2 and e[:length - 2].decode("utf-16-le") == name and e[66] == 2:
                start, size = struct.unpack_from("<IQ", e, 116)
                break
        else:
            raise ValueError("no stream %r" % name)
        if size < cutoff:
            # A small stream lives in the mini stream, itself a chain of ordinary sectors.
            minifat = []
            for s in chain(first_minifat, fat):
                minifat += struct.unpack_from("<%dI" % (sector // 4), data, self._at(s, sector))
            container = [self._at(s, sector) + i for s in chain(root_start, fat) for i in range(0, sector, mini)]
            pieces = [(container[s], mini) for s in chain(start, minifat)]
        else:
            pieces = [(self._at(s, sector), sector) for s in chain(start, fat)]
        self.offsets = [o + i for o, n in pieces for i in range(n)][:size]
        if len(self.offsets) < size:
            raise ValueError("stream %r is shorter than its directory entry says" % name)

    @staticmethod
    def _at(sid, sector):
        return (sid + 1) * sector

    def read(self):
        return bytes(self.data[o] for o in self.offsets)

    def write(self, position, value):
        for i, b in enumerate(value):
            self.data[self.offsets[position + i]] = b


def _properties(stream):
    """{property id: (type, position of its value in the stream)} of the first section."""
    first_section = struct.unpack_from("<I", stream, 44)[0]
    count = struct.unpack_from("<I", stream, first_section + 4)[0]
    out = {}
    for i in range(count):
        pid, offset = struct.unpack_from("<II", stream, first_section + 8 + 8 * i)
        where = first_section + offset
        out[pid] = (struct.unpack_from("<I", stream, where)[0], where + 4)
    return out


def filetime(unix_seconds):
    return struct.pack("<Q", (unix_seconds + 11644473600) * 10_000_000)


def patch(data, *, revision=None, time=None, template=None):
    """Changes, in the package's bytes (a bytearray), the package code (revision, "{GUID}"), both
    times (Unix seconds) and the template ("x64;1049"); each new value must have the old one's length."""
    stream = StreamBytes(data, SUMMARY)
    props = _properties(stream.read())

    def put_string(pid, text):
        kind, where = props[pid]
        if kind != VT_LPSTR:
            raise ValueError("summary property %d is not a string" % pid)
        old_length = struct.unpack_from("<I", stream.read(), where)[0]
        value = text.encode("ascii") + b"\0"
        if len(value) != old_length:
            raise ValueError("summary property %d: %r has another length than the value it replaces" % (pid, text))
        stream.write(where + 4, value)

    if revision is not None:
        put_string(PID_REVISION, revision)
    if template is not None:
        put_string(PID_TEMPLATE, template)
    if time is not None:
        for pid in (PID_CREATED, PID_SAVED):
            kind, where = props[pid]
            if kind != VT_FILETIME:
                raise ValueError("summary property %d is not a time" % pid)
            stream.write(where, filetime(time))
