"""The system drive: the facts' dialog from the system menu and Ctrl+D, showing what Wine answers
(most facts unknown), /report's JSON document, and /apply on a drive of unknown type."""
import json
import os
import unittest

import korvane
from korvane import APPLIED, APPLY, EXIT, NT, OK_CYR, Box, Prefix, dismiss, main_window, seed, settle, visible_dialog
from rig import REPO, hanging_scheduler_dll
from test_undo import registry_state

DEPLOY = r"C:\Deploy"
FACTS_TITLE = "Korvane — накопитель"
CLOSE = "Закрыть"
SCREENSHOTS = os.path.join(REPO, "build", "e2e", "screenshots")

OPTION_NAMES = ["trim", "superfetchOff", "prefetcherOff", "kernelInMemory", "largeSystemCache", "ntfsMemoryUnlimited",
                "bootDefragOff", "layoutIniOff", "shortNamesOff", "indexingOff", "hibernationOff",
                "systemRestoreOff", "defragServiceOff", "pageFileClearingOff"]


def facts_dialog(app):
    def get():
        for w in app.windows():
            if w.visible and w.caption == FACTS_TITLE:
                return w
        return None
    return app.wait_for(get, 10, what="the drive facts dialog")


def facts_text(dialog):
    return dialog.control(cls="Edit").caption


class FactsDialog(unittest.TestCase):
    def close(self, p, app):
        p.click(facts_dialog(app).control(caption=CLOSE, cls="Button"))
        app.wait_for(lambda: main_window(app).enabled and not any(
            w.visible and w.caption == FACTS_TITLE for w in app.windows()), 5, what="the dialog to close")

    def test_the_system_menu_item_and_ctrl_d_show_what_wine_answers(self):
        with Prefix() as p:
            seed(p)
            app = p.start()
            w = main_window(app)
            before = [(c.caption, c.rect) for c in w.walk()]
            p.key("alt+space")  # the window's system menu; the drive's item is the last but one
            p.key("Up", "Up", "Return")
            d = facts_dialog(app)
            self.assertFalse(main_window(app).enabled, "the window waits behind its dialog")
            text = facts_text(d)
            lines = text.split("\r\n")
            if lines == [READING]:  # read on the worker: the dialog says so until the facts are in
                text = app.wait_for(lambda: (t := facts_text(facts_dialog(app))) != READING and t, 10,
                                    what="the facts in the dialog")
                lines = text.split("\r\n")
            # Wine's volume has no disk behind it: nothing is guessed.
            self.assertIn("Диски тома Windows C: неизвестно (том не лежит ни на одном диске)", lines)
            self.assertIn("TRIM: выключен в Windows, поддержка накопителем неизвестна", lines)
            self.assertTrue(any(l.startswith("Выравнивание раздела: неизвестно (") for l in lines), text)
            # Wine has no ScheduledDefrag task: on this Windows 8.1 it cannot run, and says why.
            self.assertIn("Оптимизация дисков Windows по расписанию: не может выполняться: задачи ScheduledDefrag нет",
                          lines)
            os.makedirs(SCREENSHOTS, exist_ok=True)
            p.screenshot_settled(os.path.join(SCREENSHOTS, "drive-facts-96.png"))
            self.close(p, app)

            p.key("ctrl+d")  # read afresh: the same facts
            app.wait_for(lambda: facts_text(facts_dialog(app)) == text, 10, what="the same facts again")
            p.key("Escape")
            app.wait_for(lambda: main_window(app).enabled, 5, what="Esc to close the dialog")
            w = main_window(app)
            self.assertEqual([(c.caption, c.rect) for c in w.walk()], before, "nothing on the window moved")
            settle(p, app, w)
            p.click(w.control(caption=EXIT))
            self.assertEqual(app.wait_exit(), 0)

    def test_the_dialog_at_144_dpi(self):
        with Prefix(dpi=144, desktop="1280x1000") as p:
            seed(p)
            app = p.start()
            main_window(app)
            p.key("ctrl+d")
            d = facts_dialog(app)
            self.assertEqual(d.dpi, 144)
            self.assertLessEqual(abs(d.client.width - 540 * 1.5), 1)
            for c in d.walk():
                self.assertTrue(d.client.contains(c.rect), repr(c))
            close = d.control(caption=CLOSE, cls="Button")
            self.assertLessEqual(close.font.text_cx, close.client.width)
            os.makedirs(SCREENSHOTS, exist_ok=True)
            p.screenshot_settled(os.path.join(SCREENSHOTS, "drive-facts-144.png"))
            p.key("Escape")
            app.wait_for(lambda: main_window(app).enabled, 5, what="Esc to close the dialog")

    def test_apply_on_a_drive_of_unknown_type_asks_nothing(self):
        with Prefix() as p:
            seed(p)
            app = p.start()
            p.key("ctrl+a")
            p.click(main_window(app).control(caption=APPLY))
            dismiss(p, app, APPLIED, OK_CYR)
            p.click(main_window(app).control(caption=EXIT))


class Report(unittest.TestCase):
    def test_report_writes_every_documented_field_and_changes_nothing(self):
        with Prefix() as p:
            # Windows 11 as it ships: its ProductName still says "Windows 10".
            seed(p, (NT, "CurrentBuildNumber", "sz", "26100"), (NT, "ProductName", "sz", "Windows 10 Pro"),
                 (NT, "DisplayVersion", "sz", "24H2"))
            p.write_file(DEPLOY + r"\readme.txt", "")
            before = registry_state(p)
            p.clear_commands()
            r = p.run("/report", DEPLOY + r"\inventory.json", "/log", DEPLOY + r"\korvane.log",
                      env={"TZ": "Europe/Moscow"})
            self.assertEqual(r, {"exit": 0, "windows": []})
            raw = p.read_file(DEPLOY + r"\inventory.json", binary=True)
            self.assertFalse(raw.startswith(b"\xef\xbb\xbf"), "no byte-order mark")
            doc = json.loads(raw.decode("utf-8"))
            self.assertEqual(list(doc), ["program", "generatedAt", "computer", "windows", "systemDrive", "options",
                                         "sources", "appliedAt", "originalValues"])
            # Never run here before: every value is as Windows had it, none written by Korvane.
            self.assertEqual(doc["sources"], {name: "windows" for name in OPTION_NAMES})
            self.assertEqual(doc["appliedAt"], {})
            self.assertEqual(doc["program"], "Korvane x64 2.10")
            self.assertEqual(doc["windows"], {"version": "6.3", "build": "26100", "name": "Windows 11 Pro",
                                              "productName": "Windows 10 Pro", "displayVersion": "24H2",
                                              "installationType": "Client"})
            self.assertEqual(list(doc["windows"]), ["version", "build", "name", "productName", "displayVersion",
                                                    "installationType"])
            # Moscow's time with its offset, as Windows gives it (Wine takes the zone from TZ).
            self.assertRegex(doc["generatedAt"], r"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\+03:00$")
            drive = doc["systemDrive"]
            self.assertEqual(list(drive), ["volume", "kind", "allNvme", "trimInWindows", "partitionOffset", "aligned",
                                           "scheduledOptimisation", "scheduledOptimisationState",
                                           "scheduledOptimisationBlockedBy", "disks", "unknown"])
            self.assertEqual((drive["volume"], drive["kind"], drive["disks"]), ("C:", "unknown", []))
            self.assertIs(drive["trimInWindows"], False)
            for unknown in ("partitionOffset", "aligned"):
                self.assertIsNone(drive[unknown])
                self.assertTrue(drive["unknown"][unknown], unknown)
            # Wine has no ScheduledDefrag task: it cannot run, and that is known.
            self.assertEqual((drive["scheduledOptimisation"], drive["scheduledOptimisationState"],
                              drive["scheduledOptimisationBlockedBy"]), (False, "cannotRun", ["taskMissing"]))
            self.assertEqual(list(doc["options"]), OPTION_NAMES)
            self.assertTrue(all(isinstance(v, bool) for v in doc["options"].values()))
            self.assertTrue(doc["options"]["hibernationOff"], "the prefix has no hiberfil.sys")
            self.assertFalse(doc["options"]["superfetchOff"])
            self.assertEqual(doc["originalValues"], {"recorded": False, "damaged": False, "capturedAt": None})
            # Nothing changed: no value, no record, no restore script, no command but the TRIM query.
            self.assertEqual(registry_state(p), before)
            self.assertIsNone(p.reg_get(r"HKLM\SOFTWARE\Korvane", "OriginalValues"))
            self.assertFalse([f for f in p.listdir(r"C:\Korvane") if f.endswith(".reg")])
            self.assertEqual([c.cmdline.split()[1:] for c in p.commands()],
                             [["behavior", "query", "DisableDeleteNotify"]])

            # After a start with the window, the record's time is there.
            app = p.start()
            p.click(main_window(app).control(caption=EXIT))
            app.wait_exit()
            self.assertEqual(p.run("/report", DEPLOY + r"\inventory.json")["exit"], 0)
            doc = json.loads(p.read_file(DEPLOY + r"\inventory.json", binary=True).decode("utf-8"))
            self.assertTrue(doc["originalValues"]["recorded"])
            self.assertRegex(doc["originalValues"]["capturedAt"], r"^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d$")

    def test_apply_goes_on_where_the_drive_type_is_unknown(self):
        with Prefix() as p:
            seed(p)
            p.write_file(DEPLOY + r"\tuned.txt", "01100000001010")
            log = DEPLOY + r"\korvane.log"
            self.assertEqual(p.run("/apply", DEPLOY + r"\tuned.txt", "/log", log)["exit"], 3010)
            text = p.read_file(log, binary=True).decode("utf-8")
            self.assertIn("Тип системного накопителя неизвестен: применяется без проверки.", text)
            self.assertIn("Накопитель: Диски тома Windows C: неизвестно", text)
            self.assertEqual(p.run("/apply", DEPLOY + r"\tuned.txt", "/anydrive")["exit"], 0)


READING = "Сведения о накопителе: читаю… (не дольше 10 с)"
APPLY_READING = "Перед применением читаю сведения о накопителе… (не дольше 10 с)\r\nКнопка «Нет» отменяет применение."
SCHEDULE_NO_ANSWER = "Оптимизация дисков Windows по расписанию: неизвестно (нет ответа за 10 с)"
ASKED = r"C:\e2e\scheduler-asked.txt"
CANCELLED = r"C:\e2e\scheduler-cancelled.txt"


def hang_the_scheduler(p):
    """The system folder's taskschd.dll replaced by one whose Connect never answers (the
    template's file is a hard link: it is removed, never written through)."""
    dll = r"C:\windows\system32\taskschd.dll"
    p.remove(dll)
    with open(hanging_scheduler_dll(), "rb") as f:
        p.write_file(dll, f.read())
    p.reg_set(r"HKCU\Software\Wine\DllOverrides", "taskschd", "sz", "native")


class SchedulerThatNeverAnswers(unittest.TestCase):
    """The Task Scheduler's Connect blocks: the window goes on while the worker waits, the dialog
    reads until the deadline, the pending call is cancelled, and the runs without a window go on
    past it. (Only the scheduler can be made to hang here: Wine's volume answers its storage
    queries at once.)"""

    def test_the_window_goes_on_and_the_dialog_reads_until_the_deadline(self):
        with Prefix() as p:
            seed(p)
            hang_the_scheduler(p)
            app = p.start()
            p.key("ctrl+d")
            d = facts_dialog(app)
            self.assertEqual(facts_text(d), READING)
            app.wait_for(lambda: p.exists(ASKED), 10, what="the worker inside Connect")
            os.makedirs(SCREENSHOTS, exist_ok=True)
            p.screenshot_settled(os.path.join(SCREENSHOTS, "drive-reading-96.png"))
            # The message loop goes on while the worker waits: the dialog closes, a box ticks, and
            # Ctrl+D shows the same reading.
            p.click(d.control(caption=CLOSE, cls="Button"))
            app.wait_for(lambda: main_window(app).enabled, 5, what="the dialog to close")
            hibernation = korvane.box(main_window(app), Box.HIBERNATION)
            p.click(hibernation)
            app.wait_for(lambda: korvane.box(main_window(app), Box.HIBERNATION).checked != hibernation.checked, 5,
                         what="the box to tick while the scheduler hangs")
            p.key("ctrl+d")
            self.assertEqual(facts_text(facts_dialog(app)), READING)
            self.assertFalse(p.exists(CANCELLED))
            # At the deadline: what answered, and the schedule without an answer; the call cancelled.
            lines = app.wait_for(lambda: SCHEDULE_NO_ANSWER in facts_text(facts_dialog(app)).split("\r\n") and
                                 facts_text(facts_dialog(app)).split("\r\n"), 20, what="the deadline")
            self.assertIn("Диски тома Windows C: неизвестно (том не лежит ни на одном диске)", lines)
            app.wait_for(lambda: p.exists(CANCELLED), 10, what="CancelSynchronousIo to end Connect's read")
            self.assertEqual(p.read_file(CANCELLED), "995")  # ERROR_OPERATION_ABORTED
            p.key("Escape")
            app.wait_for(lambda: main_window(app).enabled, 5, what="Esc to close the dialog")
            p.click(main_window(app).control(caption=EXIT))
            self.assertEqual(app.wait_exit(), 0)

    def test_apply_waits_at_most_the_deadline_then_applies(self):
        with Prefix() as p:
            seed(p)
            hang_the_scheduler(p)
            app = p.start()
            p.key("ctrl+a")
            p.click(main_window(app).control(caption=APPLY))
            q = visible_dialog(app, APPLY_READING)
            self.assertFalse(q.control(caption="Да", cls="Button").enabled)
            os.makedirs(SCREENSHOTS, exist_ok=True)
            p.screenshot_settled(os.path.join(SCREENSHOTS, "drive-question-reading-96.png"))
            self.assertFalse(p.commands().of("sc"), "nothing applied while it reads")
            # A drive of unknown type asks nothing: the apply goes on by itself at the deadline.
            notice = visible_dialog(app, APPLIED, timeout=20)
            self.assertTrue(p.commands().of("sc"))
            p.click(notice.control(caption=OK_CYR, cls="Button"))
            p.click(main_window(app).control(caption=EXIT))

    def test_report_and_apply_go_on_past_the_deadline(self):
        with Prefix() as p:
            seed(p)
            hang_the_scheduler(p)
            r = p.run("/report", DEPLOY + r"\inventory.json", "/log", DEPLOY + r"\report.log")
            self.assertEqual(r["exit"], 0)
            drive = json.loads(p.read_file(DEPLOY + r"\inventory.json", binary=True).decode("utf-8"))["systemDrive"]
            self.assertIsNone(drive["scheduledOptimisation"])
            self.assertEqual(drive["scheduledOptimisationState"], "unknown")
            self.assertEqual(drive["unknown"]["scheduledOptimisation"], "нет ответа за 10 с")
            p.write_file(DEPLOY + r"\tuned.txt", "01100000001010")
            log = DEPLOY + r"\korvane.log"
            self.assertEqual(p.run("/apply", DEPLOY + r"\tuned.txt", "/log", log)["exit"], 3010)
            self.assertIn("Накопитель: " + SCHEDULE_NO_ANSWER, p.read_file(log, binary=True).decode("utf-8"))


if __name__ == "__main__":
    unittest.main()
