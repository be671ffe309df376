#!/usr/bin/env python3
"""Runs the Wine end-to-end tests: tests/e2e/test_*.py (unittest).

    python3 tests/e2e/run.py [-j N] [-v] [FILTER ...]

A test runs when its id (e.g. test_rig.Input.test_click) contains any FILTER.
Starts its own Xvfb when DISPLAY is unset (with -j, one per worker).
Ends with the line "N passed, N failed[, N skipped]"; exits non-zero on any failure or error,
and also when nothing passed or a test was skipped (a skip means something went unchecked).
"""
import argparse
import os
import re
import subprocess
import sys
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "schemas"))
import offline  # noqa: E402

offline.use_debian_python()
sys.path.insert(0, HERE)
import rig  # noqa: E402


def discover():
    suite = unittest.TestLoader().discover(HERE, pattern="test_*.py", top_level_dir=HERE)
    out = []

    def flat(s):
        for t in s:
            if isinstance(t, unittest.TestSuite):
                flat(t)
            else:
                out.append(t)
    flat(suite)
    return out


def summary(passed, failed, skipped):
    line = "%d passed, %d failed" % (passed, failed)
    return line + (", %d skipped" % skipped if skipped else "")


def run_here(tests, verbosity):
    result = unittest.TextTestRunner(stream=sys.stdout, verbosity=verbosity).run(unittest.TestSuite(tests))
    failed = len(result.failures) + len(result.errors) + len(result.unexpectedSuccesses)
    skipped = len(result.skipped)
    passed = result.testsRun - failed - skipped - len(result.expectedFailures)
    return passed, failed, skipped


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("filters", nargs="*")
    ap.add_argument("-j", "--jobs", type=int, default=1)
    ap.add_argument("-v", "--verbose", action="store_true")
    ap.add_argument("--worker", action="store_true", help=argparse.SUPPRESS)
    a = ap.parse_args()

    tests = discover()
    if a.worker:
        tests = [t for t in tests if t.id() in set(a.filters)]
    elif a.filters:
        tests = [t for t in tests if any(f in t.id() for f in a.filters)]
    verbosity = 2 if a.verbose else 1

    display = None
    if not os.environ.get("DISPLAY") and (a.jobs <= 1 or a.worker):
        display = rig.Display()
        os.environ["DISPLAY"] = display.start()
    try:
        if not a.worker:
            t0 = time.time()
            rig.standin_exe()
            rig.template()  # once, before tests or workers start
            if time.time() - t0 > 1:
                print("[run] template and tools ready in %.1f s" % (time.time() - t0), flush=True)
        if a.jobs > 1 and not a.worker and len(tests) > 1:
            passed = failed = skipped = 0
            groups = [[t.id() for t in tests[i::a.jobs]] for i in range(a.jobs)]
            procs = []
            for g in groups:
                if g:
                    env = dict(os.environ)
                    if display is None and "DISPLAY" in env and not os.environ.get("KORVANE_E2E_SHARE_DISPLAY"):
                        env.pop("DISPLAY")  # each worker gets its own X server: pointer input is global
                    cmd = [sys.executable, os.path.abspath(__file__), "--worker"] + (["-v"] if a.verbose else []) + g
                    procs.append(subprocess.Popen(cmd, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                                  text=True))
            for p in procs:
                out, _ = p.communicate()
                lines = out.rstrip("\n").split("\n")
                m = re.match(r"^(\d+) passed, (\d+) failed(?:, (\d+) skipped)?$", lines[-1]) if lines else None
                print("\n".join(lines[:-1] if m else lines), flush=True)
                if m:
                    passed += int(m.group(1))
                    failed += int(m.group(2))
                    skipped += int(m.group(3) or 0)
                else:
                    failed += 1
        else:
            passed, failed, skipped = run_here(tests, verbosity)
    finally:
        if display:
            display.stop()
    print(summary(passed, failed, skipped), flush=True)
    return 1 if failed or skipped or (passed == 0 and not a.worker) else 0


if __name__ == "__main__":
    sys.exit(main())
