"""The Wine prefixes: a template made once, a cheap copy of it for each test (Prefix), and the
programs started in it (App)."""
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

from .base import (BUILD, DESKTOP, FAKE_FOLDERS, FAKE_OVERRIDES, FAKES, GUI_FAKES, PROGRAM, TEMPLATE_RECIPE,
                   TIMEOUT_SCALE, WINE, WINE_START_FAILURE, WINESERVER, RigError, _counter, _Lock, _log, _sha, _wait,
                   font_hook_dll, helper_exe, standin_exe)
from .display import Screen, ensure_display
from .input import Input
from .registry import Registry, enc_sz
from .snapshots import Command, CommandLog, Window


def _wine_env(prefix, extra=None):
    env = dict(os.environ)
    env.update(WINEPREFIX=prefix, WINEARCH="win64", WINEDEBUG="-all")
    env.pop("WINEDLLOVERRIDES", None)
    if extra:
        env.update(extra)
    return env


def _wine_version():
    return subprocess.run([WINE, "--version"], capture_output=True, text=True).stdout.strip()


LIBERATION_SANS = "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf"


def template():
    """Path of the cached template prefix; made on first use and when its inputs change."""
    if not os.path.exists(LIBERATION_SANS):
        raise RigError("Liberation Sans is missing (%s): captions would be drawn in another width; "
                       "scripts/setup.sh installs fonts-liberation" % LIBERATION_SANS)
    helper = helper_exe()
    key = _sha(TEMPLATE_RECIPE, _wine_version(), os.path.basename(helper), os.path.basename(font_hook_dll()), DESKTOP)
    path = os.path.join(BUILD, "template-" + key)
    if os.path.exists(os.path.join(path, ".e2e-ready")):
        return path
    with _Lock("template"):
        if os.path.exists(os.path.join(path, ".e2e-ready")):
            return path
        for old in os.listdir(BUILD):
            if old.startswith("template-"):
                shutil.rmtree(os.path.join(BUILD, old), ignore_errors=True)
        t0 = time.time()
        _make_template(path, helper)
        _log("template made in %.1f s" % (time.time() - t0))
        with open(os.path.join(BUILD, "template-time.txt"), "w") as f:
            f.write("%.1f\n" % (time.time() - t0))
    return path


def _make_template(path, helper):
    env = _wine_env(path, {"WINEDLLOVERRIDES": "mscoree,mshtml="})
    subprocess.run([WINE, "wineboot", "-i"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   timeout=300)
    win = os.path.join(path, "drive_c", "windows")
    sys32 = os.path.join(win, "system32")
    if not os.path.isdir(sys32):
        raise RigError("wineboot did not make a prefix at " + path)
    e2e = os.path.join(path, "drive_c", "e2e")
    os.makedirs(e2e, exist_ok=True)
    shutil.copy2(helper, os.path.join(e2e, "e2ehelper.exe"))
    shutil.copy2(font_hook_dll(), os.path.join(e2e, "e2efonthook.dll"))
    for tool, folders in FAKE_FOLDERS.items():
        for folder in folders:
            _replace_ci(os.path.join(win, *folder.split("\\")), tool + ".exe",
                        helper_exe(gui=True) if tool in GUI_FAKES else helper)
    batch = [
        ("set", r"HKCU\Software\Wine\Explorer", "Desktop", "sz", enc_sz("Default")),
        ("set", r"HKCU\Software\Wine\Explorer\Desktops", "Default", "sz", enc_sz(DESKTOP)),
        ("set", r"HKCU\Software\Wine\WineDbg", "ShowCrashDialog", "dword", "00000000"),
        # Wine has no Arial; Liberation Sans has Arial's metrics, so captions take Windows' widths.
        ("set", r"HKCU\Software\Wine\Fonts\Replacements", "Arial", "sz", enc_sz("Liberation Sans")),
    ] + [("set", r"HKCU\Software\Wine\DllOverrides", t + ".exe", "sz", enc_sz("native")) for t in FAKES]
    with open(os.path.join(e2e, "seed.txt"), "w", encoding="utf-8") as f:
        f.write("".join("\t".join(op) + "\n" for op in batch))
    with tempfile.TemporaryFile() as o:
        subprocess.run([WINE, r"C:\e2e\e2ehelper.exe", "reg", r"C:\e2e\seed.txt"], env=env, stdout=o,
                       stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL, timeout=120)
        o.seek(0)
        res = json.loads(o.read().decode("utf-8"))["results"]
    if any(x["error"] for x in res):
        raise RigError("template registry setup failed: %s" % res)
    os.remove(os.path.join(e2e, "seed.txt"))
    # Let the server exit by itself so that it writes the registry files.
    subprocess.run([WINESERVER, "-w"], env=env, timeout=120)
    open(os.path.join(path, ".e2e-ready"), "w").close()


def _replace_ci(folder, name, src):
    """Put src at folder/name, replacing a file whose name differs only in case."""
    os.makedirs(folder, exist_ok=True)
    target = os.path.join(folder, name)
    for f in os.listdir(folder):
        if f.lower() == name.lower():
            target = os.path.join(folder, f)
    if os.path.exists(target):
        os.remove(target)
    shutil.copy2(src, target)


def _copy_prefix(src, dst, mode):
    """Copy a prefix. mode "link": big files under windows/ are hard links (they are never
    written to; a prefix is ~700 MB, mostly DLLs), everything else is copied. mode "full": cp -a."""
    if mode == "full":
        subprocess.run(["cp", "-a", src, dst], check=True)
        return
    win = os.path.join(src, "drive_c", "windows") + os.sep
    for root, dirs, files in os.walk(src):
        rel = os.path.relpath(root, src)
        troot = os.path.join(dst, rel) if rel != "." else dst
        os.makedirs(troot, exist_ok=True)
        for d in list(dirs):
            s = os.path.join(root, d)
            if os.path.islink(s):
                os.symlink(os.readlink(s), os.path.join(troot, d))
                dirs.remove(d)
        for f in files:
            s, t = os.path.join(root, f), os.path.join(troot, f)
            if os.path.islink(s):
                os.symlink(os.readlink(s), t)
            elif s.startswith(win) and os.path.getsize(s) >= 16384:
                os.link(s, t)
            else:
                shutil.copy2(s, t)


def _prefix_processes(root):
    """ps lines of the processes whose WINEPREFIX is root, each thread with the kernel function it
    waits in: where a hang sits."""
    ps = subprocess.run(["ps", "-eo", "pid,ppid,stat,etimes,args"], capture_output=True, text=True).stdout
    lines = ps.splitlines()[:1]
    for line in ps.splitlines()[1:]:
        pid = line.split()[0]
        try:
            with open("/proc/%s/environ" % pid, "rb") as f:
                if ("WINEPREFIX=" + root).encode() not in f.read().split(b"\0"):
                    continue
            threads = []
            for tid in sorted(os.listdir("/proc/%s/task" % pid), key=int):
                with open("/proc/%s/task/%s/wchan" % (pid, tid)) as f:
                    threads.append("%s:%s" % (tid, f.read().strip() or "-"))
        except OSError:
            continue  # ended meanwhile, or not ours to read
        lines += [line, "      threads " + " ".join(threads)]
    return "\n".join(lines)


class _StartAgain(Exception):
    """Wine failed to start the program at all (see WINE_START_FAILURE)."""


class Prefix(Registry, Input, Screen):
    """A disposable Wine prefix. Use as a context manager."""

    def __init__(self, dpi=None, copy="link", keep=None, desktop=DESKTOP):
        self.dpi, self.copy_mode, self.desktop = dpi, copy, desktop
        self.keep = os.environ.get("KORVANE_E2E_KEEP") == "1" if keep is None else keep
        self.apps = []
        self.timings = {}

    # -- life cycle
    def __enter__(self):
        ensure_display()
        tpl = template()
        _counter[0] += 1
        runs = os.path.join(BUILD, "run")
        os.makedirs(runs, exist_ok=True)
        self.root = tempfile.mkdtemp(prefix="p%d-%d-" % (os.getpid(), _counter[0]), dir=runs)
        os.rmdir(self.root)
        t0 = time.time()
        mode = self.copy_mode
        if mode == "link" and os.stat(runs).st_dev != os.stat(tpl).st_dev:
            mode = "full"
        _copy_prefix(tpl, self.root, mode)
        os.remove(os.path.join(self.root, ".e2e-ready"))
        self.timings["copy"] = time.time() - t0
        self.path = os.path.join(self.root, "drive_c")
        self.env = _wine_env(self.root)
        if self.dpi:
            self._patch_reg("user.reg", r"Control Panel\\Desktop", "LogPixels", "dword:%08x" % self.dpi)
            self._patch_reg("user.reg", r"Software\\Wine\\Fonts", "LogPixels", "dword:%08x" % self.dpi)
            self._patch_reg("system.reg", r"System\\CurrentControlSet\\Hardware Profiles\\Current\\Software\\Fonts",
                            "LogPixels", "dword:%08x" % self.dpi)
        if self.desktop != DESKTOP:
            if self.desktop:
                self._patch_reg("user.reg", r"Software\\Wine\\Explorer\\Desktops", "Default", '"%s"' % self.desktop)
            else:
                self._patch_reg("user.reg", r"Software\\Wine\\Explorer", "Desktop", None)
        return self

    def __exit__(self, etype, e, tb):
        self.close(keep=self.keep or (etype is not None and os.environ.get("KORVANE_E2E_KEEP") == "failed"))
        return False

    def close(self, keep=False):
        subprocess.run([WINESERVER, "-k"], env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            subprocess.run([WINESERVER, "-w"], env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                           timeout=15)
        except subprocess.TimeoutExpired:
            pass
        for a in self.apps:
            a._reap()
        if keep:
            print("[rig] prefix kept: " + self.root, flush=True)
        else:
            shutil.rmtree(self.root, ignore_errors=True)

    def _patch_reg(self, fname, section, name, value):
        """Edit a registry file before the server has loaded it. value None removes it."""
        p = os.path.join(self.root, fname)
        with open(p, encoding="utf-8", errors="surrogateescape") as f:
            lines = f.read().split("\n")
        head = "[" + section + "]"
        start = next((i for i, l in enumerate(lines) if l.startswith(head + " ") or l == head), None)
        entry = '"%s"=%s' % (name, value)
        if start is None:
            if value is not None:
                lines += ["", head + " 0", entry]
        else:
            end = start + 1
            while end < len(lines) and lines[end].strip():
                end += 1
            hit = next((i for i in range(start + 1, end) if lines[i].startswith('"%s"=' % name)), None)
            if hit is not None:
                if value is None:
                    del lines[hit]
                else:
                    lines[hit] = entry
            elif value is not None:
                lines.insert(end, entry)
        with open(p, "w", encoding="utf-8", errors="surrogateescape") as f:
            f.write("\n".join(lines))

    # -- paths and files
    def win_path(self, linux_path):
        p = os.path.abspath(linux_path)
        if p == self.path or p.startswith(self.path + os.sep):
            return "C:\\" + os.path.relpath(p, self.path).replace("/", "\\").lstrip(".")
        return "Z:" + p.replace("/", "\\")

    def unix_path(self, win_path):
        """Linux path of C:\\... (case-insensitive match of existing parts) or Z:\\...;
        a path without a drive is taken as relative to drive_c."""
        w = win_path.replace("/", "\\")
        if len(w) >= 2 and w[1] == ":":
            drive, rest = w[0].lower(), w[2:]
            base = {"c": self.path, "z": "/"}.get(drive)
            if base is None:
                raise ValueError("no such drive: " + win_path)
        else:
            base, rest = self.path, w
        cur = base
        for part in [x for x in rest.split("\\") if x]:
            nxt = os.path.join(cur, part)
            if not os.path.exists(nxt) and os.path.isdir(cur):
                for f in os.listdir(cur):
                    if f.lower() == part.lower():
                        nxt = os.path.join(cur, f)
                        break
            cur = nxt
        return cur

    def write_file(self, path, data):
        p = self.unix_path(path)
        os.makedirs(os.path.dirname(p), exist_ok=True)
        with open(p, "wb") as f:
            f.write(data.encode("utf-8") if isinstance(data, str) else data)
        return p

    def read_file(self, path, binary=False):
        with open(self.unix_path(path), "rb") as f:
            d = f.read()
        return d if binary else d.decode("utf-8", errors="replace")

    def exists(self, path):
        return os.path.exists(self.unix_path(path))

    def remove(self, path):
        p = self.unix_path(path)
        if os.path.isdir(p) and not os.path.islink(p):
            shutil.rmtree(p)
        elif os.path.lexists(p):
            os.remove(p)

    def listdir(self, path):
        return sorted(os.listdir(self.unix_path(path)))

    def remove_wmic(self):
        """Take wmic away (both copies), as on systems where it is not installed."""
        self._remove_fake("wmic")

    def remove_powershell(self):
        """Take PowerShell away, as on systems without it."""
        self._remove_fake("powershell")

    def _remove_fake(self, tool):
        for folder in FAKE_FOLDERS[tool]:
            d = self.unix_path(r"C:\windows" + ("\\" + folder if folder else ""))
            for f in os.listdir(d):
                if f.lower() == tool + ".exe":
                    os.remove(os.path.join(d, f))

    # -- fakes
    def service_running(self, name, running=None):
        """The fake sc's running state of a service: set it (True/False) when given; returns it
        (None until seeded or changed by sc: then an automatic service counts as running)."""
        path = r"C:\e2e\sc-%s-state.txt" % name.lower()
        if running is not None:
            self.write_file(path, "running" if running else "stopped")
        if not self.exists(path):
            return None
        return self.read_file(path).startswith("running")

    def fsutil_answer(self, text_or_bytes, delay_ms=None, endless=False, grandchild=False):
        """What the fake fsutil prints for "behavior query DisableDeleteNotify" (None: nothing);
        endless: the answer again and again until the reader goes away; grandchild: after the
        answer it starts "fsutil linger", which inherits the output and sleeps 120 s."""
        if grandchild:
            self.write_file(r"C:\e2e\fsutil-grandchild.txt", "1")
        else:
            self.remove(r"C:\e2e\fsutil-grandchild.txt")
        if endless:
            self.write_file(r"C:\e2e\fsutil-endless.txt", "1")
        else:
            self.remove(r"C:\e2e\fsutil-endless.txt")
        self.remove(r"C:\e2e\fsutil-from-registry.txt")  # an answer given wins over an earlier set
        if text_or_bytes is None:
            self.remove(r"C:\e2e\fsutil-answer.txt")
        else:
            self.write_file(r"C:\e2e\fsutil-answer.txt", text_or_bytes)
        if delay_ms is None:
            self.remove(r"C:\e2e\fsutil-delay-ms.txt")
        else:
            self.write_file(r"C:\e2e\fsutil-delay-ms.txt", str(int(delay_ms)))

    def commands(self):
        p = os.path.join(self.path, "e2e", "commands.log")
        log = CommandLog()
        if os.path.exists(p):
            with open(p, encoding="utf-8", errors="replace") as f:
                for line in f:
                    if line.strip():
                        d = json.loads(line)
                        log.append(Command(d["tool"], d["cmdline"], d["cwd"], d["pid"], d["time"], d.get("env")))
        return log

    def wait_command(self, text, timeout=10):
        """Waits until a recorded command line contains text; returns that entry."""
        def hit():
            return next((c for c in self.commands() if text in c.cmdline), None)
        return _wait(hit, timeout, 0.1, "a command containing %r (have %s)" % (text, self.commands().lines))

    def clear_commands(self):
        self.remove(r"C:\e2e\commands.log")

    # -- helper
    def helper(self, *args, timeout=30, env=None):
        out, err, code = self._helper_once(args, timeout, env)
        if not out and WINE_START_FAILURE in err:
            # Wine's loader failed before the helper ran a line: nothing happened, so this is a new
            # start, not a second try of a check. Say so in the log.
            print("[rig] Wine failed to start the helper (%s); starting it once more" % WINE_START_FAILURE,
                  file=sys.stderr)
            out, err, code = self._helper_once(args, timeout, env)
        try:
            return json.loads(out.splitlines()[-1] if out else "")
        except ValueError:
            raise RigError("helper %s exited with %s and gave: %r; Wine said: %s" % (args, code, out, err))

    def _helper_once(self, args, timeout, extra_env=None):
        # Output goes to a file, not a pipe: Wine's service processes started by the first call
        # inherit the handles and would keep a pipe open.
        env = dict(self.env, WINEDEBUG="-all,err+all", **(extra_env or {}))
        with tempfile.TemporaryFile() as o, tempfile.TemporaryFile() as e:
            proc = subprocess.Popen([WINE, r"C:\e2e\e2ehelper.exe"] + list(args), env=env, stdout=o, stderr=e,
                                    stdin=subprocess.DEVNULL, start_new_session=True)
            try:
                proc.wait(timeout * TIMEOUT_SCALE)
            except subprocess.TimeoutExpired:
                # Evidence of what hangs, before the process is ended: this prefix's processes only.
                wine = _prefix_processes(self.root)
                os.killpg(proc.pid, signal.SIGKILL)
                proc.wait()
                e.seek(0)
                raise RigError("helper %s did not end within %d s; Wine said: %s\nprocesses:\n%s" % (
                    args, timeout * TIMEOUT_SCALE, e.read().decode("utf-8", errors="replace").strip(), wine))
            o.seek(0)
            out = o.read().decode("utf-8", errors="replace").strip()
            e.seek(0)
            err = e.read().decode("utf-8", errors="replace").strip()
        return out, err, proc.returncode

    def inspect(self, title=None, pid=None, exe=None, all=False):
        args = ["inspect"]
        if title is not None:
            args += ["--title", title]
        if pid is not None:
            args += ["--pid", str(pid)]
        if exe is not None:
            args += ["--exe", exe]
        if all:
            args += ["--all"]
        return self.helper(*args)

    def processes(self):
        """Windows processes of the prefix: list of dicts pid, ppid, exe."""
        return self.helper("ps")["processes"]

    def running(self, exe):
        return [p for p in self.processes() if p["exe"].lower() == exe.lower()]

    def install_program(self, exe=None):
        """Copies the program (default: the 64-bit Korvane) into C:\\Korvane; its Linux path."""
        unix = os.path.abspath(exe or PROGRAM)
        if not os.path.exists(unix):
            raise unittest.SkipTest("program not built: " + unix)
        dest = os.path.join(self.path, "Korvane", os.path.basename(unix))
        if not os.path.exists(dest):
            os.makedirs(os.path.dirname(dest), exist_ok=True)
            shutil.copy2(unix, dest)
        return dest

    def run(self, *args, exe=None, cwd=None, timeout=150, unseen=False, env=None):
        """Runs the program in C:\\Korvane with args to its end, with the stand-ins in place; returns
        {"exit": the whole exit code, "windows": captions of every window it showed}. unseen: in a
        window station nobody sees, as a deployment tool's SYSTEM process; a window shown there
        ends the program (exit 0xDEAD). env: added to Wine's environment (TZ="Europe/Moscow" is
        Windows' time zone there)."""
        dest = self.install_program(exe)
        self.park_pointer()
        return self.helper("run-unseen" if unseen else "run", cwd or r"C:\Korvane", self.win_path(dest), *args, timeout=timeout,
                           env=dict({"WINEDLLOVERRIDES": FAKE_OVERRIDES + ";mscoree,mshtml="}, **(env or {})))

    # -- programs
    def start(self, exe=None, cwd=None, wait_window=True, args=(), title="Korvane", timeout=20, env=None,
              raw=None, _again=False):
        """Starts a program (default: the 64-bit Korvane, copied to C:\\Korvane) and, unless
        wait_window is False, waits until it shows a visible top-level window (with the given
        title; None: any). exe may be a Linux path (copied into C:\\Korvane when outside the
        prefix) or a Windows path. cwd: Windows or Linux path, default the program's folder.
        raw: the whole command line, given to CreateProcess without an application name (the
        program's path in it as the caller writes it, quoted or not); args are then not used."""
        if exe is None:
            exe = PROGRAM
            if not os.path.exists(exe):
                raise unittest.SkipTest("program not built: " + exe)
        if len(exe) > 1 and exe[1] == ":":
            unix = self.unix_path(exe)
        else:
            unix = os.path.abspath(exe)
            if not unix.startswith(self.path + os.sep):
                dest = os.path.join(self.path, "Korvane", os.path.basename(unix))
                if not os.path.exists(dest):
                    os.makedirs(os.path.dirname(dest), exist_ok=True)
                    shutil.copy2(unix, dest)
                unix = dest
        if cwd is None:
            ucwd = os.path.dirname(unix)
        elif len(cwd) > 1 and cwd[1] == ":":
            ucwd = self.unix_path(cwd)
        else:
            ucwd = cwd
        name = os.path.basename(unix)
        before = {p["pid"] for p in self.running(name)} if any(a.exe_name.lower() == name.lower()
                                                                 for a in self.apps) else set()
        e = dict(self.env)
        e["WINEDLLOVERRIDES"] = FAKE_OVERRIDES + ";mscoree,mshtml="
        e["WINEDEBUG"] = "-all,err+all"  # Wine's own errors go to the start's log
        if env:
            e.update(env)
        # A window that appears under the pointer starts in a hover state: nothing may depend on
        # where an earlier step left it.
        self.park_pointer()
        log = os.path.join(self.root, "app-%d.log" % (len(self.apps) + 1))
        logf = open(log, "wb")
        t0 = time.time()
        command = [WINE, self.win_path(unix)] + list(args)
        if raw is not None:
            command = [WINE, r"C:\e2e\e2ehelper.exe", "launch", raw]
        proc = subprocess.Popen(command, cwd=ucwd, env=e, stdout=logf, stderr=subprocess.STDOUT,
                                start_new_session=True)
        logf.close()
        app = App(self, proc, name, before, log)
        self.apps.append(app)
        if wait_window:
            def shown():
                for w in app.windows():
                    if w.visible and (title is None or w.caption == title):
                        return w
                if not app.alive():
                    if not _again and app.wine_start_failed():
                        # Wine's loader gave up before the program ran a line: a new start, not a
                        # second try of a check. Say so in the log.
                        print("[rig] Wine failed to start %s (%s); starting it once more" % (name, WINE_START_FAILURE),
                              file=sys.stderr)
                        self.apps.remove(app)
                        raise _StartAgain()
                    raise AssertionError("%s exited with %s before showing a window%s" % (
                        name, proc.returncode, app.log_report()))
                return None
            try:
                app.wait_for(shown, timeout, what="the window of " + name)
            except _StartAgain:
                app.log_report()  # keeps Wine's output of the failed start
                return self.start(exe, cwd, wait_window, args, title, timeout, env, raw, _again=True)
            except AssertionError as err:
                if "before showing" in str(err):
                    raise
                raise AssertionError(str(err) + app.log_report()) from None
            self.timings["start_to_window"] = time.time() - t0
        return app

    def start_standin(self, **kw):
        return self.start(standin_exe_in(self), **kw)


def standin_exe_in(prefix):
    dest = os.path.join(prefix.path, "Korvane", "standin.exe")
    if not os.path.exists(dest):
        os.makedirs(os.path.dirname(dest), exist_ok=True)
        shutil.copy2(standin_exe(), dest)
    return dest


class App:
    """A started program: `proc` is the Popen of wine64, `pid` its Windows process id."""

    def __init__(self, prefix, proc, exe_name, exclude, log=None):
        self.prefix, self.proc, self.exe_name, self._exclude, self._pid = prefix, proc, exe_name, exclude, None
        self.log = log

    def wine_start_failed(self):
        if not self.log or not os.path.exists(self.log):
            return False
        with open(self.log, "rb") as f:
            return WINE_START_FAILURE in f.read().decode("utf-8", errors="replace")

    def log_report(self):
        """Wine's output of this start, kept in build/e2e/failed-starts, for a failure message."""
        if not self.log or not os.path.exists(self.log):
            return ""
        with open(self.log, "rb") as f:
            text = f.read().decode("utf-8", errors="replace")
        keep = os.path.join(BUILD, "failed-starts")
        os.makedirs(keep, exist_ok=True)
        dest = os.path.join(keep, "%s-%s" % (os.path.basename(self.prefix.root), os.path.basename(self.log)))
        shutil.copy2(self.log, dest)
        tail = "\n".join(text.splitlines()[-40:])
        return "\n--- Wine's output of the start (%s) ---\n%s" % (dest, tail or "(empty)")

    @property
    def pid(self):
        if self._pid is None:
            mine = [p["pid"] for p in self.prefix.running(self.exe_name) if p["pid"] not in self._exclude]
            if mine:
                self._pid = min(mine)
        return self._pid

    def alive(self):
        return self.proc.poll() is None

    def windows(self):
        """Fresh snapshots of all top-level windows (visible or not) of this process."""
        pid = self.pid
        if pid is None:
            return []
        d = self.prefix.inspect(pid=pid)
        return [Window(w, self, d["foreground"]) for w in d["windows"]]

    def window(self, title="Korvane", timeout=10, visible=None):
        """Fresh snapshot of the top-level window with that caption, waiting for it to appear."""
        def get():
            for w in self.windows():
                if w.caption == title and (visible is None or w.visible == visible):
                    return w
            return None
        return self.wait_for(get, timeout, what="window %r" % title)

    def window_by_hwnd(self, hwnd):
        for w in self.windows():
            if w.hwnd == hwnd:
                return w
        return None

    def wait_for(self, predicate, timeout=10, interval=0.1, what="condition"):
        """Polls predicate() until it returns something true, which is returned."""
        return _wait(predicate, timeout, interval, what)

    def wait_exit(self, timeout=10):
        timeout *= TIMEOUT_SCALE
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError("%s still running after %.1f s" % (self.exe_name, timeout))

    def kill(self):
        if self.alive():
            os.killpg(self.proc.pid, signal.SIGKILL)
        self._reap()

    def _reap(self):
        try:
            self.proc.wait(5)
        except subprocess.TimeoutExpired:
            try:
                os.killpg(self.proc.pid, signal.SIGKILL)
            except OSError:
                pass
            self.proc.wait(5)
