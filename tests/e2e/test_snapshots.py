"""Save and load of the option boxes through the two links, with their notices."""
import unittest

from korvane import (APPLIED, APPLY, CAPTIONS, DAMAGED, LOAD_LINK, LOADED, OK_LAT, REFUSED, SAVE_LINK, SAVED, Box,
                     Prefix, box, dismiss, main_window, no_visible_dialog, seed, states, visible_dialog)


class Save(unittest.TestCase):
    def test_refused_while_pending_then_saved_after_apply(self):
        with Prefix() as p:
            seed(p)
            app = p.start()
            w = main_window(app)
            p.click(box(w, Box.SHORT_NAMES))  # ShortNames, position 9
            p.click(w.control(caption=SAVE_LINK))
            d = visible_dialog(app, REFUSED)
            self.assertFalse(w.refresh().enabled, "the notice disables the main window")
            self.assertFalse(p.exists(r"C:\Korvane\Save"))
            dismiss(p, app, REFUSED)
            self.assertTrue(w.refresh().enabled)
            p.click(w.control(caption=APPLY))
            dismiss(p, app, APPLIED)
            p.click(w.control(caption=SAVE_LINK))
            visible_dialog(app, SAVED)
            self.assertEqual(p.read_file(r"C:\Korvane\Save", binary=True), b"00000000101000")  # hibernation is off: no hiberfil.sys
            dismiss(p, app, SAVED)
            self.assertTrue(no_visible_dialog(app, REFUSED))


class Load(unittest.TestCase):
    def test_damaged_files_change_nothing_and_a_valid_one_ticks(self):
        with Prefix() as p:
            seed(p)
            app = p.start()
            w = main_window(app)
            before = states(w)
            for content in (b"0000000000000", b"000000000000000", b"0000000 000000", b"00000000000002", b""):
                with self.subTest(content=content):
                    p.write_file(r"C:\Korvane\Save", content)
                    p.click(w.control(caption=LOAD_LINK))
                    dismiss(p, app, DAMAGED, button=OK_LAT)
                    self.assertEqual(states(w.refresh()), before)
            p.write_file(r"C:\Korvane\Save", b"11111111111111\r\nmore text")
            p.click(w.control(caption=LOAD_LINK))
            visible_dialog(app, LOADED)
            self.assertEqual(states(w.refresh()), {n: (True, True) for n in CAPTIONS})
            dismiss(p, app, LOADED)


if __name__ == "__main__":
    unittest.main()
