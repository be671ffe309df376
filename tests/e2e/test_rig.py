"""Self-tests of the rig, run against the stand-in program."""
import os
import unittest

from rig import Prefix

SYS32 = r"C:\windows\system32"


class Fakes(unittest.TestCase):
    def test_trim_query_reads_answer_through_console_redirect(self):
        for answer, delay, checked in [("DisableDeleteNotify = 0\r\n", 400, True),
                                       (b"DisableDeleteNotify = 1\r\n", None, False),
                                       (None, None, False)]:
            with self.subTest(answer=answer), Prefix() as p:
                p.fsutil_answer(answer, delay_ms=delay)
                app = p.start_standin()
                box = app.window("Korvane").control(caption="Включить Trim")
                self.assertEqual(box.checked, checked)
                [q] = p.commands()
                self.assertEqual((q.tool, q.cwd), ("fsutil", r"C:\Korvane"))
                self.assertIn("behavior query DisableDeleteNotify", q.cmdline)
                self.assertEqual(p.read_file(r"C:\Korvane\trim.txt").strip() == "DisableDeleteNotify = 0", checked)

    def test_console_in_system32_runs_fakes_not_builtins(self):
        with Prefix() as p:
            app = p.start_standin(cwd=SYS32)
            p.clear_commands()
            p.click(app.window("Korvane").control(caption="Применить"))
            p.wait_command("wmic pagefileset delete")
            log = p.commands()
            self.assertEqual([c.tool for c in log if c.tool != "regedit"], ["sc", "powercfg", "wmic"])
            self.assertIn("sc stop SysMain", log)
            self.assertIn("powercfg /h off", log)
            self.assertTrue(all(c.cwd.lower() == SYS32.lower() for c in log.of("sc") + log.of("wmic")))
            p.wait_command("regedit")
            app.wait_for(lambda: p.running("regedit.exe"), 5, what="regedit running")
            self.assertTrue(app.alive())

    def test_remove_wmic(self):
        with Prefix() as p:
            p.remove_wmic()
            self.assertFalse(p.exists(r"C:\windows\system32\wbem\wmic.exe"))
            self.assertFalse(p.exists(r"C:\windows\system32\wmic.exe"))
            self.assertTrue(p.exists(r"C:\windows\system32\sc.exe"))


class Registry(unittest.TestCase):
    KEY = r"HKLM\SOFTWARE\KorvaneE2E\Sub"

    def test_round_trip_of_all_types_in_one_batch(self):
        values = [("d", "dword", 0xFFFFFFFF), ("s", "sz", "Привет"), ("e", "expand_sz", r"%SystemRoot%\x"),
                  ("m", "multi_sz", ["a", "", "Б"][:1] + ["Б"]), ("b", "binary", b"\x00\x01\xff"),
                  ("n", "none", b""), ("q", "qword", 2 ** 40), ("", "sz", "default")]
        with Prefix() as p:
            p.reg_seed([(self.KEY, n, t, v) for n, t, v in values] + [(self.KEY + r"\Child", "x", "dword", 1)])
            for n, t, v in values:
                self.assertEqual(p.reg_get(self.KEY, n), (t, v), n)
            listing = p.reg_list(self.KEY)
            self.assertEqual(listing["subkeys"], ["Child"])
            self.assertEqual(listing["values"]["s"], ("sz", "Привет"))
            # Written to the 64-bit view, not under Wow6432Node.
            self.assertIsNone(p.reg_list(r"HKLM\SOFTWARE\Wow6432Node\KorvaneE2E"))
            p.reg_delete(self.KEY, "d")
            self.assertIsNone(p.reg_get(self.KEY, "d"))
            self.assertEqual(p.reg_get(self.KEY, "s"), ("sz", "Привет"))
            p.reg_delete(r"HKLM\SOFTWARE\KorvaneE2E")
            self.assertIsNone(p.reg_list(r"HKLM\SOFTWARE\KorvaneE2E"))
            self.assertIsNone(p.reg_get(r"HKLM\SOFTWARE\Nope", "x"))


class Input(unittest.TestCase):
    def test_pointer_lands_on_client_coordinates(self):
        with Prefix() as p:
            app = p.start_standin()
            w = app.window("Korvane")
            last = lambda: app.window("Korvane").control(id=105).caption  # noqa: E731
            for click, word in [(p.click, "left"), (p.right_click, "right"), (p.middle_click, "middle")]:
                click((w.client.left + 300, w.client.top + 200))
                app.wait_for(lambda: last() == word + " 300,200", 5, what=word + " click at 300,200: " + last())
            p.middle_click_at(w.client.left + 7, w.client.top + 250)
            app.wait_for(lambda: last() == "middle 7,250", 5, what="middle click at 7,250")

    def test_check_box_toggles_and_keyboard_reaches_focused_control(self):
        with Prefix() as p:
            app = p.start_standin()
            w = app.window("Korvane")
            box = w.control(caption="Включить Trim")
            self.assertFalse(box.checked)
            p.click(box)
            app.wait_for(lambda: app.window("Korvane").control(id=101).checked, 5, what="box checked")
            edit = w.control(id=104)
            p.click(edit)
            app.wait_for(lambda: app.window("Korvane").focus.hwnd == edit.hwnd, 5, what="edit focused")
            # Keys of the X keymap only: xdotool types other characters by remapping a key for a
            # moment, and Wine may read the key after the mapping was put back.
            p.type("abc xyz")
            app.wait_for(lambda: app.window("Korvane").control(id=104).caption == "abc xyz", 5, what="typed text")
            p.key("ctrl+a")
            app.wait_for(lambda: app.window("Korvane").control(id=105).caption == "key ctrl 65", 5, what="ctrl+a")
            w = app.window("Korvane")
            self.assertTrue(w.active and w.foreground)

    def test_close_button_and_alt_f4_end_the_program(self):
        for how in ("close button", "alt+F4"):
            with self.subTest(how), Prefix() as p:
                app = p.start_standin()
                w = app.window("Korvane")
                if how == "close button":
                    p.click_close(w)
                else:
                    p.click(w.control(id=103))
                    p.key("alt+F4")
                self.assertEqual(app.wait_exit(10), 0)

    def test_screenshot(self):
        with Prefix() as p:
            p.start_standin()
            path = p.screenshot(os.path.join(p.root, "shot.png"))
            with open(path, "rb") as f:
                self.assertEqual(f.read(8), b"\x89PNG\r\n\x1a\n")


class Snapshots(unittest.TestCase):
    def test_a_snapshot_starts_nothing_in_the_program(self):
        """Under Wine a thread made in another process is created there by a signal handler, which
        deadlocks a program caught in fork() by its CreateProcess: fonts are read without one."""
        with Prefix() as p:
            app = p.start_standin()
            count = r"C:\e2e\standin-threads.txt"
            threads = lambda: int(p.read_file(count)) if p.exists(count) else 0  # noqa: E731
            before = threads()
            for _ in range(3):
                self.assertEqual(app.window("Korvane").control(id=101).font.face, "Tahoma")
            self.assertEqual(threads(), before)


class Dpi(unittest.TestCase):
    def test_prefix_dpi_reaches_program(self):
        for dpi in (96, 144):
            with self.subTest(dpi=dpi), Prefix(dpi=dpi) as p:
                w = p.start_standin().window("Korvane")
                self.assertEqual(w.control(id=103).caption, "dpi=%d" % dpi)
                self.assertEqual(w.control(id=101).font.height, -round(8 * dpi / 72))
                self.assertEqual(w.control(id=101).font.face, "Tahoma")


if __name__ == "__main__":
    unittest.main()
