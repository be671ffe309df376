"""The console program "Korvane x64.com" in a real console under Wine: typed in cmd it waits and
ends with the code (%ERRORLEVEL%), picks itself for "Korvane x64", prints the usage and its steps
to the console and only the result to standard output; a Ctrl+C during /apply (sent with
GenerateConsoleCtrlEvent by the helper, which shares the console) finishes the option begun,
begins nothing after it and ends with 1603."""
import json
import unittest

from rig import CONSOLE_PROGRAM, FAKE_OVERRIDES, PROGRAM, wait_for

from korvane import BOOT, FS, LAYOUT, MM, PREFETCH, SR, SYSMAIN, WSEARCH, Prefix, seed

DEPLOY = r"C:\Deploy"
ENV = {"WINEDLLOVERRIDES": FAKE_OVERRIDES + ";mscoree,mshtml="}
STOPPED = "Прервано (Ctrl+C, Ctrl+Break или закрытие консоли): начатая опция записана до конца"


def console(p, command_line, ctrl_c="-", cwd=r"C:\Korvane"):
    """Runs the command line in a console of its own to its end: {"exit", "ctrlc", "screen"}."""
    p.install_program(PROGRAM)
    p.install_program(CONSOLE_PROGRAM)
    return p.helper("console", cwd, ctrl_c, command_line, timeout=150, env=ENV)


class InCmd(unittest.TestCase):
    def test_cmd_gets_the_code_the_usage_and_json_that_parses_and_picks_the_console_program(self):
        with Prefix() as p:
            seed(p)
            p.write_file(DEPLOY + r"\tuned.txt", "01000000000000")
            p.write_file(DEPLOY + r"\plain.txt", "01000000000000")
            p.write_file(r"C:\e2e\in.json", "{}")
            p.write_file(r"C:\e2e\run.bat", "\r\n".join([
                "@echo off",
                r'"Korvane x64.com" /verify C:\Deploy\tuned.txt',
                "echo verify=%ERRORLEVEL%",
                r'"Korvane x64.com" /dsc get < C:\e2e\in.json > C:\e2e\out.json',
                "echo get=%ERRORLEVEL%",
                '"Korvane x64.com" /?',
                "echo usage=%ERRORLEVEL%",
                '"Korvane x64.com"',
                "echo bare=%ERRORLEVEL%",
                r'"Korvane x64" /verify C:\Deploy\plain.txt',
                "echo noextension=%ERRORLEVEL%",
                "exit /b 0",
                ""]))
            r = console(p, r"cmd /c C:\e2e\run.bat")
            screen = r["screen"]
            self.assertEqual(r["exit"], 0, screen)
            for line in ("verify=1", "get=0", "usage=0", "bare=1639", "noextension=1"):
                self.assertIn("\n" + line + "\n", screen)
            # Each step on the console as the log has it; the one without an extension is this program.
            self.assertIn(r"Отличается: «Отключить Superfetch»: нужно 1, сейчас 0.", screen)
            self.assertRegex(screen, r"\d\d:\d\d:\d\d Korvane x64 [\d.]+, командная строка: .*plain\.txt")
            self.assertEqual(screen.count("Консольная программа (Korvane x64.com, Korvane x32.com)"), 2, screen)
            state = json.loads(p.read_file(r"C:\e2e\out.json", binary=True).decode("utf-8"))
            self.assertIs(state["superfetchOff"], False)

    def test_no_window_nor_box_ever(self):
        with Prefix() as p:
            seed(p)
            for args, code in (((), 1639), (("/?",), 0), (("/frob",), 1639), (("/dsc", "frob"), 1639)):
                with self.subTest(args=args):
                    self.assertEqual(p.run(*args, exe=CONSOLE_PROGRAM), {"exit": code, "windows": []})

    def test_on_pipes_standard_output_stays_empty_and_standard_error_has_the_log_lines(self):
        with Prefix() as p:
            seed(p)
            p.write_file(DEPLOY + r"\tuned.txt", "01000000000000")
            exe = p.install_program(CONSOLE_PROGRAM)
            r = p.helper("pipe", r"C:\Korvane", "-", p.win_path(exe), "/verify", DEPLOY + r"\missing.txt",
                         timeout=150, env=ENV)
            self.assertEqual((r["exit"], r["stdout"]), (1619, ""))
            err = bytes.fromhex(r["stderr"]).decode("utf-8")
            self.assertRegex(err, r"\d\d:\d\d:\d\d ОШИБКА: Файл \"C:\\Deploy\\missing.txt\" не найден")
            self.assertTrue(err.endswith(" Код завершения 1619\r\n"), err)


class CtrlC(unittest.TestCase):
    # The file ticks every option; each differs from the seeded system. In the apply order: the
    # option, and whether the change it makes is there (True), or nothing of it (False).
    def parts(self, p, log):
        # A command as the program started it (its log says so at once; the tool's own record
        # may come later).
        started = [line for line in log.splitlines() if " Команда: " in line]
        ran = lambda text: any(text in line for line in started)  # noqa: E731
        get = lambda key, name: p.reg_get(key, name)  # noqa: E731
        return [
            ("trim", ran("behavior set disabledeletenotify 0")),
            ("hibernation", ran("powercfg /h off")),
            ("indexing", get(WSEARCH, "Start") == ("dword", 4)),
            ("layoutIni", get(LAYOUT, "EnableAutoLayout") == ("dword", 0)),
            ("bootDefrag", get(BOOT, "Enable") == ("sz", "N")),
            ("largeSystemCache", get(MM, "LargeSystemCache") == ("dword", 1)),
            ("kernelInMemory", get(MM, "DisablePagingExecutive") == ("dword", 1)),
            # Three steps: the service stopped, the value, the service's start type.
            ("superfetch", [ran("sc stop SysMain"), get(PREFETCH, "EnableSuperfetch") == ("dword", 0),
                            ran("sc config SysMain start= disabled")]),
            ("prefetcher", get(PREFETCH, "EnablePrefetcher") == ("dword", 0)),
            ("systemRestore", get(SR, "DisableSR") == ("dword", 1)),
            ("shortNames", get(FS, "NtfsDisable8dot3NameCreation") == ("dword", 1)),
            ("ntfsMemory", get(FS, "NtfsMemoryUsage") == ("dword", 2)),
            ("defragService", [ran("sc stop defragsvc"), ran("sc config defragsvc start= disabled")]),
            ("pageFileClearing", get(MM, "ClearPageFileAtShutdown") == ("dword", 0)),
        ]

    def test_ctrl_c_during_apply_finishes_the_option_begun_and_begins_nothing_after_it(self):
        with Prefix() as p:
            seed(p)
            p.write_file(DEPLOY + r"\all.txt", "11111111111111")
            p.write_file(r"C:\e2e\sc-hold.txt", "")  # sc works until the test lets it end
            log = DEPLOY + r"\korvane.log"
            r = console(p, r'"C:\Korvane\Korvane x64.com" /apply C:\Deploy\all.txt /log ' + log,
                        ctrl_c=r'C:\e2e\commands.log|"tool":"sc"')
            self.assertTrue(r["ctrlc"], r["screen"])
            self.assertEqual(r["exit"], 1603, r["screen"])
            self.assertIn(STOPPED, r["screen"])
            text = p.read_file(log, binary=True).decode("utf-8")
            self.assertIn("ОШИБКА: " + STOPPED, text)
            self.assertTrue(text.endswith(" Код завершения 1603\r\n"), text[-300:])

            # Every option whole or not begun, those done before those not: the option begun when
            # the Ctrl+C came (Superfetch, whose command sc is) whole.
            parts = self.parts(p, text)
            done = []
            for name, part in parts:
                steps = part if isinstance(part, list) else [part]
                self.assertIn(steps, ([True] * len(steps), [False] * len(steps)), name)
                done.append(steps[0])
            self.assertEqual(done, sorted(done, reverse=True), parts)
            self.assertTrue(dict(parts)["superfetch"][0], parts)
            # Nothing after the stop: no fresh reading (its TRIM query), no command more.
            self.assertEqual(text.count(" Запрос: "), 1, text)
            self.assertNotIn("sc start", text)
            # The commands started go on in consoles of their own, not ended by the Ctrl+C: each
            # sc, held, ends once let go.
            self.assertFalse([c for c in p.commands() if c.tool == "sc ended"])
            sc = len([line for line in text.splitlines() if " Команда: " in line and " /c sc " in line])
            wait_for(lambda: len(p.commands().of("sc")) == sc, timeout=30, what="every sc started")
            p.remove(r"C:\e2e\sc-hold.txt")
            wait_for(lambda: len([c for c in p.commands() if c.tool == "sc ended"]) == sc, timeout=30,
                     what="every held sc ends by itself")
            self.assertEqual(p.reg_get(SYSMAIN, "Start"), ("dword", 4), "the service's start type, set by sc")


if __name__ == "__main__":
    unittest.main()
