"""The right-click jump into the registry editor, with the recording regedit."""
import unittest

from korvane import LANGUAGE, LASTKEY, Box, Prefix, box, main_window, seed, settle, states, visible_dialog

WSEARCH_PATH = r"\HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\services\WSearch"
EDITOR = r"C:\windows\regedit.exe"
TARGET = r"HKLM\SOFTWARE\Target"


class Jump(unittest.TestCase):
    def test_indexing_box_writes_lastkey_ends_the_running_editor_and_starts_a_new_one(self):
        with Prefix() as p:
            seed(p)
            p.start(EDITOR, wait_window=False)  # an editor already open
            p.wait_command("regedit")
            old = p.running("regedit.exe")
            self.assertEqual(len(old), 1)
            app = p.start()
            w = main_window(app)
            before = states(w)
            # read at every jump, so one run covers the languages; the match is exact
            for language, root in (("0419", "Компьютер"), ("0409", "Computer"), ("419", "Computer")):
                with self.subTest(language=language):
                    p.reg_set(LANGUAGE, "InstallLanguage", "sz", language)
                    starts = len(p.commands().of("regedit"))
                    p.right_click(box(w, Box.INDEXING))
                    app.wait_for(lambda: len(p.commands().of("regedit")) == starts + 1, 10,
                                 what="the editor to start")
                    self.assertEqual(p.commands().of("regedit")[-1].cmdline.strip('"'), EDITOR)
                    self.assertEqual(p.commands().of("regedit")[-1].cwd.lower(), r"c:\windows\system32")
                    self.assertEqual(p.reg_get(LASTKEY, "Lastkey"), ("sz", root + WSEARCH_PATH))
                    running = app.wait_for(lambda: (lambda r: r if len(r) == 1 else None)(p.running("regedit.exe")),
                                           10, what="one editor running")
                    self.assertNotEqual(running[0]["pid"], old[0]["pid"], "the editor before was ended")
                    old = running
            self.assertEqual(states(w.refresh()), before, "a right click ticks and clears nothing")

    def test_trim_and_hibernation_boxes_have_no_jump(self):
        with Prefix() as p:
            seed(p)
            app = p.start()
            w = main_window(app)
            before = states(w)
            p.reg_set(LASTKEY, "Lastkey", "sz", "untouched")
            p.right_click(box(w, Box.TRIM))
            p.right_click(box(w, Box.HIBERNATION))
            settle(p, app, w)  # both presses handled
            self.assertEqual(p.reg_get(LASTKEY, "Lastkey"), ("sz", "untouched"))
            self.assertEqual(p.commands().of("regedit"), [])
            self.assertEqual(p.running("regedit.exe"), [])
            self.assertEqual(states(w.refresh()), before)
            p.right_click(box(w, Box.INDEXING))  # while a box with a jump has one
            p.wait_command("regedit")
            self.assertTrue(p.reg_get(LASTKEY, "Lastkey")[1].endswith(WSEARCH_PATH))

    def test_an_editor_key_made_a_registry_link_is_never_written_through(self):
        """Any process of the user can make the editor's key a link to a machine key: the jump
        refuses it and writes nothing there, nor starts the editor."""
        with Prefix() as p:
            seed(p, (LASTKEY,), (TARGET, "Lastkey", "sz", "untouched"))
            self.assertEqual(p.helper("reg-link", LASTKEY[len("HKCU\\"):], r"\Registry\Machine\SOFTWARE\Target"),
                             {"linked": True})
            self.assertEqual(p.reg_get(LASTKEY, "Lastkey"), ("sz", "untouched"), "the link leads to the target")
            app = p.start()
            w = main_window(app)
            p.right_click(box(w, Box.INDEXING))
            # As any failed write of the editor's key: the error, then the end.
            error = visible_dialog(app, "Failed to set data for 'Lastkey'. Программа будет закрыта.")
            self.assertEqual(p.reg_get(TARGET, "Lastkey"), ("sz", "untouched"))
            self.assertEqual(p.commands().of("regedit"), [])
            p.click(error.control(caption="OK"))
            app.wait_exit(timeout=10)

if __name__ == "__main__":
    unittest.main()
