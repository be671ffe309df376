#!/usr/bin/env python3
"""Checks the help file: its sources in help/ and what scripts/build-help.sh makes of them.

- every file under [FILES] of Korvane.hhp exists, and every page in help/ is listed there;
- every listed file is reachable from the contents: named there, or linked from a page that is;
- no two entries of the contents open the same page (a heading needs a page of its own);
- every entry of the contents and of the index, and every href and src of the pages, names a
  file of the help, and a #fragment names an id or a name on that page;
- the version: the sources never write it out, they carry @VERSION@; the build turns every
  @VERSION@ into the version of CMakeLists.txt, in the pages and in the compiled file's title;
- the index names the restore script by the name the program gives it, no other .reg file, and
  every switch of the usage text (src/cli/log_texts.cpp);
- every page fits the viewer's default page width (600 pixels) without a horizontal scroll bar,
  and every code block fits its box there (the viewer wraps none of its lines), rendered by
  headless Chromium (Debian package chromium), all pages in one browser run;
- the examples of the help, README.md and release/README-RU.txt work with the clients that run them
  (check_examples.py: YAML against the published schemas and the built manifest, PowerShell with
  the console program); this needs the build's manifest, also with --no-build.

    python3 tests/help/check_help.py              the sources, then a build into a temporary folder
    python3 tests/help/check_help.py --no-build   the sources only (no chmcmd needed)
    python3 tests/help/check_help.py --screenshots DIR   also each page as rendered, DIR/PAGE.png
"""
import argparse
import base64
import json
import os
import re
import select
import shutil
import struct
import subprocess
import sys
import tempfile
import time
from collections import deque
from html.parser import HTMLParser
from pathlib import Path

from check_examples import check_examples

ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tests" / "schemas"))
import offline  # noqa: E402

offline.use_debian_python()
HELP = ROOT / "help"
# What the index is held against: the restore script's name as the program makes it, and the
# switches its usage text offers.
RESTORE_NAME_SOURCE = ROOT / "src" / "engine" / "restore_script.cpp"
USAGE_SOURCE = ROOT / "src" / "cli" / "log_texts.cpp"
COMPUTER_NAME = "ИМЯ-ПК"  # how the help writes the computer's name in a file name
PLACEHOLDER = "@VERSION@"
# The program's version is two numbers ("2.10"); after the word, one of that shape is taken for it.
# Other programs' versions ("версии 1.11.0", "Version 5.00" of the registry editor) do not match.
WRITTEN_VERSION = r"(?i)верси[яиюей]\s*\d+\.\d+(?!\.?\d)"


class Page(HTMLParser):
    """The anchors a page offers, the links it makes and the sitemap entries it holds."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.anchors = set()
        self.links = []  # (line, target)
        self.entries = []  # (line, {param name: value}) of <object type="text/sitemap">
        self._entry = None

    def handle_starttag(self, tag, attrs):
        a = {k.lower(): (v or "") for k, v in attrs}
        for key in ("id", "name"):
            if key in a and tag != "param":
                self.anchors.add(a[key])
        for key in ("href", "src"):
            if key in a:
                self.links.append((self.getpos()[0], a[key]))
        if tag == "object" and a.get("type", "").lower() == "text/sitemap":
            self._entry = (self.getpos()[0], {})
            self.entries.append(self._entry)
        elif tag == "param" and self._entry is not None:
            self._entry[1][a.get("name", "")] = a.get("value", "")

    def handle_endtag(self, tag):
        if tag == "object":
            self._entry = None


def parse(path):
    p = Page()
    p.feed(path.read_text(encoding="utf-8"))
    p.close()
    return p


def listed_files(hhp_text):
    section, files = None, []
    for line in hhp_text.splitlines():
        line = line.strip()
        if line.startswith("["):
            section = line
        elif section == "[FILES]" and line:
            files.append(line)
    return files


def check_sources(problems, version):
    hhp = (HELP / "Korvane.hhp").read_text(encoding="utf-8")
    files = listed_files(hhp)
    listed = set(files)
    for name in files:
        if not (HELP / name).is_file():
            problems.append(f"Korvane.hhp: {name} is listed but missing")
    for path in sorted(HELP.glob("*.htm")):
        if path.name not in listed:
            problems.append(f"{path.name}: not listed under [FILES] of Korvane.hhp")

    pages = {n: parse(HELP / n) for n in files if n.endswith(".htm") and (HELP / n).is_file()}

    def resolve(where, line, target):
        """The file a link names, or None after noting why it names none."""
        if re.match(r"^[a-zA-Z][a-zA-Z0-9+.-]*:", target):
            problems.append(f"{where}:{line}: {target} leads out of the help")
            return None
        file, _, fragment = target.partition("#")
        file = file or where
        if file not in listed or not (HELP / file).is_file():
            problems.append(f"{where}:{line}: {target} names no file of the help")
            return None
        if "#" in target:
            if file not in pages:
                problems.append(f"{where}:{line}: {target}: {file} has no anchors")
            elif fragment not in pages[file].anchors:
                problems.append(f"{where}:{line}: {target}: no id or name \"{fragment}\" on {file}")
        return file

    links = {}
    for name, page in pages.items():
        links[name] = {f for line, t in page.links if (f := resolve(name, line, t))}

    entry_counts = {}
    contents_files = []
    index_names = [params.get("Name", "") for _, params in parse(HELP / "Korvane.hhk").entries]
    check_index_against_program(problems, index_names)
    for sitemap in ("Korvane.hhc", "Korvane.hhk"):
        entries = parse(HELP / sitemap).entries
        entry_counts[sitemap] = len(entries)
        if not entries:
            problems.append(f"{sitemap}: no entries")
        for line, params in entries:
            label = params.get("Name", "")
            if not label:
                problems.append(f"{sitemap}:{line}: an entry without a name")
            if "Local" not in params:
                problems.append(f"{sitemap}:{line}: \"{label}\" opens no page")
                continue
            file = resolve(sitemap, line, params["Local"])
            if file and sitemap == "Korvane.hhc":
                contents_files.append((line, label, file))

    opened = {}
    for line, label, file in contents_files:
        if file in opened:
            problems.append(f"Korvane.hhc:{line}: \"{label}\" opens {file}, as \"{opened[file]}\" does already")
        else:
            opened[file] = label

    reached = set(opened)
    queue = deque(reached)
    while queue:
        for f in links.get(queue.popleft(), ()):
            if f not in reached:
                reached.add(f)
                queue.append(f)
    for name in files:
        if name not in reached:
            problems.append(f"{name}: not reachable from the contents")

    carriers = []
    written = re.compile(WRITTEN_VERSION + "|(?<![.\\d])" + re.escape(version) + "(?!\\.?\\d)")
    for path in sorted(HELP.iterdir()):
        if path.suffix not in (".htm", ".hhp", ".hhc", ".hhk"):
            continue
        text = path.read_text(encoding="utf-8")
        for m in written.finditer(text):
            line = text.count("\n", 0, m.start()) + 1
            problems.append(f"{path.name}:{line}: version written out (\"{m.group(0)}\"); write {PLACEHOLDER}")
        if PLACEHOLDER in text:
            carriers.append(path.name)
    if not any(c.endswith(".htm") for c in carriers):
        problems.append(f"no page shows the version ({PLACEHOLDER})")
    return files, pages, entry_counts, carriers


VIEWER_WIDTH = 600  # the help viewer's page at its default size: 900 wide, 240 of it the contents pane
# What a page reports: its scroll width against the width it has (the viewport less a vertical
# scroll bar), the first three innermost elements that reach past that width, and each code block
# whose lines are wider than its box: the page stays within the viewer there (the block scrolls),
# but the ends of its lines are hidden, and the viewer wraps no line of a block.
MEASURE = """document.fonts.ready.then(() => {
  const root = document.documentElement, room = root.clientWidth;
  const over = [...document.body.querySelectorAll('*')]
    .filter(e => e.getBoundingClientRect().right > room + 0.5 && ![...e.children].some(c => c.getBoundingClientRect().right > room + 0.5))
    .slice(0, 3).map(e => e.tagName.toLowerCase() + ': ' + e.textContent.replace(/\\s+/g, ' ').trim().slice(0, 60));
  const blocks = [...document.body.querySelectorAll('pre')].filter(e => e.scrollWidth > e.clientWidth)
    .map(e => ({scroll: e.scrollWidth, room: e.clientWidth,
                line: e.textContent.split('\\n').reduce((a, b) => b.length > a.length ? b : a, '').slice(0, 70)}));
  return JSON.stringify({scroll: root.scrollWidth, room: room, over: over, blocks: blocks});
})"""


def chromium_command():
    for name in ("chromium", "chromium-browser", "google-chrome"):
        if path := shutil.which(name):
            return path
    return None


class Browser:
    """Headless Chromium driven over the DevTools protocol on a pipe (fds 3 and 4 of the child)."""

    def __init__(self, exe, profile, timeout=120):
        to_child_r, self._w = os.pipe()
        self._r, from_child_w = os.pipe()
        self._deadline = time.monotonic() + timeout
        self._buf, self._next, self._events = b"", 0, []

        def fds():  # through copies: either end may already be fd 3 or 4, and dup2 onto itself keeps close-on-exec
            r, w = os.dup(to_child_r), os.dup(from_child_w)
            os.dup2(r, 3)
            os.dup2(w, 4)

        args = [exe, "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                "--disable-background-networking", "--disable-component-update", "--disable-sync",
                "--remote-debugging-pipe", f"--user-data-dir={profile}", "about:blank"]
        if os.geteuid() == 0:
            args.insert(1, "--no-sandbox")
        self.proc = subprocess.Popen(args, preexec_fn=fds, pass_fds=(3, 4), stdin=subprocess.DEVNULL,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(to_child_r)
        os.close(from_child_w)
        target = next(t for t in self.call("Target.getTargets")["targetInfos"] if t["type"] == "page")
        self.session = self.call("Target.attachToTarget", targetId=target["targetId"], flatten=True)["sessionId"]
        self.call("Page.enable", session=True)
        self.call("Emulation.setDeviceMetricsOverride", session=True, width=VIEWER_WIDTH, height=680,
                  deviceScaleFactor=1, mobile=False)

    def _message(self):
        while b"\0" not in self._buf:
            left = self._deadline - time.monotonic()
            if left <= 0 or not select.select([self._r], [], [], left)[0]:
                raise TimeoutError("headless Chromium did not answer in time")
            chunk = os.read(self._r, 1 << 16)
            if not chunk:
                raise EOFError("headless Chromium ended")
            self._buf += chunk
        raw, self._buf = self._buf.split(b"\0", 1)
        return json.loads(raw)

    def call(self, method, session=False, **params):
        self._next += 1
        msg = {"id": self._next, "method": method, "params": params}
        if session:
            msg["sessionId"] = self.session
        os.write(self._w, json.dumps(msg).encode() + b"\0")
        while True:
            m = self._message()
            if m.get("id") == self._next:
                if "error" in m:
                    raise RuntimeError(f"{method}: {m['error'].get('message')}")
                return m.get("result", {})
            self._events.append(m)

    def wait_event(self, method):
        while True:
            while self._events:
                if self._events.pop(0).get("method") == method:
                    return
            self._events.append(self._message())

    def open(self, url):
        self._events.clear()
        self.call("Page.navigate", session=True, url=url)
        self.wait_event("Page.loadEventFired")

    def evaluate(self, expression):
        r = self.call("Runtime.evaluate", session=True, expression=expression, awaitPromise=True, returnByValue=True)
        return r["result"].get("value")

    def screenshot(self, path):
        height = self.evaluate("document.documentElement.scrollHeight")
        shot = self.call("Page.captureScreenshot", session=True, format="png", captureBeyondViewport=True,
                         clip={"x": 0, "y": 0, "width": VIEWER_WIDTH, "height": height, "scale": 1})
        Path(path).write_bytes(base64.b64decode(shot["data"]))

    def close(self):
        try:
            self.call("Browser.close")
        except (OSError, EOFError, TimeoutError, RuntimeError):
            pass
        try:
            self.proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        os.close(self._w)
        os.close(self._r)


def check_widths(problems, names, screenshots=None):
    """Every page fits the viewer's width: rendered in one headless Chromium run."""
    exe = chromium_command()
    if not exe:
        problems.append("headless Chromium not found (apt-get install chromium): the pages' widths are unchecked")
        return
    with tempfile.TemporaryDirectory() as profile:
        browser = None
        try:
            browser = Browser(exe, profile)
            for name in names:
                browser.open((HELP / name).as_uri())
                m = json.loads(browser.evaluate(MEASURE))
                if m["scroll"] > m["room"]:
                    problems.append(f"{name}: {m['scroll']} pixels wide at the viewer's {VIEWER_WIDTH}, "
                                    f"{m['room']} of them for the page: " + "; ".join(m["over"]))
                for b in m["blocks"]:
                    problems.append(f"{name}: a code block {b['scroll']} pixels wide in its box of {b['room']}, "
                                    f"the longest line hidden at its end: {b['line']}")
                if screenshots:
                    browser.screenshot(Path(screenshots) / (Path(name).stem + ".png"))
        except (OSError, EOFError, TimeoutError, RuntimeError, StopIteration) as e:
            problems.append(f"headless Chromium: {e}")
        finally:
            if browser:
                browser.close()


def restore_script_name():
    """The restore script's name as RestoreFileName makes it, the computer's name as the help writes it."""
    m = re.search(r'return L"(Korvane[^"]*\()" \+ safe \+ L"(\)\.reg)";', RESTORE_NAME_SOURCE.read_text(encoding="utf-8"))
    return m.group(1) + COMPUTER_NAME + m.group(2) if m else None


def usage_switches():
    """The switches the usage text names, each at the start of one of its lines."""
    m = re.search(r"kUsage =(.*?);\n", USAGE_SOURCE.read_text(encoding="utf-8"), re.S)
    return re.findall(r'L"(/\S+)', m.group(1)) if m else []


def check_index_against_program(problems, names):
    """The index names the restore script the program writes, and every switch of its usage text."""
    script = restore_script_name()
    if script is None:
        problems.append(f"{RESTORE_NAME_SOURCE.name}: RestoreFileName's name not found")
    else:
        for name in names:
            if name.endswith(".reg") and name != script:
                problems.append(f"Korvane.hhk: \"{name}\" names a file the program does not write (it writes \"{script}\")")
        if script not in names:
            problems.append(f"Korvane.hhk: no entry \"{script}\"")
    switches = usage_switches()
    if not switches:
        problems.append(f"{USAGE_SOURCE.name}: no switches found in the usage text kUsage")
    first_words = {re.split(r"[\s,]", n, 1)[0] for n in names}
    for switch in switches:
        if switch not in first_words:
            problems.append(f"Korvane.hhk: the switch {switch} of the usage text has no entry")


def project_version():
    m = re.search(r"^project\(Korvane VERSION ([0-9.]+)", (ROOT / "CMakeLists.txt").read_text(), re.M)
    if not m:
        sys.exit("check_help: no project version in CMakeLists.txt")
    return m.group(1)


def chm_title(data):
    """The title record (code 3) of the compiled file's #SYSTEM, which is stored uncompressed."""

    def encint(pos):
        value = 0
        while True:
            b = data[pos]
            pos += 1
            value = (value << 7) | (b & 0x7F)
            if b < 0x80:
                return value, pos

    if data[:4] != b"ITSF":
        return None
    dir_off = struct.unpack_from("<Q", data, 0x48)[0]
    content0 = struct.unpack_from("<Q", data, 0x58)[0]
    itsp_len, chunk_size = struct.unpack_from("<II", data, dir_off + 8)[0], struct.unpack_from("<I", data, dir_off + 0x10)[0]
    for i in range(struct.unpack_from("<I", data, dir_off + 0x2C)[0]):
        base = dir_off + itsp_len + i * chunk_size
        if data[base:base + 4] != b"PMGL":
            continue
        end = base + chunk_size - struct.unpack_from("<I", data, base + 4)[0]
        pos = base + 0x14
        while pos < end:
            n, pos = encint(pos)
            name = data[pos:pos + n].decode("utf-8")
            pos += n
            section, pos = encint(pos)
            offset, pos = encint(pos)
            length, pos = encint(pos)
            if name != "/#SYSTEM" or section != 0:
                continue
            p, stop = content0 + offset + 4, content0 + offset + length
            while p + 4 <= stop:
                code, size = struct.unpack_from("<HH", data, p)
                if code == 3:
                    return data[p + 4:p + 4 + size].rstrip(b"\0").decode("cp1251")
                p += 4 + size
    return None


def check_build(problems, files, carriers, version):
    with tempfile.TemporaryDirectory() as tmp:
        stage, chm = Path(tmp) / "stage", Path(tmp) / "Korvane.chm"
        env = dict(os.environ, HELP_STAGE_DIR=str(stage))
        run = subprocess.run([str(ROOT / "scripts" / "build-help.sh"), str(chm)], env=env,
                             capture_output=True, text=True)
        if run.returncode != 0:
            problems.append("the help does not build:\n" + run.stdout + run.stderr)
            return
        for name in files + ["Korvane.hhp", "Korvane.hhc", "Korvane.hhk"]:
            if name.endswith(".css"):
                continue
            text = (stage / name).read_bytes().decode("cp1251")
            if PLACEHOLDER in text:
                problems.append(f"built {name}: {PLACEHOLDER} left in")
            if name in carriers:
                source = (HELP / name).read_bytes().decode("utf-8")
                want = source.replace(PLACEHOLDER, version).replace('charset=utf-8"', 'charset=windows-1251"')
                if text != want:
                    problems.append(f"built {name}: differs from its source with the version {version} put in")
        title = chm_title(chm.read_bytes())
        if title is None or version not in title.split():
            problems.append(f"Korvane.chm: title {title!r} does not carry the version {version}")
        return title


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--no-build", action="store_true", help="check the sources only")
    ap.add_argument("--screenshots", metavar="DIR", help="also write each page as rendered, DIR/PAGE.png")
    args = ap.parse_args()
    problems = []
    version = project_version()
    files, pages, entry_counts, carriers = check_sources(problems, version)
    check_widths(problems, [n for n in files if n in pages], args.screenshots)
    documents = check_examples(problems)
    title = None
    if not args.no_build and not problems:
        title = check_build(problems, files, carriers, version)
    for p in problems:
        print("help check:", p)
    if problems:
        print(f"help check: {len(problems)} problem(s)")
        return 1
    built = f", built: \"{title}\"" if title else ""
    print(f"help check: {len(pages)} pages, {entry_counts['Korvane.hhc']} contents and "
          f"{entry_counts['Korvane.hhk']} index entries, the examples of {documents} documents, "
          f"version {version}{built}: ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
