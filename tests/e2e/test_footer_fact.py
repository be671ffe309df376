"""Who set the described option's value in force, beside the buttons: as in Windows on a prefix
never tuned, Korvane's after Apply with the local date it wrote it, changed after another tool
wrote the value; and how it looks beside the longest third line."""
import calendar
import os
import subprocess
import time
import unittest

from korvane import (APPLIED, APPLY, BACKGROUND, DEFRAG, EXIT, FS, PREFETCH, RESTART, RESTING, SOURCE_CHANGED,
                     SOURCE_KORVANE, SOURCE_UNKNOWN, SOURCE_WINDOWS, Box, Prefix, box, client_point, dismiss, footer,
                     main_window, seed, source_fact, visible_dialog, wait_footer, wait_source_fact)
from rig import REPO, wait_for

SHOTS = os.path.join(REPO, "build", "e2e", "screenshots")
WRITTEN_AT = r"HKLM\SOFTWARE\Korvane\WrittenAt"
PREFETCHER_ROW = ("Компонент системы,сокращающий время запуска приложений.",
                  "Для системы,установленной на SSD,абсолютно бесполезен.", "Ключ ветки реестра: EnablePrefetcher")
DEFRAG_SERVICE_ROW = ("Отключает службу дефрагментации и штатный дефрагментатор.",
                      "В Windows 8 и новее остановится и еженедельный ReTrim SSD.", "Ключ ветки реестра: Start")
TRIM_ROW = ("Очень важная команда.Обязательно должна быть включена.", "На данный момент Trim ВКЛЮЧЁН в системе.",
            "Команда: fsutil behavior set disabledeletenotify")


def korvane_fact(p, key, name):
    """The fact after Korvane wrote the value: the local date of the time the program noted under
    the value's place ("key\\name" without HKLM), in the prefix's time zone, which is the host's."""
    kind, utc = p.reg_get(WRITTEN_AT, key[len("HKLM\\"):] + "\\" + name)
    when = calendar.timegm(time.strptime(utc, "%Y-%m-%dT%H:%M:%SZ"))
    return SOURCE_KORVANE + "\r\n" + time.strftime("%d.%m.%Y", time.localtime(when))


def apply_and_dismiss(p, app):
    p.click(main_window(app).control(caption=APPLY))
    dismiss(p, app, APPLIED)


def exit_without_restart(p, app):
    p.click(main_window(app).control(caption=EXIT))
    p.click(visible_dialog(app, RESTART).control(caption="Нет"))
    app.wait_exit(10)


def ink(png, rect):
    """The bounding box (left, top, right, bottom; screen pixels, right and bottom exclusive) of
    the pixels inside rect that differ from its top-left corner's, or None."""
    raw = subprocess.run(["convert", png, "-crop", "%dx%d+%d+%d" % (rect.width, rect.height, rect.left, rect.top),
                          "+repage", "-depth", "8", "rgb:-"], capture_output=True, check=True).stdout
    back = raw[:3]
    xs, ys = [], []
    for i in range(0, len(raw), 3):
        if raw[i:i + 3] != back:
            xs.append(i // 3 % rect.width)
            ys.append(i // 3 // rect.width)
    if not xs:
        return None
    return (rect.left + min(xs), rect.top + min(ys), rect.left + max(xs) + 1, rect.top + max(ys) + 1)


def overlaps(a, b):
    return a.left < b.right and b.left < a.right and a.top < b.bottom and b.top < a.bottom


class SourceFact(unittest.TestCase):
    def test_windows_then_korvane_after_apply_then_changed_from_outside(self):
        with Prefix() as p:
            seed(p)
            app = p.start()
            w = main_window(app)
            self.assertFalse(source_fact(w).visible)
            p.move_to(box(w, Box.PREFETCHER))
            now = wait_source_fact(app, w, SOURCE_WINDOWS, "a prefix never tuned")
            self.assertEqual(footer(now), PREFETCHER_ROW)
            p.move_to(client_point(w, *BACKGROUND))
            now = wait_source_fact(app, w, None, "the fact gone with the description")
            self.assertEqual(footer(now), RESTING)

            p.click(box(w, Box.PREFETCHER))
            apply_and_dismiss(p, app)
            self.assertEqual(p.reg_get(PREFETCH, "EnablePrefetcher"), ("dword", 0))
            fact = korvane_fact(p, PREFETCH, "EnablePrefetcher")
            p.move_to(box(w, Box.PREFETCHER))
            now = wait_source_fact(app, w, fact, "after Apply")
            self.assertEqual(footer(now), PREFETCHER_ROW)
            exit_without_restart(p, app)

            # Another tool sets it; the next start reads it as it is now.
            p.reg_set(PREFETCH, "EnablePrefetcher", "dword", 2)
            app = p.start()
            w = main_window(app)
            p.move_to(box(w, Box.PREFETCHER))
            wait_source_fact(app, w, SOURCE_CHANGED, "after another tool")
            p.move_to(box(w, Box.SHORT_NAMES))  # straight onto the next option: its own fact
            wait_source_fact(app, w, SOURCE_WINDOWS, "the short-names box")

    def test_nothing_until_the_commands_of_the_apply_have_ended(self):
        """The window does not wait for sc: until it has ended, the service's start type may still
        be the old one, and no fact is shown rather than an untrue one."""
        with Prefix() as p:
            seed(p)
            p.write_file(r"C:\e2e\sc-hold.txt", "")
            app = p.start()
            w = main_window(app)
            p.click(box(w, Box.DEFRAG_SERVICE))
            apply_and_dismiss(p, app)
            p.wait_command("sc config defragsvc start= disabled")
            target = box(w, Box.DEFRAG_SERVICE)
            p.move_to(target, offset=(30, 8))
            now = wait_footer(app, w, DEFRAG_SERVICE_ROW, "the defragmentation service's row")  # handled
            self.assertFalse(source_fact(now).visible)
            p.remove(r"C:\e2e\sc-hold.txt")
            wait_for(lambda: not p.running("sc.exe") and not p.running("cmd.exe"), 20, what="the commands to end")
            self.assertEqual(p.reg_get(DEFRAG, "Start"), ("dword", 4))
            p.move_to(target, offset=(60, 8))
            wait_source_fact(app, w, korvane_fact(p, DEFRAG, "Start"), "the commands ended")

    def test_unknown_with_a_damaged_record_for_what_korvane_never_wrote(self):
        """Nothing says what Windows had: the fact says so, on two whole lines, never "как в Windows"."""
        with Prefix() as p:
            seed(p, (r"HKLM\SOFTWARE\Korvane", "OriginalValues", "binary", b"junk"))
            app = p.start()
            w = main_window(app)
            p.move_to(box(w, Box.PREFETCHER))
            now = wait_source_fact(app, w, SOURCE_UNKNOWN, "a damaged record")
            label = source_fact(now)
            drawn = ink(p.screenshot_settled(os.path.join(SHOTS, "footer-fact-unknown.png")), label.rect)
            self.assertIsNotNone(drawn)
            self.assertLess(drawn[2], label.rect.right - 1)
            self.assertLess(drawn[3], label.rect.bottom)
            self.assertGreater(drawn[3] - drawn[1], label.font.text_cy, "two lines")
            self.assertEqual(p.reg_get(r"HKLM\SOFTWARE\Korvane", "OriginalValues"), ("binary", b"junk"))
            app.kill()

    def test_beside_the_longest_third_line_at_96_and_144_dpi(self):
        """TRIM's third line is the command's, and Korvane's fact with its date the longest."""
        os.makedirs(SHOTS, exist_ok=True)
        for dpi in (96, 144):
            with self.subTest(dpi=dpi), Prefix(dpi=None if dpi == 96 else dpi, desktop="1280x1000") as p:
                seed(p)
                app = p.start()
                w = main_window(app)
                p.click(box(w, Box.TRIM))
                apply_and_dismiss(p, app)
                p.wait_command("fsutil behavior set disabledeletenotify 0")
                fact = korvane_fact(p, FS, "DisableDeleteNotification")
                p.move_to(box(w, Box.TRIM))
                wait_source_fact(app, w, fact, "TRIM applied")
                shot = p.screenshot_settled(os.path.join(SHOTS, "footer-fact-%d.png" % dpi))
                now = w.refresh()
                self.assertEqual(footer(now), TRIM_ROW)
                label = source_fact(now)
                self.assertTrue(now.client.contains(label.rect), repr(label))
                self.assertEqual((label.font.face, label.font.charset, label.font.height),
                                 ("Arial", 204, now.control(caption=TRIM_ROW[2]).font.height))
                others = [c for c in now.children if c.visible and c.hwnd != label.hwnd]
                self.assertEqual([c for c in others if overlaps(c.rect, label.rect)], [])
                # Both lines drawn whole: the text ends before the label's right and bottom edges.
                drawn = ink(shot, label.rect)
                self.assertIsNotNone(drawn)
                self.assertLess(drawn[2], label.rect.right - 1)
                self.assertLess(drawn[3], label.rect.bottom)
                self.assertGreater(drawn[3] - drawn[1], label.font.text_cy, "two lines")
                # The third line's own text stays whole left of it.
                line3 = now.control(caption=TRIM_ROW[2])
                self.assertLessEqual(line3.font.text_cx, line3.client.width)
                exit_without_restart(p, app)


if __name__ == "__main__":
    unittest.main()
