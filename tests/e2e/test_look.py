"""What a Windows user sees: places and fonts at several densities, every caption whole on one
line, and screenshots of the main window and each notice (build/e2e/screenshots)."""
import os
import unittest

from korvane import (APPLIED, APPLY, DAMAGED, EXIT, LOAD_LINK, LOADED, OK_LAT, PAGE_LINE, REFUSED, RESTART, RESTING,
                     SAVE_LINK, SAVED, Box, Prefix, box, dismiss, help_line, main_window, no_help_line, seed,
                     visible_dialog)
from rig import REPO

SHOTS = os.path.join(REPO, "build", "e2e", "screenshots")
DESKTOP = "1280x1000"  # tall enough for the 828-pixel client area at 144 dpi
BS_TYPEMASK, BS_CHECKBOX, BS_AUTOCHECKBOX = 0x0F, 2, 3


def prefix(dpi):
    return Prefix(dpi=None if dpi == 96 else dpi, desktop=DESKTOP)


def clipped(window, dpi):
    """Captions of the window's visible controls that do not fit their control on one line: the
    caption measured in the control's own font against its client area (a check box's text starts
    after its box and a gap of half a "0", as the button control draws it)."""
    out = []
    for c in window.walk():
        if not c.visible or not c.caption or c.font is None:
            continue
        room = c.client.width
        if c.cls == "Button" and c.style & BS_TYPEMASK in (BS_CHECKBOX, BS_AUTOCHECKBOX):
            room -= 12 * dpi // 96 + 1 + c.font.zero_cx // 2
        if c.font.text_cx > room or c.font.text_cy > c.client.height:
            out.append("%r: text %dx%d in %dx%d" % (c.caption, c.font.text_cx, c.font.text_cy, room,
                                                     c.client.height))
    return out


class Look(unittest.TestCase):
    def test_window_at_96_and_144_dpi(self):
        os.makedirs(SHOTS, exist_ok=True)
        design = {}
        for dpi in (96, 144):
            with self.subTest(dpi=dpi), prefix(dpi) as p:
                seed(p)
                w = main_window(p.start())
                p.screenshot_settled(os.path.join(SHOTS, "window-%d.png" % dpi))
                self.assertEqual(w.dpi, dpi)
                scale = dpi / 96
                # the client area and every visible control stay whole and inside it
                self.assertLessEqual(abs(w.client.width - 447 * scale), 1)
                self.assertLessEqual(abs(w.client.height - 552 * scale), 1)
                shown = [c for c in w.children if c.visible]
                for c in shown:
                    self.assertTrue(w.client.contains(c.rect), repr(c))
                    self.assertEqual((c.font.face, c.font.charset), ("Arial", 204), repr(c))  # Russian
                if dpi == 96:
                    design = {c.id: (c.rel, c.font.height) for c in shown}
                    continue
                for c in shown:
                    rel, height = design[c.id]
                    # labels size themselves to their text, so only their places scale exactly;
                    # the load link follows the save link one pixel after its text
                    if c.caption == LOAD_LINK:
                        self.assertEqual(c.rel.left, w.control(caption=SAVE_LINK).rel.right + 1)
                        rel = rel._replace(left=c.rel.left / scale)
                    for got, want in list(zip(c.rel, rel))[:2 if c.cls == "Static" else 4]:
                        self.assertLessEqual(abs(got - want * scale), 1.5, repr(c))
                    self.assertEqual(c.font.height, round(height * scale), repr(c))

    def test_no_caption_is_clipped_or_wrapped(self):
        """The main window, the notices' texts and the restart prompt, at 96, 120 and 144 dpi."""
        os.makedirs(SHOTS, exist_ok=True)
        for dpi in (96, 120, 144):
            with self.subTest(dpi=dpi), prefix(dpi) as p:
                seed(p)
                app = p.start()
                w = main_window(app)
                self.assertEqual(clipped(w, dpi), [], "main window")

                def check(text, name, button="ОК"):
                    d = visible_dialog(app, text)
                    self.assertEqual(clipped(d, dpi), [], name)
                    if dpi != 120:
                        p.screenshot_settled(os.path.join(SHOTS, "%s-%d.png" % (name, dpi)))
                    if button:
                        dismiss(p, app, text, button)

                p.click(box(w, Box.SHORT_NAMES))
                p.click(w.control(caption=SAVE_LINK))
                check(REFUSED, "notice-save-refused")  # the longest text
                p.click(w.control(caption=APPLY))
                check(APPLIED, "notice-applied")
                p.click(w.control(caption=SAVE_LINK))
                check(SAVED, "notice-saved")
                p.click(w.control(caption=LOAD_LINK))
                check(LOADED, "notice-loaded")
                p.write_file(r"C:\Korvane\Save", b"damaged")
                p.click(w.control(caption=LOAD_LINK))
                check(DAMAGED, "notice-damaged", OK_LAT)
                p.key("F1")
                check(no_help_line(r"C:\Korvane"), "notice-no-help")
                p.write_file(r"C:\Korvane\Korvane.chm", b"ITSF")
                p.key("F1")  # no desktop shell under Wine: where help and the page are
                check(help_line(r"C:\Korvane"), "notice-help")
                p.click(w.control(caption=RESTING[0]))
                check(PAGE_LINE, "notice-page")
                p.click(w.control(caption=EXIT))
                check(RESTART, "restart-prompt", None)
                p.click(visible_dialog(app, RESTART).control(caption="Нет"))
                app.wait_exit(10)


    def test_the_original_settings_dialog_at_96_and_144_dpi(self):
        """Every row whole on one line, inside the dialog and the screen, beside a tuned window."""
        from test_original import dialog, tuned
        os.makedirs(SHOTS, exist_ok=True)
        for dpi in (96, 144):
            with self.subTest(dpi=dpi), prefix(dpi) as p:
                seed(p)
                app = tuned(p, Box.SUPERFETCH, Box.INDEXING, Box.BOOT_DEFRAG)
                p.key("ctrl+r")
                d = dialog(app)
                p.screenshot_settled(os.path.join(SHOTS, "original-settings-%d.png" % dpi))
                self.assertEqual(d.dpi, dpi)
                self.assertEqual(clipped(d, dpi), [])
                for c in d.children:
                    if c.visible:
                        self.assertTrue(d.client.contains(c.rect), repr(c))
                width, height = (int(x) for x in DESKTOP.split("x"))
                self.assertTrue(0 <= d.rect.left and d.rect.right <= width and 0 <= d.rect.top
                                and d.rect.bottom <= height, repr(d.rect))
                p.key("Escape")
                app.wait_for(lambda: main_window(app).enabled, 5, what="Esc to close the dialog")


if __name__ == "__main__":
    unittest.main()
