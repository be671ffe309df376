#!/usr/bin/env python3
"""Checks that scripts/setup.sh installs every tool the project's scripts call.

Reads the shell scripts (and the Python of their here-documents), the Python of the tests and the
CMake files, finds the programs they start, the absolute paths they name and the Python modules they
import, and fails for each one whose Debian package is neither in setup.sh's list (or what that list
pulls in) nor part of a minimal Debian (priority "required"). A tool that is not on this machine is
named by its package from the table below; a shell command that is neither installed nor in the
table fails too, so the table cannot fall behind.

Runs in about a second: the package data comes from dpkg's own files, not from dpkg -S.
"""
import ast
import glob
import os
import re
import shutil
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SYSTEM_PATH = "/usr/sbin:/usr/bin:/sbin:/bin"

# What a fresh machine lacks is named by this table: the program (or path, or Python module) and
# the Debian package that has it.
PACKAGES = {
    "apt-get": "apt", "dpkg-query": "dpkg",
    "make": "make", "cmake": "cmake", "ctest": "cmake", "c++": "g++", "g++": "g++", "gcc": "gcc",
    "clang": "clang", "clang++": "clang", "clang-format": "clang-format",
    "x86_64-w64-mingw32-g++": "g++-mingw-w64-x86-64", "i686-w64-mingw32-g++": "g++-mingw-w64-i686",
    "x86_64-w64-mingw32-gcc": "gcc-mingw-w64-x86-64", "i686-w64-mingw32-gcc": "gcc-mingw-w64-i686",
    "x86_64-w64-mingw32-windres": "binutils-mingw-w64-x86-64", "i686-w64-mingw32-windres": "binutils-mingw-w64-i686",
    "x86_64-w64-mingw32-objdump": "binutils-mingw-w64-x86-64", "i686-w64-mingw32-objdump": "binutils-mingw-w64-i686",
    "x86_64-w64-mingw32-nm": "binutils-mingw-w64-x86-64", "x86_64-w64-mingw32-c++filt": "binutils-mingw-w64-x86-64",
    "chmcmd": "fp-utils", "zip": "zip", "unzip": "unzip", "git": "git", "python3": "python3",
    "ps": "procps", "pgrep": "procps", "pkill": "procps",
    "/usr/lib/wine/wine64": "wine64", "/usr/lib/wine/wineserver": "wine64", "wine64": "wine64",
    "Xvfb": "xvfb", "xdotool": "xdotool", "import": "imagemagick", "convert": "imagemagick",
    "compare": "imagemagick", "identify": "imagemagick",
    "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf": "fonts-liberation",
    "fc-match": "fontconfig", "fc-list": "fontconfig", "chromium": "chromium",
    "wixl": "wixl", "msibuild": "msitools", "msiinfo": "msitools", "msiextract": "msitools",
    "debootstrap": "debootstrap", "valgrind": "valgrind", "hyperfine": "hyperfine",
    # Python modules beside the standard library
    "python:yaml": "python3-yaml", "python:jsonschema": "python3-jsonschema",
}

# Shell words that start no program: keywords and what bash itself does.
KEYWORDS = {"if", "then", "else", "elif", "fi", "do", "done", "while", "until", "for", "select", "case", "esac", "in",
            "function", "{", "}", "!", "[[", "]]", "time", "coproc"}
# The project's own shell functions that run their arguments as a command, after this many words.
RUNS_ARGUMENTS = {"declare_suite": 1, "run_suite": 1}
PREFIXES = {"exec", "command", "builtin", "nice", "nohup", "env", "xargs", "timeout", "sudo", "time", "!"}


def bash_builtins():
    out = subprocess.run(["bash", "-c", "compgen -b; compgen -k"], capture_output=True, text=True).stdout
    return set(out.split())


# ---- shell


class Shell:
    """Finds the words that stand where bash starts a program: the first word of each simple command
    (after assignments, redirections and prefixes such as exec or command -v), also inside $(...),
    `...`, <(...), eval, trap and bash -c strings."""

    def __init__(self, where):
        self.where, self.commands, self.functions, self.python = where, [], set(), []
        self.paths = []  # system paths the script names
        self.pattern_next = False  # after "case WORD in" and ";;": patterns come first

    def scan(self, text):
        text = self.heredocs(text)
        text = re.sub(r"\\\n", " ", text)
        self.functions |= set(re.findall(r"(?m)^\s*(?:function\s+)?([A-Za-z_][\w-]*)\s*\(\)\s*\{", text))
        self.words(text, 1)

    def heredocs(self, text):
        """Removes here-document bodies; a body that python3 reads is Python and is kept apart."""
        lines, out, i = text.split("\n"), [], 0
        while i < len(lines):
            line = lines[i]
            out.append(line)
            m = re.search(r"<<(-?)\s*(['\"]?)(\w+)\2", line)
            i += 1
            if not m or line.lstrip().startswith("#"):
                continue
            body = []
            while i < len(lines) and (lines[i].strip() if m.group(1) else lines[i]) != m.group(3):
                body.append(lines[i])
                out.append("")
                i += 1
            out.append("")
            i += 1
            if re.search(r"\bpython3?\b", line[:m.start()]):
                self.python.append("\n".join(body))
        return "\n".join(out)

    def words(self, text, line):
        """Splits text into simple commands and records each one's program."""
        i, n = 0, len(text)
        command, word, literal, depth = [], "", True, 0
        pending_target = False
        case_pattern = False

        def end_word():
            nonlocal word, literal, pending_target
            if word or not literal:
                if pending_target:
                    pending_target = False
                else:
                    command.append((word, literal, line))
            word, literal = "", True

        def end_command(sep):
            nonlocal command
            end_word()
            if [w for w, _, _ in command[:1]] == ["case"] and [w for w, _, _ in command[2:3]] == ["in"]:
                self.pattern_next = True
            elif sep == ";;":
                self.pattern_next = True
            self.record(command)
            command = []

        while i < n:
            c = text[i]
            if self.pattern_next and not word and literal and not command and c not in " \t\n;":
                # a case branch's patterns, up to their ")"
                self.pattern_next = False
                if re.match(r"esac\b", text[i:]):
                    i += 4
                    continue
                quote = None
                while quote or text[i] != ")":
                    if quote and text[i] == quote:
                        quote = None
                    elif not quote and text[i] in "'\"":
                        quote = text[i]
                    i += 1
                i += 1
                continue
            if c == "\n":
                end_command("\n")
                line += 1
                i += 1
            elif c in " \t":
                end_word()
                i += 1
            elif c == "#" and not word and literal:
                while i < n and text[i] != "\n":
                    i += 1
            elif c == "'":
                j = text.index("'", i + 1)
                word += text[i + 1:j]
                line += text.count("\n", i, j)
                i = j + 1
            elif c == '"':
                j, part = i + 1, ""
                while text[j] != '"':
                    if text[j] == "\\":
                        part += text[j + 1]
                        j += 2
                    elif text.startswith("$(", j) or text[j] == "`":
                        k = self.substitution(text, j, line)
                        literal, j = False, k
                    elif text[j] == "$":
                        literal = False
                        j += 1
                    else:
                        part += text[j]
                        j += 1
                line += text.count("\n", i, j)
                word += part
                i = j + 1
            elif text.startswith("$((", i) or (text.startswith("((", i) and not word):
                i = self.arithmetic(text, i + (1 if c == "$" else 0))
                literal = c != "$"
            elif text.startswith("$(", i) or c == "`" or text.startswith("<(", i) or text.startswith(">(", i):
                i = self.substitution(text, i, line)
                literal = False
            elif c == "$":
                literal = False
                if text.startswith("${", i):
                    i = text.index("}", i) + 1
                else:
                    i += 1
                    while i < n and (text[i].isalnum() or text[i] in "_@#?*!-$"):
                        i += 1
                        if text[i - 1] in "@#?*!-$":
                            break
            elif c == "\\":
                word += text[i + 1] if i + 1 < n else ""
                i += 2
            elif c == "(" and re.fullmatch(r"[A-Za-z_]\w*\+?=", word):
                # an array: its elements are data
                j, d = i, 0
                while True:
                    if text[j] == "(":
                        d += 1
                    elif text[j] == ")":
                        d -= 1
                        if d == 0:
                            break
                    elif text[j] == "#" and text[j - 1] in " \t\n":
                        j = text.index("\n", j) - 1
                    j += 1
                line += text.count("\n", i, j)
                word, literal = "", False
                i = j + 1
            elif text.startswith(";;", i) or text.startswith("&&", i) or text.startswith("||", i):
                end_command(text[i:i + 2])
                i += 2
            elif c in ";|&":
                end_command(c)
                i += 1
            elif c == "(":
                end_command(c)
                depth += 1
                i += 1
            elif c == ")":
                depth -= 1
                end_command(c)
                if depth < 0:
                    depth = 0
                i += 1
            elif c in "<>":
                if word.isdigit():
                    word = ""  # a file descriptor: 2>&1
                end_word()
                while i < n and text[i] in "<>&0123456789-":
                    i += 1
                pending_target = not text[i - 1] == "&" or text[i - 2:i] == "&>"
                if text[i - 1].isdigit() and text[i - 2] == "&":
                    pending_target = False
            else:
                word += c
                i += 1
        end_command("\n")

    @staticmethod
    def arithmetic(text, i):
        """Skips ((...)) starting at i: numbers and names, no program."""
        j, d = i, 0
        while True:
            if text[j] == "(":
                d += 1
            elif text[j] == ")":
                d -= 1
                if d == 0:
                    return j + 1
            j += 1

    def substitution(self, text, i, line):
        """Scans $(...), `...` or <(...) starting at i; returns the index after it."""
        if text[i] == "`":
            j = text.index("`", i + 1)
            self.words(text[i + 1:j], line)
            return j + 1
        j, d, quote = i + 2, 1, None
        while d:
            ch = text[j]
            if quote:
                if ch == quote:
                    quote = None
                elif ch == "\\" and quote == '"':
                    j += 1
            elif ch in "'\"":
                quote = ch
            elif ch == "(":
                d += 1
            elif ch == ")":
                d -= 1
            j += 1
        self.words(text[i + 2:j - 1], line)
        return j

    def record(self, command):
        # a system path anywhere, such as a variable's value: wine=/usr/lib/wine/wine64
        for w, lit, line in command:
            path = w.split("=", 1)[-1]
            if lit and re.fullmatch(r"/(usr|bin|sbin)/[\w./+-]+", path):
                self.paths.append((path, self.where, line))
        words = list(command)
        # assignments before the program
        while words and words[0][1] and re.fullmatch(r"[A-Za-z_]\w*\+?=.*", words[0][0]):
            words.pop(0)
        while words:
            w, lit, line = words[0]
            if not lit:
                return  # "$wine" ..., "$@": a program named by a variable, judged where it is set
            if w in ("for", "select", "case"):
                return  # a loop's list and a case's word are data
            if w in KEYWORDS and w not in PREFIXES:
                words.pop(0)
                continue
            if w in PREFIXES:
                words.pop(0)
                while words and words[0][1] and (words[0][0].startswith("-") or re.fullmatch(r"[A-Za-z_]\w*=.*", words[0][0])
                                                 or (w == "timeout" and re.fullmatch(r"[\d.]+[smh]?", words[0][0]))):
                    words.pop(0)
                continue
            if w in RUNS_ARGUMENTS:
                del words[:1 + RUNS_ARGUMENTS[w]]
                continue
            if w in ("trap", "eval") and len(words) > 1 and words[1][1]:
                self.words(words[1][0], line)
                return
            if w in ("bash", "sh") and len(words) > 2 and words[1][0] == "-c" and words[2][1]:
                self.words(words[2][0], line)
            self.commands.append((w, self.where, line))
            return


# ---- Python


def python_uses(source, where):
    """The programs a Python source starts (the first string of a list or tuple, a module-level name
    bound to a string, the argument of shutil.which), the absolute paths it names and the modules it
    imports."""
    tree = ast.parse(source)
    programs, modules = [], []
    # An import tried with a fallback for its absence is no need.
    optional = set()
    for node in ast.walk(tree):
        if isinstance(node, ast.Try) and any(
                isinstance(h.type, ast.Name) and h.type.id in ("ImportError", "ModuleNotFoundError") for h in node.handlers):
            optional |= {id(n) for b in node.body for n in ast.walk(b)}
    for node in ast.walk(tree):
        if id(node) in optional and isinstance(node, (ast.Import, ast.ImportFrom)):
            continue
        if isinstance(node, (ast.List, ast.Tuple)) and node.elts:
            first = node.elts[0]
            if isinstance(first, ast.Constant) and isinstance(first.value, str):
                programs.append((first.value, where, node.lineno))
        elif isinstance(node, ast.Constant) and isinstance(node.value, str) and re.fullmatch(r"/(usr|bin|sbin)/\S+", node.value):
            programs.append((node.value, where, node.lineno))
        elif isinstance(node, ast.Call) and getattr(node.func, "attr", None) == "which" and node.args:
            a = node.args[0]
            if isinstance(a, ast.Constant) and isinstance(a.value, str):
                programs.append((a.value, where, node.lineno))
        elif isinstance(node, ast.Import):
            modules += [(alias.name.split(".")[0], where, node.lineno) for alias in node.names]
        elif isinstance(node, ast.ImportFrom) and node.level == 0 and node.module:
            modules.append((node.module.split(".")[0], where, node.lineno))
    for node in tree.body:
        if (isinstance(node, ast.Assign) and isinstance(node.value, ast.Constant) and isinstance(node.value.value, str)):
            programs.append((node.value.value, where, node.lineno))
    return programs, modules


# ---- CMake


def cmake_uses(text, where):
    found = []
    for m in re.finditer(r"find_program\(\s*\w+\s+NAMES\s+([^)]*?)\s*(?:REQUIRED|PATHS|HINTS|DOC|\))", text):
        names = m.group(1).split()
        found.append((names[0], where, text.count("\n", 0, m.start()) + 1))
    for m in re.finditer(r"\bCOMMAND\s+([A-Za-z][\w.+-]*)", text):
        found.append((m.group(1), where, text.count("\n", 0, m.start()) + 1))
    for m in re.finditer(r"set\(CMAKE_(?:C|CXX|RC)_COMPILER\s+([\w.+-]+)\)", text):
        found.append((m.group(1), where, text.count("\n", 0, m.start()) + 1))
    return found


# ---- Debian's packages


def dpkg_database():
    """Installed packages with their fields, and which package owns each installed path."""
    packages, current = {}, {}
    with open("/var/lib/dpkg/status", encoding="utf-8", errors="replace") as f:
        field = None
        for line in f.read().split("\n") + [""]:
            if not line:
                if current.get("Status", "").endswith(" installed") and "Package" in current:
                    packages[current["Package"]] = current
                current, field = {}, None
            elif line[0] in " \t":
                if field:
                    current[field] += " " + line.strip()
            else:
                field, _, value = line.partition(":")
                current[field] = value.strip()
    owner = {}
    for listing in glob.glob("/var/lib/dpkg/info/*.list"):
        name = os.path.basename(listing)[:-5].split(":")[0]
        with open(listing, encoding="utf-8", errors="replace") as f:
            for path in f.read().split("\n"):
                if path:
                    owner.setdefault(usr_path(path), name)
    return packages, owner


def usr_path(path):
    for top in ("/bin/", "/sbin/", "/lib/", "/lib64/", "/lib32/"):
        if path.startswith(top):
            return "/usr" + path
    return path


def closure(roots, packages):
    """The roots, everything they depend on (as installed here), and a minimal Debian."""
    provides = {}
    for name, p in packages.items():
        for v in re.split(r"\s*,\s*", p.get("Provides", "")):
            if v:
                provides.setdefault(v.split()[0].split(":")[0], []).append(name)
    have = {n for n, p in packages.items() if p.get("Priority") == "required" or p.get("Essential") == "yes"}
    todo = [r for r in roots if r in packages]
    while todo:
        name = todo.pop()
        if name in have and name not in roots:
            continue
        have.add(name)
        deps = packages[name].get("Depends", "") + "," + packages[name].get("Pre-Depends", "")
        for clause in deps.split(","):
            for alt in clause.split("|"):
                alt = alt.strip().split(" ")[0].split(":")[0]
                for real in ([alt] if alt in packages else []) + provides.get(alt, []):
                    if real not in have:
                        todo.append(real)
        roots = [r for r in roots if r != name]
    return have


def setup_packages():
    out = subprocess.run(["bash", os.path.join(ROOT, "scripts", "setup.sh"), "--list"], capture_output=True,
                         text=True, check=True).stdout
    return out.split()


def main():
    shell_files = sorted(glob.glob(os.path.join(ROOT, "scripts", "*.sh"))) + [os.path.join(ROOT, ".ci", "run")]
    python_files = sorted(set(glob.glob(os.path.join(ROOT, "scripts", "*.py")) +
                              glob.glob(os.path.join(ROOT, "tests", "**", "*.py"), recursive=True)))
    cmake_files = ([os.path.join(ROOT, "CMakeLists.txt")] + glob.glob(os.path.join(ROOT, "cmake", "*.cmake")) +
                   glob.glob(os.path.join(ROOT, "src", "**", "*.cmake"), recursive=True) +
                   glob.glob(os.path.join(ROOT, "tests", "**", "*.cmake"), recursive=True))
    rel = lambda p: os.path.relpath(p, ROOT)
    builtins = bash_builtins()

    shell, programs, modules = [], [], []
    for path in shell_files:
        s = Shell(rel(path))
        s.scan(open(path, encoding="utf-8").read())
        shell += [(w, where, line) for w, where, line in s.commands
                  if w not in s.functions and w not in builtins]
        programs += s.paths
        for body in s.python:
            p, m = python_uses(body, rel(path))
            programs += p
            modules += m
    for path in python_files:
        p, m = python_uses(open(path, encoding="utf-8").read(), rel(path))
        programs += p
        modules += m
    for path in cmake_files:
        programs += cmake_uses(open(path, encoding="utf-8").read(), rel(path))

    packages, owner = dpkg_database()
    wanted = setup_packages()
    unknown_setup = [p for p in wanted if p not in packages]
    covered = closure(wanted, packages)
    local = {os.path.splitext(os.path.basename(f))[0] for f in python_files} | {"rig"}
    problems = {}

    def judge(name, where, line, strict):
        path = name if name.startswith("/") else shutil.which(name, path=SYSTEM_PATH)
        package = None
        if path and os.path.exists(path):
            package = owner.get(usr_path(path)) or owner.get(usr_path(os.path.realpath(path)))
        if package is None:
            package = PACKAGES.get(name)
        if package is None:
            if strict:
                problems.setdefault("%s (%s:%d): not on this machine and not in the table of %s" %
                                    (name, where, line, rel(__file__)), None)
            return
        if package not in covered:
            problems.setdefault(package, []).append("%s (%s:%d)" % (name, where, line))

    for name, where, line in shell:
        if "/" in name and not name.startswith("/"):
            continue  # the project's own scripts and programs
        judge(name, where, line, strict=True)
    for name, where, line in programs:
        if re.fullmatch(r"[A-Za-z][\w.+-]*", name) and (name in PACKAGES or shutil.which(name, path=SYSTEM_PATH)):
            judge(name, where, line, strict=False)
        elif name.startswith("/") and (os.path.exists(name) or name in PACKAGES):
            judge(name, where, line, strict=False)

    names = sorted({m for m, _, _ in modules} - set(sys.stdlib_module_names) - local)
    if names:
        probe = ("import importlib.util, sys\n"
                 "for n in sys.argv[1:]:\n"
                 "    s = importlib.util.find_spec(n)\n"
                 "    print(n, s.origin if s and s.origin else '-')\n")
        found = dict(l.split(" ", 1) for l in subprocess.run(["/usr/bin/python3", "-c", probe] + names,
                                                              capture_output=True, text=True).stdout.split("\n") if l)
        for name in names:
            origin = found.get(name, "-")
            package = owner.get(usr_path(origin)) if origin != "-" else None
            package = package or PACKAGES.get("python:" + name)
            uses = ["%s (%s:%d)" % (name, w, l) for m, w, l in modules if m == name]
            if package is None:
                problems.setdefault("Python module %s: not in Debian's Python here and not in the table" % name, None)
            elif package not in covered:
                problems.setdefault(package, []).extend(uses)

    for p in unknown_setup:
        print("tools: scripts/setup.sh lists %s, which is not installed: run scripts/setup.sh" % p)
    for package, uses in sorted(problems.items()):
        if uses is None:
            print("tools: " + package)
        else:
            print("tools: scripts/setup.sh does not install the Debian package %s, needed by %s" %
                  (package, ", ".join(sorted(set(uses))[:4]) + (" ..." if len(set(uses)) > 4 else "")))
    if problems or unknown_setup:
        return 1
    print("tools: every tool the scripts call comes from scripts/setup.sh (%d packages; %d commands, %d programs "
          "and paths, %d modules read)" % (len(wanted), len(shell), len(programs), len(names)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
