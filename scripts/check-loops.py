#!/usr/bin/env python3
"""Checks that no two source files under src/ use each other, so that every dependency between two
files runs one way:
- no two files call into each other: read from the built objects (nm), a file whose object needs a
  symbol that only another file's object defines calls into that file;
- no two files include each other: a header and the .cpp of the same name are one file here, so
  that x.cpp including y.h while y.cpp includes x.h is a loop too.
Fails naming both files of each loop and what each one uses of the other.

usage: check-loops.py [BUILD_DIR]   the 64-bit Windows build, whose objects hold every source
                                    (default build/x64)
"""
import collections
import glob
import os
import re
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SRC = os.path.join(ROOT, "src")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def sources():
    found = []
    for path in glob.glob(os.path.join(SRC, "**", "*"), recursive=True):
        if path.endswith((".cpp", ".h")):
            found.append(os.path.relpath(path, SRC))
    return sorted(found)


def unit(path):
    """A header and its .cpp as one name: win/file_walk."""
    return os.path.splitext(path)[0]


def shown(name, members):
    exts = sorted(os.path.splitext(m)[1] for m in members)
    return "src/" + name + (exts[0] if len(exts) == 1 else "{" + ",".join(exts) + "}")


def include_loops(files):
    members = collections.defaultdict(set)
    for f in files:
        members[unit(f)].add(f)
    uses = collections.defaultdict(dict)  # unit -> used unit -> "a.cpp includes b.h"
    for f in files:
        with open(os.path.join(SRC, f), encoding="utf-8") as text:
            for name in INCLUDE.findall(text.read()):
                if name not in files or unit(name) == unit(f):
                    continue  # a generated header, or the file's own
                uses[unit(f)].setdefault(unit(name), "src/%s includes \"%s\"" % (f, name))
    loops = []
    for a in sorted(uses):
        for b in sorted(uses[a]):
            if a < b and a in uses.get(b, {}):
                loops.append("%s and %s include each other: %s; %s" %
                             (shown(a, members[a]), shown(b, members[b]), uses[a][b], uses[b][a]))
    return loops


def objects(build, files):
    """The newest object of every .cpp under src in the build, by its source path; an object left
    from a source that is gone is no one's, and one left by a target that no longer builds it (an
    incremental build across a change of targets) loses to the current one."""
    found = {}
    for path in glob.glob(os.path.join(build, "CMakeFiles", "*", "src", "**", "*.cpp.obj"), recursive=True):
        source = path.split(os.sep + "src" + os.sep, 1)[1].rsplit(".", 1)[0]
        if source in files and (source not in found or os.path.getmtime(path) > os.path.getmtime(found[source])):
            found[source] = path
    return found


def call_loops(build, files):
    objs = objects(build, files)
    missing = [f for f in files if f.endswith(".cpp") and
               (f not in objs or os.path.getmtime(objs[f]) < os.path.getmtime(os.path.join(SRC, f)))]
    if missing:
        sys.exit("loops: not built (or built before its last change) in %s: %s" %
                 (build, ", ".join("src/" + m for m in missing)))
    defined, needed = collections.defaultdict(set), {}
    for source, path in objs.items():
        out = subprocess.run(["x86_64-w64-mingw32-nm", "-P", path], capture_output=True, text=True, check=True).stdout
        needs = set()
        for line in out.splitlines():
            fields = line.split()
            if len(fields) < 2:
                continue
            if fields[1] == "U":
                needs.add(fields[0])
            elif fields[1] in "TDBR":  # defined and global; weak and common ones are anyone's
                defined[fields[0]].add(source)
        needed[source] = needs
    calls = collections.defaultdict(lambda: collections.defaultdict(list))  # file -> file -> symbols
    for source, needs in needed.items():
        for symbol in sorted(needs):
            owners = defined.get(symbol, ())
            # Defined in more than one object: an inline function or a template, nobody's own.
            if len(owners) == 1 and source not in owners:
                calls[source][next(iter(owners))].append(symbol)

    def names(symbols):
        out = subprocess.run(["x86_64-w64-mingw32-c++filt"], input="\n".join(symbols[:3]), capture_output=True,
                             text=True).stdout
        # The name alone, without its parameters: korvane::win::SystemErrorText.
        shown = [re.sub(r"\[abi:\w+\]", "", n).split("(")[0] for n in out.split("\n")[:len(symbols[:3])]]
        more = " and %d more" % (len(symbols) - 3) if len(symbols) > 3 else ""
        return ", ".join(shown) + more

    loops = []
    for a in sorted(calls):
        for b in sorted(calls[a]):
            if a < b and a in calls.get(b, {}):
                loops.append("src/%s and src/%s call into each other: src/%s uses %s; src/%s uses %s" %
                             (a, b, a, names(calls[a][b]), b, names(calls[b][a])))
    return loops, len(objs)


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build", "x64"))
    files = sources()
    loops = include_loops(files)
    calls, built = call_loops(build, files)
    loops += calls
    for loop in loops:
        print("loops: " + loop)
    if loops:
        print("loops: %d pairs of files use each other; each dependency must run one way" % len(loops))
        return 1
    print("loops: %d sources (%d objects), no two use each other" % (len(files), built))
    return 0


if __name__ == "__main__":
    sys.exit(main())
