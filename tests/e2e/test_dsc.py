"""The program as Microsoft DSC calls it: the executable (the console program) and arguments from
the manifest the build writes, one JSON object on standard input, JSON lines read from the output
pipes and trace lines from standard error."""
import json
import os
import unittest

from rig import CONSOLE_PROGRAM, FAKE_OVERRIDES, PROGRAM

import offline

from korvane import FS, MM, PREFETCH, SYSMAIN, TRIM_OFF, TRIM_ON, Prefix, seed
from test_undo import WATCHED, registry_state

MANIFEST = os.path.join(os.path.dirname(PROGRAM), "korvane.dsc.resource.json")
INPUT = r"C:\e2e\dsc-input.json"


def manifest():
    if not os.path.exists(MANIFEST):
        raise unittest.SkipTest("manifest not built: " + MANIFEST)
    with open(MANIFEST, encoding="utf-8") as f:
        return json.load(f)


def traces(err):
    """Standard error as DSC's engine reads it: every line one object whose one member is the level
    ("error", "warn", "info") holding the text. [(level, text)]."""
    found = []
    for line in err.splitlines():
        t = json.loads(line)
        assert isinstance(t, dict) and len(t) == 1 and next(iter(t)) in ("error", "warn", "info"), line
        level, text = next(iter(t.items()))
        assert isinstance(text, str), line
        found.append((level, text))
    return found


def dsc(p, operation, instance, exe=CONSOLE_PROGRAM, how="pipe", env=None, steps=None):
    """Runs the manifest's operation (get, test, set, whatIf, export) as DSC does; instance: an object
    (sent as DSC sends it, compact) or the raw bytes. exe: the program to put in C:\\Korvane (the
    manifest names the console program); how: the helper's pipe, pipe-message or pipe-open. Returns
    (exit code, [JSON lines of stdout], the error lines of stderr as the program wrote them); steps,
    a list, receives every trace line as (level, text)."""
    method = manifest()[operation]
    assert method["input"] == "stdin", method
    assert method["requireSecurityContext"] == "elevated", method
    args = method["args"]
    assert all(isinstance(a, str) for a in args), args
    data = instance if isinstance(instance, bytes) else json.dumps(instance, separators=(",", ":")).encode()
    p.write_file(INPUT, data)
    p.install_program(CONSOLE_PROGRAM)
    program = p.install_program(exe)
    name = method["executable"] if exe == CONSOLE_PROGRAM else os.path.basename(program)
    r = p.helper(how, r"C:\Korvane", INPUT, r"C:\Korvane" + "\\" + name, *args, timeout=150,
                 env=dict({"WINEDLLOVERRIDES": FAKE_OVERRIDES + ";mscoree,mshtml="}, **(env or {})))
    out = bytes.fromhex(r["stdout"]).decode("utf-8")  # strict: anything but UTF-8 fails here
    err = bytes.fromhex(r["stderr"]).decode("utf-8")
    assert out == "" or out.endswith("\n"), out
    found = traces(err)
    if steps is not None:
        steps.extend(found)
    errors = "".join(line + "\n" for line in err.splitlines() if "error" in json.loads(line))
    return r["exit"], [json.loads(line) for line in out.splitlines()], errors


def check(test, lines):
    """Validates an operation's output as DSC does: the state line against the embedded schema,
    compiled as the engine compiles it (valid against its draft, references only to what it holds),
    and the names line, if any, as the list of strings DSC reads."""
    schema = manifest()["schema"]["embedded"]
    offline.compile_schema(schema)
    test.assertEqual(offline.errors(schema, lines[0]), [], lines[0])
    for item in lines[0].get("_restartRequired", []):
        # DSC reads each entry as exactly one of system, service or process.
        test.assertEqual(len(item), 1, item)
        test.assertIsInstance(item.get("system"), str, item)
    if len(lines) > 1:
        test.assertTrue(isinstance(lines[1], list) and all(isinstance(n, str) for n in lines[1]), lines[1])


def no_command_but_the_trim_query(test, p):
    test.assertEqual([c.cmdline for c in p.commands() if "DisableDeleteNotify" not in c.cmdline], [])


OPTIONS = ["trim", "superfetchOff", "prefetcherOff", "kernelInMemory", "largeSystemCache", "ntfsMemoryUnlimited",
           "bootDefragOff", "layoutIniOff", "shortNamesOff", "indexingOff", "hibernationOff", "systemRestoreOff",
           "defragServiceOff", "pageFileClearingOff"]


class Manifest(unittest.TestCase):
    def test_the_manifest_is_valid_against_dscs_published_schema(self):
        # The validator fetches nothing: a reference the document does not hold fails.
        with self.assertRaises(offline.Unfetched):
            offline.errors({"$ref": "https://aka.ms/dsc/schemas/v3/resource/properties/exist.json"}, True)
        self.assertEqual(offline.errors(offline.load("dsc/v3/resource-manifest.json"), manifest()), [])
        # The canonical property's schema the embedded one carries is DSC's own, under its $id.
        held = manifest()["schema"]["embedded"]["$defs"]
        self.assertEqual(held, {s["$id"]: s for s in [offline.load("dsc/v3/properties/inDesiredState.json")]})


class Get(unittest.TestCase):
    def test_get_prints_one_object_valid_against_the_embedded_schema(self):
        with Prefix() as p:
            seed(p, (PREFETCH, "EnableSuperfetch", "dword", 0))
            before = registry_state(p)
            p.clear_commands()
            code, lines, err = dsc(p, "get", {})
            self.assertEqual((code, err), (0, ""))
            self.assertEqual(len(lines), 1)
            check(self, lines)
            # Superfetch off as seeded; the prefix has no hiberfil.sys: hibernation off.
            self.assertEqual([o for o in OPTIONS if lines[0][o]], ["superfetchOff", "hibernationOff"])
            self.assertEqual(registry_state(p), before)
            no_command_but_the_trim_query(self, p)
            self.assertFalse(p.reg_list(r"HKLM\SOFTWARE\Korvane"), "a reading keeps no record")

            code, lines, err = dsc(p, "export", b"")
            self.assertEqual((code, err, len(lines)), (0, "", 1))
            check(self, lines)

            # An unelevated fsutil says nothing of TRIM: unknown, not off.
            p.fsutil_answer("The FSUTIL utility requires that you have administrative privileges.\r\n")
            code, lines, err = dsc(p, "get", {})
            self.assertEqual((code, err), (0, ""))
            check(self, lines)
            self.assertIsNone(lines[0]["systemDrive"]["trimInWindows"])


class TestAndSet(unittest.TestCase):
    def test_set_changes_only_what_it_names_and_test_then_agrees(self):
        with Prefix() as p:
            seed(p)
            wanted = {"superfetchOff": True, "kernelInMemory": True, "hibernationOff": True}
            code, lines, err = dsc(p, "test", wanted)
            self.assertEqual((code, err), (0, ""))
            self.assertEqual(len(lines), 2)
            check(self, lines)
            self.assertIs(lines[0]["_inDesiredState"], False)
            self.assertEqual(lines[1], ["superfetchOff", "kernelInMemory"])

            before = registry_state(p)
            p.clear_commands()
            code, lines, err = dsc(p, "set", wanted)
            self.assertEqual((code, err), (0, ""))
            check(self, lines)
            self.assertEqual(lines[1], ["superfetchOff", "kernelInMemory"])
            self.assertEqual(lines[0]["_restartRequired"], [{"system": lines[0]["computer"]}])
            self.assertNotIn("_metadata", lines[0], "the restart only at the top level")
            self.assertTrue(lines[0]["superfetchOff"] and lines[0]["kernelInMemory"])
            after = registry_state(p)
            changed = {(PREFETCH, "EnableSuperfetch"), (MM, "DisablePagingExecutive"), (SYSMAIN, "Start")}
            self.assertEqual({kn: v for kn, v in after.items() if kn not in changed},
                             {kn: v for kn, v in before.items() if kn not in changed}, "the others byte for byte")
            self.assertEqual(p.reg_get(PREFETCH, "EnableSuperfetch"), ("dword", 0))
            self.assertEqual(p.reg_get(MM, "DisablePagingExecutive"), ("dword", 1))
            self.assertEqual(sorted(c.cmdline.split(None, 1)[1] for c in p.commands() if c.tool == "sc"),
                             ["config SysMain start= disabled", "stop SysMain"])
            self.assertFalse([c for c in p.commands() if c.tool == "powercfg"], "hibernation was as wanted")

            code, lines, err = dsc(p, "test", wanted)
            self.assertEqual((code, err), (0, ""))
            check(self, lines)
            self.assertIs(lines[0]["_inDesiredState"], True)
            # Windows has not restarted since: the restart is still reported.
            self.assertEqual(lines[0]["_restartRequired"], [{"system": lines[0]["computer"]}])
            self.assertEqual(lines[1], [])

    def test_what_if_changes_nothing_and_lists_each_write_and_command(self):
        with Prefix() as p:
            seed(p)
            before = registry_state(p)
            p.clear_commands()
            code, lines, err = dsc(p, "whatIf", {"superfetchOff": True, "shortNamesOff": True})
            self.assertEqual((code, err), (0, ""))
            check(self, lines)
            self.assertEqual(lines[1], ["superfetchOff", "shortNamesOff"])
            self.assertTrue(lines[0]["superfetchOff"] and lines[0]["shortNamesOff"], "the state it would bring")
            steps = lines[0]["_metadata"]["whatIf"]
            self.assertIn("Set HKEY_LOCAL_MACHINE\\" + PREFETCH[5:] + "\\EnableSuperfetch to REG_DWORD 0", steps)
            self.assertIn("Set HKEY_LOCAL_MACHINE\\" + FS[5:] + "\\NtfsDisable8dot3NameCreation to REG_DWORD 1", steps)
            self.assertTrue([s for s in steps if s.startswith("Run ") and s.endswith("sc stop SysMain")], steps)
            self.assertEqual(steps[-1], "Restart Windows for superfetchOff, shortNamesOff to take full effect "
                                        "(Korvane never restarts it)")
            self.assertNotIn("_restartRequired", lines[0], "nothing was written")
            self.assertEqual(registry_state(p), before)
            no_command_but_the_trim_query(self, p)
            self.assertFalse(p.reg_list(r"HKLM\SOFTWARE\Korvane"), "not even the record")


    def test_a_refused_set_writes_nothing_also_on_a_first_run(self):
        with Prefix() as p:
            seed(p, trim=TRIM_ON)
            before = registry_state(p)
            p.clear_commands()
            code, lines, err = dsc(p, "set", {"superfetchOff": True, "trim": False})
            self.assertEqual((code, lines), (1603, []))
            self.assertIn("never turns it off", json.loads(err)["error"])
            self.assertEqual(registry_state(p), before)
            no_command_but_the_trim_query(self, p)
            self.assertFalse(p.reg_list(r"HKLM\SOFTWARE\Korvane"), "not even the record")
            self.assertFalse([n for n in p.listdir(r"C:\Korvane") if n.endswith(".reg")], "nor the restore script")


class WhoSetIt(unittest.TestCase):
    def test_windows_then_korvane_after_set_then_changed_after_an_outside_change(self):
        with Prefix() as p:
            seed(p)
            code, lines, _ = dsc(p, "get", {})
            self.assertEqual(code, 0)
            self.assertEqual(set(lines[0]["sources"].values()), {"windows"})
            self.assertEqual(lines[0]["appliedAt"], {})

            self.assertEqual(dsc(p, "set", {"prefetcherOff": True})[0], 0)
            code, lines, _ = dsc(p, "test", {"prefetcherOff": True})
            self.assertEqual(lines[0]["sources"]["prefetcherOff"], "korvane")
            self.assertEqual(lines[0]["sources"]["superfetchOff"], "windows")
            self.assertRegex(lines[0]["appliedAt"]["prefetcherOff"], r"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ$")
            self.assertEqual(list(lines[0]["appliedAt"]), ["prefetcherOff"])
            p.write_file(r"C:\Deploy\readme.txt", "")  # the inventory says the same
            self.assertEqual(p.run("/report", r"C:\Deploy\inventory.json")["exit"], 0)
            doc = json.loads(p.read_file(r"C:\Deploy\inventory.json"))
            self.assertEqual((doc["sources"]["prefetcherOff"], doc["sources"]["superfetchOff"]), ("korvane", "windows"))
            self.assertEqual(doc["appliedAt"], lines[0]["appliedAt"])

            p.reg_set(PREFETCH, "EnablePrefetcher", "dword", 2)  # an update puts its own value back
            code, lines, _ = dsc(p, "get", {})
            self.assertEqual(lines[0]["sources"]["prefetcherOff"], "changed")
            check(self, lines)


class BadInput(unittest.TestCase):
    def test_every_bad_input_has_its_error_line_and_changes_nothing(self):
        cases = [
            (b'{"superfetchOff":true,"turbo":true}', 1620, "unknown property 'turbo'"),
            (b'{"superfetchOff":"yes"}', 1620, "must be a boolean"),
            (b'[{"superfetchOff":true}]', 1620, "one JSON object"),
            (b'{"superfetchOff":true,}', 1620, "invalid JSON"),
            (b'{"superfetchOff":true,"superfetchOff":false}', 1620, "duplicate property name"),
            (b'{"superfetchOff":true,"x":"\xc0\xaf"}', 1620, "not valid UTF-8"),
            (b'{"superfetchOff":true}' + b" " * 65536, 1620, "larger than 65536 bytes"),
            (b"", 1620, "no input"),
        ]
        with Prefix() as p:
            seed(p, trim=TRIM_OFF)
            before = registry_state(p)
            p.clear_commands()
            for data, want, text in cases:
                code, lines, err = dsc(p, "set", data)
                self.assertEqual((code, lines), (want, []), data[:60])
                self.assertEqual(len(err.splitlines()), 1, err)
                self.assertIn(text, json.loads(err)["error"], data[:60])
            self.assertEqual(registry_state(p), before)
            self.assertEqual(p.commands().lines, [], "not even the TRIM query")
            self.assertFalse(p.reg_list(r"HKLM\SOFTWARE\Korvane"))

            # A bad command line is answered on standard error too, never with a box, by both programs.
            for program in (PROGRAM, CONSOLE_PROGRAM):
                exe = p.install_program(program)
                r = p.helper("pipe", r"C:\Korvane", "-", p.win_path(exe), "/dsc", "frob", timeout=150)
                self.assertEqual(r["exit"], 1639, program)
                self.assertIn("invalid command line", json.loads(bytes.fromhex(r["stderr"]).decode())["error"])


class Traces(unittest.TestCase):
    def test_each_step_is_an_info_line_as_it_happens_and_a_failure_one_error_line(self):
        with Prefix() as p:
            seed(p)
            steps = []
            code, lines, err = dsc(p, "set", {"superfetchOff": True}, steps=steps)
            self.assertEqual((code, err), (0, ""))
            infos = [text for level, text in steps if level == "info"]
            self.assertEqual(len(infos), len(steps), "no warning, no error")
            self.assertRegex(infos[0], r"^Korvane x64 [\d.]+, командная строка: ")
            self.assertTrue([t for t in infos if "EnableSuperfetch" in t], infos)
            self.assertEqual(infos[-1], "Код завершения 0")

            steps = []
            code, lines, err = dsc(p, "set", {"superfetchOff": True, "turbo": True}, steps=steps)
            self.assertEqual((code, lines), (1620, []))
            self.assertEqual([level for level, _ in steps], ["info", "error", "info"], steps)
            self.assertEqual(steps[1][1], "unknown property 'turbo'; nothing changed")
            self.assertEqual(json.loads(err)["error"], steps[1][1])


class StandardInput(unittest.TestCase):
    """Both programs read standard input with a deadline (30 s; the tests shorten it) and take a
    message-mode pipe's message whole."""

    def test_a_message_longer_than_one_read_is_taken_whole(self):
        with Prefix() as p:
            seed(p)
            data = b'{"superfetchOff":true}' + b" " * 10000  # more than a read of 4096 bytes
            for program in (CONSOLE_PROGRAM, PROGRAM):
                with self.subTest(program=os.path.basename(program)):
                    code, lines, err = dsc(p, "test", data, exe=program, how="pipe-message")
                    self.assertEqual((code, err), (0, ""))
                    self.assertEqual(lines[1], ["superfetchOff"])

    def test_an_input_nobody_closes_ends_with_1620_and_changes_nothing(self):
        with Prefix() as p:
            seed(p)
            before = registry_state(p)
            p.clear_commands()
            for program in (CONSOLE_PROGRAM, PROGRAM):
                with self.subTest(program=os.path.basename(program)):
                    code, lines, err = dsc(p, "set", {"superfetchOff": True}, exe=program, how="pipe-open",
                                           env={"KORVANE_INPUT_WAIT_MS": "1500"})
                    self.assertEqual((code, lines), (1620, []))
                    self.assertIn("the input did not end within 2 s", json.loads(err)["error"])
            self.assertEqual(registry_state(p), before)
            self.assertEqual(p.commands().lines, [], "not even the TRIM query")


if __name__ == "__main__":
    unittest.main()
