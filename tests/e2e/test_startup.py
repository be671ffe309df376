"""Start-up gates, the window's controls, and the two exits of the real program."""
import os
import shutil
import unittest

from korvane import APPLY, CAPTIONS, EXIT, NT, Box, Prefix, box, main_window, restore_script, seed, visible_dialog

# Place and size of every option box and the two buttons (client coordinates, 96 dpi).
PLACES = {
    Box.TRIM: (21, 9, 123, 16),
    Box.SUPERFETCH: (21, 27, 166, 21),
    Box.PREFETCHER: (21, 50, 165, 16),
    Box.PAGING_EXECUTIVE: (21, 70, 243, 16),
    Box.SYSTEM_CACHE: (21, 91, 295, 16),
    Box.NTFS_MEMORY: (21, 112, 348, 16),
    Box.BOOT_DEFRAG: (21, 133, 409, 16),
    Box.LAYOUT_INI: (21, 154, 260, 16),
    Box.SHORT_NAMES: (21, 175, 314, 16),
    Box.INDEXING: (21, 195, 312, 19),
    Box.HIBERNATION: (21, 217, 220, 16),
    Box.SYSTEM_RESTORE: (21, 238, 263, 16),
    Box.DEFRAG_SERVICE: (21, 259, 254, 16),
    Box.CLEAR_PAGE_FILE: (21, 279, 278, 19),
}


class Window(unittest.TestCase):
    def test_shows_boxes_and_buttons_at_their_places(self):
        with Prefix() as p:
            seed(p)
            app = p.start()
            w = main_window(app)
            self.assertEqual((w.client.width, w.client.height), (447, 552))
            for which, (left, top, width, height) in PLACES.items():
                c = box(w, which)
                self.assertEqual((c.rel.left, c.rel.top, c.rel.width, c.rel.height), (left, top, width, height),
                                 CAPTIONS[which])
                self.assertTrue(c.visible)
                self.assertEqual(c.font.face, "Arial", CAPTIONS[which])
                self.assertEqual(c.font.height, -13, CAPTIONS[which])  # 10 points at 96 dpi
                self.assertEqual(c.font.charset, 204, CAPTIONS[which])  # Russian
            for caption, left in ((APPLY, 21), (EXIT, 172)):
                b = w.control(caption=caption, cls="Button")
                self.assertEqual((b.rel.left, b.rel.top, b.rel.width, b.rel.height), (left, 476, 147, 25))
                self.assertEqual(b.font.face, "Arial")
            self.assertEqual(w.focus.caption, CAPTIONS[Box.TRIM])


class Gates(unittest.TestCase):
    def test_second_instance_ends_silently_and_the_first_runs_on(self):
        with Prefix() as p:
            seed(p)
            first = p.start()
            second = p.start(wait_window=False)
            second.wait_exit(timeout=15)
            self.assertTrue(first.alive())
            main_window(first)
            windows = [w for w in first.windows() if w.visible]
            self.assertEqual(len(windows), 1, "the second instance showed nothing and left nothing")

    def test_second_instance_starts_no_command(self):
        with Prefix() as p:
            seed(p)
            first = p.start()
            main_window(first)  # its query has been answered
            p.clear_commands()
            p.start(wait_window=False).wait_exit(timeout=15)
            self.assertEqual(p.commands().lines, [], "the refused start ran no query")

    def test_a_copy_under_another_name_is_the_same_instance(self):
        with Prefix() as p:
            seed(p)
            first = p.start()
            main_window(first)
            shutil.copy2(p.install_program(), os.path.join(p.path, "Korvane", "ssd.exe"))
            p.clear_commands()
            p.start(exe=r"C:\Korvane\ssd.exe", wait_window=False).wait_exit(timeout=15)
            self.assertEqual(p.commands().lines, [], "the copy ended before its TRIM query")
            self.assertTrue(first.alive())

    def test_versions_before_61_end_silently(self):
        for version in ("6.0", ""):
            with self.subTest(version=version), Prefix() as p:
                seed(p, (NT, "CurrentVersion", "sz", version))
                app = p.start(wait_window=False)
                app.wait_exit(timeout=15)
                self.assertEqual(p.commands().lines, [],
                                 "nothing started, not even the TRIM query")

    def test_version_63_and_61_start(self):
        for version in ("6.3", "6.1"):
            with self.subTest(version=version), Prefix() as p:
                seed(p, (NT, "CurrentVersion", "sz", version))
                main_window(p.start())

    def test_installation_type_server_fixes_system_restore(self):
        for kind, server in (("Server", True), ("server", True), ("SERVER", False), ("Server Core", False)):
            with self.subTest(kind=kind), Prefix() as p:
                seed(p, (NT, "InstallationType", "sz", kind))
                w = main_window(p.start())
                b = box(w, Box.SYSTEM_RESTORE)
                self.assertEqual((b.checked, b.enabled), (True, False) if server else (False, True))

    def test_unwritable_directory_refuses_with_a_message(self):
        with Prefix() as p:
            seed(p)
            p.write_file(r"C:\work\C\keep.txt", "x")  # a subdirectory named like the probe
            app = p.start(cwd=r"C:\work", wait_window=False)
            box_ = visible_dialog(app, "Запуск программы невозможен! Программа будет закрыта.")
            self.assertEqual(box_.caption, "Korvane")
            self.assertFalse(any(w.controls(caption=APPLY) and w.visible for w in app.windows()))
            p.click(box_.control(caption="OK"))
            app.wait_exit(timeout=10)
            self.assertEqual(p.commands().lines, [])

    def test_existing_probe_file_is_left_alone(self):
        with Prefix() as p:
            seed(p)
            p.write_file(r"C:\work\C", b"user data\r\n")
            app = p.start(cwd=r"C:\work")
            main_window(app)
            self.assertEqual(p.read_file(r"C:\work\C", binary=True), b"user data\r\n")
            # No probe is left behind; the restore script is the program's own file.
            self.assertEqual(sorted(p.listdir(r"C:\work")), ["C", restore_script(p, r"C:\work")])


class Exits(unittest.TestCase):
    def test_exit_button_ends_the_process(self):
        with Prefix() as p:
            seed(p)
            app = p.start()
            w = main_window(app)
            p.click(box(w, Box.SHORT_NAMES))  # a change that is never applied asks nothing
            p.click(w.control(caption=EXIT))
            app.wait_exit(timeout=10)

    def test_close_button_ends_the_process(self):
        with Prefix() as p:
            seed(p)
            app = p.start()
            p.click_close(main_window(app))
            app.wait_exit(timeout=10)


if __name__ == "__main__":
    unittest.main()
