"""The command line for deployment tools: /save, /apply, /verify and /restore with no window, the
exit codes, the log, the event log's source, and the window for plain words."""
import json
import threading
import unittest

from rig import FAKE_OVERRIDES, wait_for

from korvane import (APPLY, DEFRAG, EXIT, MM, PREFETCH, SAVE_LINK, SAVED, SYSMAIN, WSEARCH, Prefix, dismiss,
                     main_window, seed)
from test_undo import WATCHED, WINDOWS7, registry_state

DEPLOY = r"C:\Deploy"
PROGRAM = r"C:\Korvane\Korvane x64.exe"
EVENT_SOURCE = r"HKLM\SYSTEM\CurrentControlSet\Services\EventLog\Application\Korvane"
# Superfetch, Prefetcher and the defragmentation service off, hibernation off (the prefix has no
# hiberfil.sys), TRIM left as it is, page-file wiping off as the seed has it.
TUNED = "01100000001010"


def launch(p, command_line):
    """The program started from a raw command line (no application name), to its end: the exit code."""
    p.install_program()
    out, _, _ = p._helper_once(("launch", command_line), 150, {"WINEDLLOVERRIDES": FAKE_OVERRIDES + ";mscoree,mshtml="})
    return json.loads(out.splitlines()[-1])["exit"]


def sysmain_disabled(p):
    return sum("sc config SysMain start= disabled" in c.cmdline for c in p.commands())


class Save(unittest.TestCase):
    def test_save_writes_what_the_windows_save_link_writes(self):
        with Prefix() as p:
            seed(p, (PREFETCH, "EnableSuperfetch", "dword", 0))
            app = p.start()
            p.click(main_window(app).control(caption=SAVE_LINK))
            dismiss(p, app, SAVED)
            p.click(main_window(app).control(caption=EXIT))
            app.wait_exit()
            by_window = p.read_file(r"C:\Korvane\Save", binary=True)

            p.write_file(DEPLOY + r"\readme.txt", "")
            r = p.run("/save", DEPLOY + r"\reference.txt")
            self.assertEqual(r, {"exit": 0, "windows": []})
            self.assertEqual(p.read_file(DEPLOY + r"\reference.txt", binary=True), by_window)
            self.assertEqual(by_window[:14], b"01000000001000")  # Superfetch off, no hibernation file


    def test_a_damaged_colour_file_is_no_business_of_the_silent_mode(self):
        with Prefix() as p:
            seed(p)
            p.write_file(r"C:\Korvane\Color", "not a colour")  # the window would refuse to start
            p.write_file(DEPLOY + r"\readme.txt", "")
            self.assertEqual(p.run("/save", DEPLOY + r"\reference.txt"), {"exit": 0, "windows": []})
            saved = p.read_file(DEPLOY + r"\reference.txt", binary=True)
            self.assertRegex(saved, rb"^[01]{14}$")


class Apply(unittest.TestCase):
    def test_apply_writes_and_asks_for_a_restart_then_again_changes_nothing(self):
        with Prefix() as p:
            seed(p)
            p.write_file(DEPLOY + r"\tuned.txt", "01000000000000\r\n")
            log = DEPLOY + r"\logs\korvane.log"
            r = p.run("/apply", DEPLOY + r"\tuned.txt", "/log", log)
            self.assertEqual(r, {"exit": 3010, "windows": []}, "done, a restart is needed; nothing shown")
            self.assertEqual(p.reg_get(PREFETCH, "EnableSuperfetch"), ("dword", 0))
            self.assertEqual(sysmain_disabled(p), 1)
            r = p.run("/apply", DEPLOY + r"\tuned.txt", "/log", log)
            self.assertEqual(r, {"exit": 0, "windows": []}, "the same file on the tuned system needs no restart")
            self.assertEqual(sysmain_disabled(p), 2, "and writes what apply writes")
            self.assertEqual(p.reg_get(SYSMAIN, "Start"), ("dword", 4), "the state reading made the service agree")
            text = p.read_file(log, binary=True).decode("utf-8")
            self.assertEqual(text.count("Код завершения 3010"), 1)
            self.assertEqual(text.count("Код завершения 0"), 1)
            self.assertIn("EnableSuperfetch записан", text)
            self.assertTrue(text.endswith("\r\n"))

    def test_bad_files_end_with_their_codes_and_apply_nothing(self):
        with Prefix() as p:
            seed(p)
            p.write_file(DEPLOY + r"\damaged.txt", "0100000000000x")
            p.write_file(DEPLOY + r"\folder\readme.txt", "")
            for args, code in ((("/apply", DEPLOY + r"\damaged.txt"), 1620),
                               (("/apply", DEPLOY + r"\missing.txt"), 1619),
                               (("/apply", DEPLOY + r"\folder"), 1619)):
                with self.subTest(args=args):
                    self.assertEqual(p.run(*args), {"exit": code, "windows": []})
            self.assertEqual(p.reg_get(PREFETCH, "EnableSuperfetch"), ("dword", 3))
            self.assertFalse([c for c in p.commands() if "powercfg" in c.cmdline], "nothing was applied")

    def test_failures_reach_the_event_log(self):
        with Prefix() as p:
            seed(p)
            out, err, code = p._helper_once(("run", r"C:\Korvane", p.win_path(p.install_program()), "/apply",
                                             DEPLOY + r"\missing.txt"), 150,
                                            {"WINEDLLOVERRIDES": FAKE_OVERRIDES})
            self.assertIn('"exit":1619', out)
            # Wine's event log writes an error event's text to its error output.
            self.assertIn("err:eventlog:ReportEventW", err)
            self.assertIn("missing.txt", err)

    def test_a_device_is_no_file(self):
        with Prefix() as p:
            seed(p)
            log = DEPLOY + r"\korvane.log"
            for file in (r"\\.\COM1", r"\\?\GLOBALROOT\Device\Null"):
                with self.subTest(file=file):
                    self.assertEqual(p.run("/apply", file, "/log", log), {"exit": 1619, "windows": []})
                    self.assertIn("Файл \"%s\": путь к устройству или тому не принимается" % file,
                                  p.read_file(log, binary=True).decode("utf-8"))
            self.assertEqual(p.reg_get(PREFETCH, "EnableSuperfetch"), ("dword", 3))

    def test_while_the_window_is_open_it_fails_with_the_single_instance_code(self):
        with Prefix() as p:
            seed(p)
            app = p.start()
            p.write_file(DEPLOY + r"\tuned.txt", "01000000000000")
            self.assertEqual(p.run("/apply", DEPLOY + r"\tuned.txt"), {"exit": 1618, "windows": []})
            self.assertEqual(p.reg_get(PREFETCH, "EnableSuperfetch"), ("dword", 3))
            self.assertTrue(app.alive())

    def test_a_mutex_a_user_took_first_under_the_plain_name_does_not_stop_it(self):
        """Wine has no private namespaces: the program takes its plain-name fallback, where a mutex of
        the name counts only when administrators own it. The squatter holds one with no owner."""
        with Prefix() as p:
            seed(p)
            held = r"C:\e2e\mutex-held.txt"
            squatter = threading.Thread(target=p.helper, args=("hold-mutex", "KorvaneOneInstance32.Default", held),
                                        kwargs={"timeout": 150})
            squatter.start()
            try:
                wait_for(lambda: p.exists(held), 30, what="the squatter to hold the mutex")
                p.write_file(DEPLOY + r"\tuned.txt", "01000000000000")
                self.assertEqual(p.run("/apply", DEPLOY + r"\tuned.txt")["exit"], 3010)
                self.assertEqual(p.reg_get(PREFETCH, "EnableSuperfetch"), ("dword", 0))
            finally:
                p.remove(held)
                squatter.join()


class Verify(unittest.TestCase):
    def test_reads_only_then_matches_after_the_apply_and_repairs_nothing(self):
        with Prefix() as p:
            seed(p)
            p.write_file(DEPLOY + r"\tuned.txt", TUNED)
            p.install_program()
            before = (registry_state(p), sorted(p.listdir(r"C:\Korvane")))
            log = DEPLOY + r"\verify.log"
            self.assertEqual(p.run("/verify", DEPLOY + r"\tuned.txt", "/log", log), {"exit": 1, "windows": []})
            self.assertEqual((registry_state(p), sorted(p.listdir(r"C:\Korvane"))), before, "nothing written")
            self.assertIsNone(p.reg_list(r"HKLM\SOFTWARE\Korvane"), "not even the record")
            self.assertIsNone(p.reg_list(EVENT_SOURCE))
            self.assertEqual([c.tool for c in p.commands()], ["fsutil"], "nothing run but the TRIM query")
            text = p.read_file(log, binary=True).decode("utf-8")
            self.assertIn("Отличается: «Отключить Superfetch»: нужно 1, сейчас 0.", text)
            self.assertIn("Код завершения 1", text)

            self.assertEqual(p.run("/apply", DEPLOY + r"\tuned.txt")["exit"], 3010)
            p.clear_commands()
            self.assertEqual(p.run("/verify", DEPLOY + r"\tuned.txt"), {"exit": 0, "windows": []})
            p.reg_set(PREFETCH, "EnablePrefetcher", "dword", 3)
            self.assertEqual(p.run("/verify", DEPLOY + r"\tuned.txt"), {"exit": 1, "windows": []})
            self.assertEqual(p.reg_get(PREFETCH, "EnablePrefetcher"), ("dword", 3), "not repaired")
            self.assertEqual({c.tool for c in p.commands()}, {"fsutil"})

    def test_a_damaged_a_missing_file_or_a_second_action_has_its_code(self):
        with Prefix() as p:
            seed(p)
            p.write_file(DEPLOY + r"\damaged.txt", "0110000000000x")
            log = DEPLOY + r"\verify.log"  # with it, a bad command line is logged instead of shown
            for args, code in ((("/verify", DEPLOY + r"\damaged.txt"), 1620),
                               (("/verify", DEPLOY + r"\missing.txt"), 1619),
                               (("/verify", DEPLOY + r"\damaged.txt", "/apply", DEPLOY + r"\damaged.txt", "/log", log),
                                1639)):
                with self.subTest(args=args):
                    self.assertEqual(p.run(*args), {"exit": code, "windows": []})
            self.assertEqual(p.commands().lines, [])


class Restore(unittest.TestCase):
    def test_gives_back_what_the_apply_changed_then_finds_nothing_to_do(self):
        with Prefix() as p:
            seed(p, *WINDOWS7)
            original = registry_state(p)
            p.write_file(DEPLOY + r"\all.txt", "01111111111111")
            self.assertEqual(p.run("/apply", DEPLOY + r"\all.txt")["exit"], 3010)
            self.assertNotEqual(registry_state(p), original)
            log = DEPLOY + r"\restore.log"
            self.assertEqual(p.run("/restore", "/log", log), {"exit": 3010, "windows": []})
            back = registry_state(p)
            # What the first start itself wrote (LargeSystemCache's default) is gone again too.
            self.assertEqual({kn: back[kn] for kn in WATCHED}, {kn: original[kn] for kn in WATCHED})
            self.assertIsNotNone(p.reg_get(r"HKLM\SOFTWARE\Korvane", "OriginalValues"), "the record is kept")
            self.assertIn("sc config defragsvc start= demand", p.commands())
            self.assertEqual(p.run("/restore", "/log", log), {"exit": 0, "windows": []})
            self.assertIn("Всё уже как в записи исходных настроек.", p.read_file(log, binary=True).decode("utf-8"))

    def test_a_service_removed_since_stays_removed(self):
        with Prefix() as p:
            seed(p)
            p.write_file(DEPLOY + r"\all.txt", "01111111111111")
            self.assertEqual(p.run("/apply", DEPLOY + r"\all.txt")["exit"], 3010)
            p.reg_delete(WSEARCH)  # Windows Search uninstalled
            log = DEPLOY + r"\restore.log"
            self.assertEqual(p.run("/restore", "/log", log)["exit"], 3010)
            self.assertIsNone(p.reg_list(WSEARCH))
            self.assertNotIn("sc config WSearch", p.commands())
            self.assertIn("Раздела HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\services\\WSearch сейчас нет",
                          p.read_file(log, binary=True).decode("utf-8"))

    def test_a_failing_sc_config_fails_it(self):
        with Prefix() as p:
            seed(p)
            p.write_file(DEPLOY + r"\all.txt", "01111111111111")
            self.assertEqual(p.run("/apply", DEPLOY + r"\all.txt")["exit"], 3010)
            p.write_file(r"C:\e2e\sc-exit.txt", "5")
            log = DEPLOY + r"\restore.log"
            self.assertEqual(p.run("/restore", "/log", log)["exit"], 1603)
            self.assertIn("ОШИБКА: Команда завершилась с кодом 5: ", p.read_file(log, binary=True).decode("utf-8"))
            self.assertEqual(p.reg_get(PREFETCH, "EnableSuperfetch"), ("dword", 3), "the rest was put back")

    def test_without_a_record_nothing_changes(self):
        with Prefix() as p:
            seed(p, (PREFETCH, "EnableSuperfetch", "dword", 0))
            self.assertEqual(p.run("/restore"), {"exit": 1603, "windows": []})
            self.assertEqual(p.reg_get(PREFETCH, "EnableSuperfetch"), ("dword", 0))
            self.assertEqual(p.commands().lines, [])


class Failures(unittest.TestCase):
    def test_a_command_that_fails_fails_the_apply_after_the_rest_is_done(self):
        with Prefix() as p:
            seed(p)
            p.write_file(r"C:\e2e\powercfg-exit.txt", "5")
            p.write_file(DEPLOY + r"\tuned.txt", TUNED)
            log = DEPLOY + r"\apply.log"
            self.assertEqual(p.run("/apply", DEPLOY + r"\tuned.txt", "/log", log), {"exit": 1603, "windows": []})
            self.assertEqual(p.reg_get(PREFETCH, "EnableSuperfetch"), ("dword", 0), "the rest was done")
            text = p.read_file(log, binary=True).decode("utf-8")
            self.assertIn("ОШИБКА: Команда завершилась с кодом 5:", text)
            self.assertIn("powercfg /h off", text)
            self.assertTrue(p.reg_list(EVENT_SOURCE), "the source is registered for the Application log")
            self.assertEqual(p.reg_get(EVENT_SOURCE, "EventMessageFile"),
                             ("expand_sz", r"%SystemRoot%\System32\EventCreate.exe"))


class Answers(unittest.TestCase):
    """sc answers as Windows' own does: 1062 to a stop of a stopped service, 1056 to a start of a
    running one. Those two are the service as asked; every other failure fails the run."""

    def test_the_systems_own_state_applies_cleanly(self):
        with Prefix() as p:
            seed(p)
            p.service_running("defragsvc", False)
            p.write_file(DEPLOY + r"\readme.txt", "")
            self.assertEqual(p.run("/save", DEPLOY + r"\own.txt")["exit"], 0)
            self.assertIn(p.run("/apply", DEPLOY + r"\own.txt")["exit"], (0, 3010))

    def test_a_tuning_file_asks_for_a_restart_then_again_changes_nothing(self):
        with Prefix() as p:
            seed(p)
            p.service_running("SysMain", True)
            p.service_running("defragsvc", False)  # a manual service, almost never running
            p.write_file(DEPLOY + r"\tuned.txt", TUNED)
            log = DEPLOY + r"\apply.log"
            self.assertEqual(p.run("/apply", DEPLOY + r"\tuned.txt", "/log", log)["exit"], 3010)
            self.assertFalse(p.service_running("SysMain"), "stopped by the apply")
            self.assertEqual(p.run("/apply", DEPLOY + r"\tuned.txt", "/log", log)["exit"], 0)
            text = p.read_file(log, binary=True).decode("utf-8")
            self.assertIn("Команда завершилась с кодом 1062 (служба уже в нужном состоянии): "
                          "\"C:\\windows\\system32\\cmd.exe\" /d /c sc stop defragsvc", text)
            self.assertNotIn("ОШИБКА", text)

    def test_a_missing_command_interpreter_fails_the_apply(self):
        with Prefix() as p:
            seed(p)
            p.write_file(DEPLOY + r"\tuned.txt", TUNED)
            p.remove(r"C:\windows\system32\cmd.exe")
            log = DEPLOY + r"\apply.log"
            self.assertEqual(p.run("/apply", DEPLOY + r"\tuned.txt", "/log", log)["exit"], 1603)
            text = p.read_file(log, binary=True).decode("utf-8")
            self.assertIn("ОШИБКА: Команда не запущена (ошибка 2): ", text)
            self.assertEqual(p.reg_get(PREFETCH, "EnableSuperfetch"), ("dword", 0), "the rest was done")

    def test_a_damaged_record_stops_the_apply_before_anything(self):
        with Prefix() as p:
            seed(p, (r"HKLM\SOFTWARE\Korvane", "OriginalValues", "sz", "planted"))
            p.write_file(DEPLOY + r"\tuned.txt", TUNED)
            p.install_program()
            before = registry_state(p)
            log = DEPLOY + r"\apply.log"
            self.assertEqual(p.run("/apply", DEPLOY + r"\tuned.txt", "/log", log)["exit"], 1603)
            self.assertEqual(registry_state(p), before, "nothing written")
            self.assertEqual(p.commands().lines, [], "nothing started, not even the TRIM query")
            self.assertEqual(p.reg_get(r"HKLM\SOFTWARE\Korvane", "OriginalValues"), ("sz", "planted"))
            self.assertIn("удалите это значение", p.read_file(log, binary=True).decode("utf-8"))

    def test_a_desktop_reference_on_a_server(self):
        with Prefix() as p:
            seed(p, (r"HKLM\SOFTWARE\Microsoft\Windows NT\CurrentVersion", "InstallationType", "sz", "Server"))
            p.write_file(DEPLOY + r"\desktop.txt", "01100000001110")  # system protection off, as on a desktop
            self.assertEqual(p.run("/apply", DEPLOY + r"\desktop.txt")["exit"], 3010)
            self.assertEqual(p.run("/verify", DEPLOY + r"\desktop.txt")["exit"], 0)


class PlainWords(unittest.TestCase):
    def test_a_file_name_or_an_unquoted_path_opens_the_window(self):
        for how in ("a dropped file", "an unquoted path with a blank"):
            with self.subTest(how=how), Prefix() as p:
                seed(p)
                if how == "a dropped file":
                    app = p.start(args=(r"C:\Users\me\Desktop\notes.txt",))
                else:
                    app = p.start(raw=PROGRAM)
                w = main_window(app)
                self.assertTrue(w.control(caption=APPLY).enabled)
                p.click(w.control(caption=EXIT))
                app.wait_exit()

    def test_switches_after_an_unquoted_path_are_the_programs(self):
        with Prefix() as p:
            seed(p)
            p.write_file(DEPLOY + r"\tuned.txt", TUNED)
            self.assertEqual(launch(p, PROGRAM + r" /verify C:\Deploy\tuned.txt"), 1)
            self.assertEqual(launch(p, PROGRAM + r" /verify /log C:\Deploy\bad.log"), 1639)
            self.assertIn("ОШИБКА", p.read_file(r"C:\Deploy\bad.log", binary=True).decode("utf-8"))


class CommandLine(unittest.TestCase):
    def test_a_bad_command_line_is_logged_with_the_usage_code(self):
        with Prefix() as p:
            seed(p)
            log = DEPLOY + r"\korvane.log"
            self.assertEqual(p.run("/apply", "/log", log), {"exit": 1639, "windows": []})
            self.assertIn("ОШИБКА", p.read_file(log, binary=True).decode("utf-8"))
            self.assertEqual(p.commands().lines, [], "nothing was started")

    def test_where_nobody_can_answer_no_window_or_box_is_shown(self):
        """A forgotten switch (a file alone, or no word at all) would open the window: where nobody
        sees it, the start ends at once, before the lock, the record or the TRIM query."""
        with Prefix() as p:
            seed(p)
            p.write_file(r"C:\Korvane\office.save", "01000000000000")
            for args in (("office.save",), (), ("/unknown",), ("/?",), ("/apply",)):
                with self.subTest(args=args):
                    self.assertEqual(p.run(*args, unseen=True), {"exit": 1639, "windows": []})
            self.assertEqual(p.commands().lines, [], "nothing was started")
            self.assertIsNone(p.reg_list(r"HKLM\SOFTWARE\Korvane"), "no record was taken")
            self.assertEqual(sorted(p.listdir(r"C:\Korvane")), ["Korvane x64.exe", "office.save"])

    def test_without_a_log_the_usage_is_shown(self):
        with Prefix() as p:
            seed(p)
            app = p.start(args=("/unknown",), title="Korvane")
            box = next(w for w in app.windows() if w.visible and w.caption == "Korvane")
            self.assertTrue(any("/apply" in c.caption for c in box.walk()), "the usage names the switches")
            p.key("Return")
            app.wait_exit()
            self.assertEqual(app.proc.returncode, 1639 & 0xFF)  # Linux sees the low byte


if __name__ == "__main__":
    unittest.main()
