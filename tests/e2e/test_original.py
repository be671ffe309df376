"""The original settings one option at a time: the window's dialog (system menu, Ctrl+R) with a row
per option, giving back one option from it, and /restore with option names; every other value of
the options' keys compared byte for byte."""
import unittest

from korvane import (APPLIED, APPLY, BOOT, CAPTIONS, DEFRAG, EXIT, FS, LAYOUT, MM, OK_CYR, PREFETCH, RESTART, SR,
                     SYSMAIN, WSEARCH, Box, Prefix, box, dismiss, main_window, seed, settle, states, visible_dialog)
from rig import CONSOLE_PROGRAM

TITLE = "Korvane — исходные настройки"
GIVE_BACK = "Вернуть выбранные"
CLOSE = "Закрыть"
GIVEN_BACK = "Исходные настройки возвращены."
POWER = r"HKLM\SYSTEM\CurrentControlSet\Control\Power"
# Every key an option's values stand in.
OPTION_KEYS = [MM, PREFETCH, FS, WSEARCH, DEFRAG, SYSMAIN, LAYOUT, BOOT, SR, POWER]
BS_TYPEMASK, BS_CHECKBOX = 0x0F, 2


def values(p):
    """Every value under the options' keys: {(key, name): (type, value)}."""
    out = {}
    for key, r in zip(OPTION_KEYS, p.reg_batch([("list", k) for k in OPTION_KEYS])):
        for v in ([] if r["error"] else r["values"]):
            out[(key, v["name"])] = (v["type"], v["data"])
    return out


def changed(before, after):
    return {kn for kn in set(before) | set(after) if before.get(kn) != after.get(kn)}


def dialog(app):
    def get():
        for w in app.windows():
            if w.visible and w.caption == TITLE:
                return w
        return None
    return app.wait_for(get, 10, what="the original settings dialog")


def rows(d):
    """{option caption: the row's check box, or None where the row says why not}, in the window's order."""
    captions = {c.strip(): b for b, c in CAPTIONS.items()}
    labels = [c for c in d.children if c.cls == "Static" and c.caption in captions]
    boxes = [c for c in d.children if c.cls == "Button" and c.style & BS_TYPEMASK == BS_CHECKBOX]
    out = {}
    for label in sorted(labels, key=lambda c: c.rect.top):
        row = [b for b in boxes if b.visible and abs(b.rect.top - label.rect.top) < label.rect.height]
        out[label.caption] = row[0] if row else None
    return out


def tuned(p, *which):
    """The boxes ticked and applied; the notice dismissed. The window stays open."""
    app = p.start()
    w = main_window(app)
    for b in which:
        p.click(box(w, b))
    p.click(w.control(caption=APPLY))
    dismiss(p, app, APPLIED, OK_CYR)
    return app


class Dialog(unittest.TestCase):
    def test_opens_from_the_system_menu_and_ctrl_r_with_a_row_per_option(self):
        with Prefix() as p:
            seed(p)
            app = p.start()
            w = main_window(app)
            settle(p, app, w)
            before = [(c.caption, c.rect) for c in main_window(app).walk()]
            p.key("alt+space")  # the window's system menu; the original settings are its last item
            p.key("Up", "Return")
            d = dialog(app)
            self.assertFalse(main_window(app).enabled, "the window waits behind its dialog")
            self.assertEqual(list(rows(d)), [c.strip() for c in CAPTIONS.values()])
            self.assertTrue(all(b is None for b in rows(d).values()), "an untouched PC has nothing to give back")
            self.assertTrue(any(c.caption.startswith("Исходные настройки этого компьютера сохранены ")
                                for c in d.children), "the first line says when the record was made")
            # F1: Wine has no desktop shell; the dialog says where its page is.
            p.key("F1")
            app.wait_for(lambda: dialog(app).control(caption="Нет файла справки: C:\\Korvane\\Korvane.chm"), 5,
                         what="F1's line in the dialog")
            p.key("Escape")
            app.wait_for(lambda: main_window(app).enabled, 5, what="Esc to close the dialog")

            p.key("ctrl+r")
            d = dialog(app)
            p.click(d.control(caption=CLOSE, cls="Button"))
            app.wait_for(lambda: main_window(app).enabled, 5, what="Закрыть to close the dialog")
            w = main_window(app)
            settle(p, app, w)
            w = main_window(app)
            self.assertEqual([(c.caption, c.rect) for c in w.walk()], before, "nothing on the window moved")
            self.assertEqual(p.commands().of("sc"), [], "opening it changed nothing")
            p.click(w.control(caption=EXIT))
            self.assertEqual(app.wait_exit(), 0)

    def test_giving_back_one_option_changes_only_its_values_and_the_box_follows(self):
        with Prefix() as p:
            seed(p)
            app = tuned(p, Box.SUPERFETCH, Box.PREFETCHER, Box.INDEXING)
            tuned_values = values(p)
            p.key("ctrl+r")
            d = dialog(app)
            offered = rows(d)
            for b in (Box.SUPERFETCH, Box.PREFETCHER, Box.INDEXING):
                self.assertIsNotNone(offered[CAPTIONS[b].strip()], b)
            self.assertIsNone(offered[CAPTIONS[Box.SHORT_NAMES].strip()])
            p.clear_commands()
            p.click(offered[CAPTIONS[Box.SUPERFETCH].strip()])
            p.click(dialog(app).control(caption=GIVE_BACK, cls="Button"))
            dismiss(p, app, GIVEN_BACK, OK_CYR)
            self.assertEqual(changed(tuned_values, values(p)),
                             {(PREFETCH, "EnableSuperfetch"), (SYSMAIN, "Start")})
            self.assertEqual(p.reg_get(PREFETCH, "EnableSuperfetch"), ("dword", 3))
            self.assertEqual(p.reg_get(SYSMAIN, "Start"), ("dword", 2))
            self.assertIn("sc config SysMain start= auto", p.commands())
            s = states(main_window(app))
            self.assertEqual((s[Box.SUPERFETCH], s[Box.PREFETCHER], s[Box.INDEXING]),
                             ((False, True), (True, True), (True, True)))
            # Leaving asks for the restart Superfetch needs, as after an apply.
            p.click(main_window(app).control(caption=EXIT))
            p.click(visible_dialog(app, RESTART).control(caption="Нет"))
            self.assertEqual(app.wait_exit(), 0)


class RestoreByName(unittest.TestCase):
    def test_named_options_go_back_and_nothing_else(self):
        with Prefix() as p:
            seed(p)
            p.write_file(r"C:\Deploy\all.txt", "01111111111111")
            self.assertEqual(p.run("/apply", r"C:\Deploy\all.txt", exe=CONSOLE_PROGRAM)["exit"], 3010)
            tuned_values = values(p)
            p.clear_commands()
            self.assertEqual(p.run("/restore", "superfetchOff,indexingOff", exe=CONSOLE_PROGRAM),
                             {"exit": 3010, "windows": []})
            self.assertEqual(changed(tuned_values, values(p)),
                             {(PREFETCH, "EnableSuperfetch"), (SYSMAIN, "Start"), (WSEARCH, "Start")})
            self.assertEqual(p.reg_get(WSEARCH, "Start"), ("dword", 2))
            sc = p.commands().of("sc")
            self.assertEqual(len(sc), 2, sc.lines)
            self.assertIn("sc config SysMain start= auto", sc)
            self.assertIn("sc config WSearch start= delayed-auto", sc)

    def test_a_name_it_does_not_know_changes_nothing(self):
        with Prefix() as p:
            seed(p)
            p.write_file(r"C:\Deploy\all.txt", "01111111111111")
            self.assertEqual(p.run("/apply", r"C:\Deploy\all.txt", exe=CONSOLE_PROGRAM)["exit"], 3010)
            tuned_values = values(p)
            p.clear_commands()
            self.assertEqual(p.run("/restore", "nonsense", exe=CONSOLE_PROGRAM), {"exit": 1639, "windows": []})
            self.assertEqual(changed(tuned_values, values(p)), set())
            self.assertEqual(p.commands().lines, [])


if __name__ == "__main__":
    unittest.main()
