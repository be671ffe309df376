"""The silent mode's step log under Wine, through a probe linked with the program's own code:
appends UTF-8 lines, creates missing folders, refuses a folder and a hard link. Wine 8 makes no
symbolic link (CreateSymbolicLinkW succeeds and makes nothing) and no junction (FSCTL_SET_REPARSE_POINT
is not supported), so the refusals of reparse points cannot be shown here."""
import os
import re
import subprocess
import tempfile
import unittest

import rig
from rig import Prefix

PROBE_SOURCES = [os.path.join(rig.HERE, "silent_log_probe", "probe.cpp"),
                 os.path.join(rig.REPO, "src", "win", "silent_log.cpp"),
                 os.path.join(rig.REPO, "src", "win", "file_walk.cpp"),
                 os.path.join(rig.REPO, "src", "win", "error_text.cpp"),
                 os.path.join(rig.REPO, "src", "win", "system_library.cpp")]
LIBS = [os.path.join(os.path.dirname(rig.PROGRAM), "libkorvane_%s.a" % lib) for lib in ("cli", "safety", "engine")]
LINE = re.compile(r"^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d (.*)\r$")


def probe_exe():
    """Built like the program (its libraries but the window model, its Windows layer), cached by content."""
    inputs = []
    for path in PROBE_SOURCES + LIBS:
        with open(path, "rb") as f:
            inputs.append(f.read())
    out = os.path.join(rig.BUILD, "bin", "silent-log-probe-%s.exe" % rig._sha(*inputs))
    if not os.path.exists(out):
        with rig._Lock("build-silent-log-probe"):
            if not os.path.exists(out):
                os.makedirs(os.path.dirname(out), exist_ok=True)
                cmd = [rig.CXX, "-std=c++17", "-O2", "-s", "-static", "-municode", "-DUNICODE", "-D_UNICODE",
                       "-D_WIN32_WINNT=0x0601", "-I", os.path.join(rig.REPO, "src"), "-o", out + ".tmp"]
                cmd += PROBE_SOURCES + LIBS + ["-lcomctl32", "-ladvapi32", "-lgdi32", "-luser32"]
                r = subprocess.run(cmd, capture_output=True, text=True)
                if r.returncode:
                    raise rig.RigError("building the probe failed:\n" + r.stderr)
                os.replace(out + ".tmp", out)
    return out


@unittest.skipUnless(all(map(os.path.exists, LIBS)), "the 64-bit program is not built")
class SilentLog(unittest.TestCase):
    def probe(self, p, *args):
        with tempfile.TemporaryFile() as o:
            subprocess.run([rig.WINE, self.exe] + list(args), env=p.env, stdout=o, stderr=subprocess.DEVNULL,
                           stdin=subprocess.DEVNULL, timeout=60 * rig.TIMEOUT_SCALE, check=True)
            o.seek(0)
            return o.read().decode("utf-8").strip()

    def setUp(self):
        self.exe = probe_exe()

    def test_appends_lines_and_creates_missing_folders(self):
        with Prefix() as p:
            p.write_file(r"C:\logs\old.txt", "earlier line\r\n")
            self.assertEqual(self.probe(p, "log", r"C:\logs\old.txt"), "ok")
            self.assertEqual(self.probe(p, "log", r"C:\logs\old.txt"), "ok")
            lines = p.read_file(r"C:\logs\old.txt", binary=True).decode("utf-8").split("\n")
            self.assertEqual(lines[0], "earlier line\r")
            self.assertEqual([LINE.match(l).group(1) for l in lines[1:-1]],
                             ["Шаг первый.", "ОШИБКА: Сбой  в две строки."] * 2)
            self.assertEqual(lines[-1], "")
            self.assertEqual(self.probe(p, "log", r"C:\new\deep\er\run.log"), "ok")
            self.assertEqual(len(p.read_file(r"C:\new\deep\er\run.log").splitlines()), 2)

    def test_refuses_a_folder_a_hard_link_and_a_file_on_the_way(self):
        with Prefix() as p:
            p.write_file(r"C:\data\target.txt", "keep\r\n")
            os.makedirs(p.unix_path(r"C:\data\folder"))
            self.assertEqual(self.probe(p, "hardlink", r"C:\data\hard.txt", r"C:\data\target.txt"), "ok")
            for path, why in ((r"C:\data\folder", "это папка"),
                              (r"C:\data\hard.txt", "несколько жёстких ссылок"),
                              (r"C:\data\target.txt\log.txt", "\"C:\\data\\target.txt\" — не папка")):
                with self.subTest(path=path):
                    answer = self.probe(p, "log", path)
                    self.assertTrue(answer.startswith("refused: Журнал \"%s\": " % path), answer)
                    self.assertIn(why, answer)
            self.assertEqual(p.read_file(r"C:\data\target.txt"), "keep\r\n")
            self.assertFalse(p.exists(r"C:\data\folder\log.txt"))


if __name__ == "__main__":
    unittest.main()
