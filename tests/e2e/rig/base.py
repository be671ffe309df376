"""What every part of the rig shares: where things are, the fake tools, errors, waits, and the
small Windows programs it builds (the helper, the planted DLL, the hanging scheduler, the stand-in)."""
import fcntl
import hashlib
import os
import subprocess
import time

HERE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))  # tests/e2e
REPO = os.path.dirname(os.path.dirname(HERE))
BUILD = os.environ.get("KORVANE_E2E_BUILD", os.path.join(REPO, "build", "e2e"))
PROGRAM = os.environ.get("KORVANE_EXE", os.path.join(REPO, "build", "x64", "Korvane x64.exe"))
# The console program built beside it.
CONSOLE_PROGRAM = os.path.splitext(PROGRAM)[0] + ".com"
WINE = "/usr/lib/wine/wine64"
WINESERVER = "/usr/lib/wine/wineserver"
# What Wine prints when its loader cannot lay out a new process's address space (now and then, by
# chance of address-space layout): the process never ran any of its own code.
WINE_START_FAILURE = "failed to map the shared user data"
CXX = "x86_64-w64-mingw32-g++"

# Console tools the program runs; the prefix gets the helper under these names, in these folders
# of C:\windows. hh is the help viewer that the .chm association starts.
FAKE_FOLDERS = {
    "sc": ("system32",),
    "fsutil": ("system32",),
    "powercfg": ("system32",),
    "wmic": ("system32", r"system32\wbem"),
    "dfrgui": ("system32",),
    "regedit": ("system32", ""),
    "hh": ("",),
    "powershell": (r"system32\WindowsPowerShell\v1.0",),
}
FAKES = tuple(FAKE_FOLDERS)
GUI_FAKES = ("dfrgui", "regedit", "hh")
FAKE_OVERRIDES = ",".join(t + ".exe" for t in FAKES) + "=n"
DESKTOP = "1024x768"
# Bump when the way the template is made changes.
TEMPLATE_RECIPE = "7"

POLL = 0.05
# Every time-out of a wait is an upper bound, stretched so that a busy 2-core machine never reaches
# it by accident; a wait that passes returns as soon as its state holds.
TIMEOUT_SCALE = float(os.environ.get("KORVANE_E2E_TIMEOUT_SCALE", "3"))


class RigError(Exception):
    pass


def _log(msg):
    if os.environ.get("KORVANE_E2E_VERBOSE"):
        print("[rig] " + msg, flush=True)


def _sha(*parts):
    h = hashlib.sha256()
    for p in parts:
        h.update(p if isinstance(p, bytes) else str(p).encode())
        h.update(b"\0")
    return h.hexdigest()[:16]


class _Lock:
    """Cross-process lock so that parallel runners build caches once."""

    def __init__(self, name):
        os.makedirs(BUILD, exist_ok=True)
        self.path = os.path.join(BUILD, name + ".lock")

    def __enter__(self):
        self.f = open(self.path, "w")
        fcntl.flock(self.f, fcntl.LOCK_EX)
        return self

    def __exit__(self, *a):
        fcntl.flock(self.f, fcntl.LOCK_UN)
        self.f.close()


# ---------------------------------------------------------------- building

def _build_exe(src, name, gui=False, libs=(), dll=False, headers=()):
    flags = ["-std=c++17", "-O2", "-s", "-static", "-municode"] + (["-mwindows"] if gui else []) + \
        (["-shared"] if dll else [])
    parts = []
    for path in (src,) + tuple(headers):
        with open(path, "rb") as f:
            parts.append(f.read())
    key = _sha(*parts, flags, libs)
    out = os.path.join(BUILD, "bin", "%s-%s.%s" % (name, key, "dll" if dll else "exe"))
    if os.path.exists(out):
        return out
    with _Lock("build-" + name):
        if not os.path.exists(out):
            os.makedirs(os.path.dirname(out), exist_ok=True)
            tmp = out + ".tmp"
            cmd = [CXX] + flags + ["-o", tmp, src] + ["-l" + l for l in libs]
            r = subprocess.run(cmd, capture_output=True, text=True)
            if r.returncode:
                raise RigError("building %s failed:\n%s" % (name, r.stderr))
            os.replace(tmp, out)
    return out


FONT_HOOK_H = os.path.join(HERE, "helper", "font_hook.h")


def helper_exe(gui=False):
    """The helper; the GUI build stands in for the windowed tools (dfrgui, regedit, hh), which
    must not open a console window of their own over the program under test."""
    return _build_exe(os.path.join(HERE, "helper", "helper.cpp"), "helper-gui" if gui else "helper", gui=gui,
                      libs=("user32", "gdi32", "advapi32"), headers=(FONT_HOOK_H,))


def font_hook_dll():
    """The helper's window hook, which reads fonts in the inspected windows' own thread; the
    template has it beside the helper as C:\\e2e\\e2efonthook.dll."""
    return _build_exe(os.path.join(HERE, "helper", "font_hook.cpp"), "fonthook", dll=True, libs=("user32", "gdi32"),
                      headers=(FONT_HOOK_H,))


def planted_dll():
    """A DLL whose entry point leaves C:\\e2e\\planted-<its file name>.txt and refuses the load."""
    return _build_exe(os.path.join(HERE, "planted", "planted.cpp"), "planted", dll=True)


def hanging_scheduler_dll():
    """A taskschd.dll whose ITaskService::Connect blocks until its read is cancelled
    (hanging_scheduler/taskschd.cpp): C:\\e2e\\scheduler-asked.txt when it begins,
    C:\\e2e\\scheduler-cancelled.txt (the read's error) when CancelSynchronousIo ends it."""
    return _build_exe(os.path.join(HERE, "hanging_scheduler", "taskschd.cpp"), "taskschd", libs=("uuid",), dll=True)


def standin_exe():
    """The rig's own small stand-in program (window "Korvane")."""
    return _build_exe(os.path.join(HERE, "standin", "standin.cpp"), "standin", gui=True,
                      libs=("user32", "gdi32", "shell32"))


# A number for every prefix and batch file of this process.
_counter = [0]


def _wait(predicate, timeout, interval, what):
    timeout *= TIMEOUT_SCALE
    deadline = time.time() + timeout
    while True:
        v = predicate()
        if v:
            return v
        if time.time() > deadline:
            raise AssertionError("timed out after %.1f s waiting for %s" % (timeout, what))
        time.sleep(interval)


def wait_for(predicate, timeout=10, interval=0.1, what="condition"):
    """Polls predicate() until it returns something true, which is returned (no program needed)."""
    return _wait(predicate, timeout, interval, what)
