"""The real state at start, apply, the notices and the restart prompt, on the real program."""
import time
import unittest

from korvane import (APPLIED, APPLY, BOOT, DEFRAG, DEFRAG_LINK, EXIT, FS, LAYOUT, MM, PREFETCH, RESTART, SR, SYSMAIN,
                     TRIM_OFF, TRIM_ON, WSEARCH, Box, Prefix, box, main_window, no_visible_dialog, seed, settle, states,
                     visible_dialog)

# Every tweak in force, as a system tuned earlier would have it.
ALL_ON = [
    (PREFETCH, "EnableSuperfetch", "dword", 0), (PREFETCH, "EnablePrefetcher", "dword", 0),
    (MM, "DisablePagingExecutive", "dword", 1), (MM, "LargeSystemCache", "dword", 1),
    (MM, "ClearPageFileAtShutdown", "dword", 0), (FS, "NtfsMemoryUsage", "dword", 2),
    (FS, "NtfsDisable8dot3NameCreation", "dword", 1), (WSEARCH, "Start", "dword", 4),
    (DEFRAG, "Start", "dword", 4), (LAYOUT, "EnableAutoLayout", "dword", 0), (BOOT, "Enable", "sz", "N"),
    (SR, "DisableSR", "dword", 1),
]


def apply_and_confirm(test, p, app):
    w = main_window(app)
    p.click(w.control(caption=APPLY))
    notice = visible_dialog(app, APPLIED)
    p.click(notice.control(caption="ОК"))
    app.wait_for(lambda: main_window(app).enabled and no_visible_dialog(app, APPLIED), what="the notice dismissed")


class StateReading(unittest.TestCase):
    def test_every_tweak_in_force_ticks_every_box(self):
        with Prefix() as p:
            seed(p, *ALL_ON, trim=TRIM_ON)
            p.write_file(r"C:\hiberfil.sys", b"")
            app = p.start()
            w = main_window(app)
            got = states(w)
            want = {n: (True, True) for n in got}
            want[Box.HIBERNATION] = (False, True)  # the hibernation file exists
            self.assertEqual(got, want)
            self.assertFalse(w.control(caption=DEFRAG_LINK).enabled)
            p.wait_command("sc stop SysMain")
            p.wait_command("sc stop defragsvc")
            self.assertEqual(p.reg_get(SYSMAIN, "Start"), ("dword", 4))

    def test_plain_system_shows_every_box_clear(self):
        with Prefix() as p:
            seed(p)
            w = main_window(p.start())
            got = states(w)
            want = {n: (False, True) for n in got}
            want[Box.HIBERNATION] = (True, True)  # no hibernation file
            self.assertEqual(got, want)
            self.assertTrue(w.control(caption=DEFRAG_LINK).enabled)

    def test_trim_answers(self):
        for answer, on in (("DisableDeleteNotify = 0\r\n", True), (TRIM_ON, True), ("DisableDeleteNotify = 1\r\n", False),
                           (TRIM_OFF, False), (None, False)):
            with self.subTest(answer=answer), Prefix() as p:
                seed(p, (PREFETCH, "EnablePrefetcher", "dword", 0), trim=answer)
                w = main_window(p.start())
                self.assertEqual(box(w, Box.TRIM).checked, on)
                self.assertTrue(box(w, Box.PREFETCHER).checked, "the rest of the state is read whatever the answer")

    def test_slow_trim_answer_is_judged_before_the_window_appears(self):
        with Prefix() as p:
            seed(p)
            p.fsutil_answer(TRIM_ON, delay_ms=2000)
            app = p.start(wait_window=False)
            first = main_window(app, timeout=30)  # the first sight of the shown window
            self.assertTrue(box(first, Box.TRIM).checked, "the answer was judged before the window appeared")
            query = p.commands().of("fsutil")[0]
            self.assertEqual(query.cmdline.lower(), r'"c:\windows\system32\fsutil.exe" behavior query disabledeletenotify',
                             "fsutil by its full path, no command interpreter between")
            self.assertEqual(query.cwd.lower(), r"c:\windows\system32")

    def test_trim_query_that_hangs_or_never_stops_is_ended(self):
        for delay, endless, on in ((45000, False, False), (None, True, True)):
            with self.subTest(delay=delay, endless=endless), Prefix() as p:
                seed(p, (PREFETCH, "EnablePrefetcher", "dword", 0))
                p.fsutil_answer(TRIM_ON, delay_ms=delay, endless=endless)
                t0 = time.time()
                w = main_window(p.start(timeout=60), timeout=30)
                self.assertLess(time.time() - t0, 45, "the query is ended after about 30 s")
                self.assertEqual(box(w, Box.TRIM).checked, on, "a silent query counts as off; the first line still counts")
                self.assertTrue(box(w, Box.PREFETCHER).checked)
                self.assertFalse(p.running("fsutil.exe"), "the query and its tool were ended")

    def test_fresh_system_gets_the_defaults_as_dwords(self):
        with Prefix() as p:
            seed(p, (PREFETCH, "EnableSuperfetch"), (PREFETCH, "EnablePrefetcher"), (MM, "DisablePagingExecutive"),
                 (MM, "LargeSystemCache"), (FS, "NtfsMemoryUsage"), (FS, "NtfsDisable8dot3NameCreation"),
                 (MM, "ClearPageFileAtShutdown"), (LAYOUT, "EnableAutoLayout"))
            w = main_window(p.start())
            for key, name, value in ((PREFETCH, "EnableSuperfetch", 3), (PREFETCH, "EnablePrefetcher", 3),
                                     (MM, "DisablePagingExecutive", 0), (MM, "LargeSystemCache", 0),
                                     (FS, "NtfsMemoryUsage", 0), (FS, "NtfsDisable8dot3NameCreation", 2),
                                     (MM, "ClearPageFileAtShutdown", 0)):
                self.assertEqual(p.reg_get(key, name), ("dword", value), name)
            self.assertIsNone(p.reg_get(LAYOUT, "EnableAutoLayout"), "a value-present option is never created")
            self.assertTrue(box(w, Box.CLEAR_PAGE_FILE).checked)

    def test_search_service_without_delayed_start_is_ticked_and_fixed(self):
        with Prefix() as p:
            seed(p, (WSEARCH, "DelayedAutoStart"))
            w = main_window(p.start())
            self.assertEqual((box(w, Box.INDEXING).checked, box(w, Box.INDEXING).enabled), (True, False))

    def test_another_working_directory_still_shows_the_truth(self):
        with Prefix() as p:
            seed(p, *ALL_ON, trim=TRIM_ON)
            w = main_window(p.start(cwd=r"C:\users"))
            self.assertTrue(all(checked for n, (checked, _) in states(w).items() if n != Box.HIBERNATION))
            self.assertFalse(p.exists(r"C:\users\trim.txt") or p.exists(r"C:\Korvane\trim.txt"))

    def test_value_of_wrong_type_ends_the_start_with_nothing_written_after(self):
        with Prefix() as p:
            seed(p, (LAYOUT, "EnableAutoLayout", "sz", "0"), (PREFETCH, "EnableSuperfetch", "dword", 0))
            app = p.start(wait_window=False)
            msg = visible_dialog(app, "Invalid data type for 'EnableAutoLayout'. Программа будет закрыта.")
            self.assertEqual(msg.caption, "Korvane")
            p.click(msg.control(caption="OK"))
            app.wait_exit(timeout=10)
            self.assertEqual(p.reg_get(SYSMAIN, "Start"), ("dword", 2), "the Superfetch step never ran")
            self.assertNotIn("sc stop SysMain", p.commands())


class Apply(unittest.TestCase):
    def test_one_ticked_box_is_written_with_the_commands_and_the_notice(self):
        with Prefix() as p:
            seed(p)
            app = p.start()
            w = main_window(app)
            p.click(box(w, Box.PREFETCHER))
            p.click(w.control(caption=APPLY))
            notice = visible_dialog(app, APPLIED)
            self.assertFalse(main_window(app).enabled)
            self.assertEqual((notice.client.width, notice.client.height), (310, 75))
            text = notice.control(caption=APPLIED)
            self.assertEqual((text.rel.left, text.rel.width), (0, 310))
            self.assertEqual(text.style & 0x3, 0x1, "centred (SS_CENTER)")
            self.assertEqual(p.reg_get(PREFETCH, "EnablePrefetcher"), ("dword", 0))
            self.assertEqual(p.reg_get(MM, "ClearPageFileAtShutdown"), ("dword", 1))
            p.wait_command("sc config SysMain start= auto")
            p.wait_command("powercfg /h off")
            p.click(notice.control(caption="ОК"))
            app.wait_for(lambda: no_visible_dialog(app, APPLIED) and main_window(app).enabled, what="dismissed")

    def test_nothing_changed_shows_no_notice(self):
        with Prefix() as p:
            seed(p)
            app = p.start()
            w = main_window(app)
            p.click(w.control(caption=APPLY))
            settle(p, app, w)  # the click has been handled in full
            self.assertIn("sc config SysMain start= auto", p.commands())
            self.assertTrue(no_visible_dialog(app, APPLIED))
            self.assertTrue(main_window(app).enabled)

    def test_alt_f4_on_the_notice_dismisses_it(self):
        with Prefix() as p:
            seed(p)
            app = p.start()
            w = main_window(app)
            p.click(box(w, Box.PAGING_EXECUTIVE))
            p.click(w.control(caption=APPLY))
            visible_dialog(app, APPLIED)
            p.key("alt+F4")
            app.wait_for(lambda: no_visible_dialog(app, APPLIED) and main_window(app).enabled, what="dismissed")
            w = main_window(app)
            p.click(box(w, Box.SYSTEM_CACHE))
            app.wait_for(lambda: box(main_window(app), Box.SYSTEM_CACHE).checked, what="the window takes clicks again")
            self.assertTrue(app.alive())


class Exit(unittest.TestCase):
    def test_exit_after_an_applied_change_offers_the_restart_and_no_ends(self):
        with Prefix() as p:
            seed(p)
            app = p.start()
            p.click(box(main_window(app), Box.SHORT_NAMES))
            apply_and_confirm(self, p, app)
            p.click(main_window(app).control(caption=EXIT))
            prompt = visible_dialog(app, RESTART)
            self.assertFalse(main_window(app).enabled)
            self.assertEqual([b.caption for b in prompt.controls(cls="Button")], ["Да", "Нет"])
            p.wait_command("sc start SysMain")
            p.click(prompt.control(caption="Нет"))
            app.wait_exit(timeout=10)

    def test_closing_after_clearing_superfetch_starts_sysmain_without_prompt(self):
        with Prefix() as p:
            seed(p, (PREFETCH, "EnableSuperfetch", "dword", 0))
            app = p.start()
            p.click(box(main_window(app), Box.SUPERFETCH))  # clear it
            apply_and_confirm(self, p, app)
            self.assertEqual(p.reg_get(PREFETCH, "EnableSuperfetch"), ("dword", 3))
            p.click_close(main_window(app))
            app.wait_exit(timeout=10)
            p.wait_command("sc start SysMain")

    def test_yes_waits_for_the_exit_commands_then_restarts(self):
        with Prefix() as p:
            seed(p)
            app = p.start()
            p.click(box(main_window(app), Box.NTFS_MEMORY))
            apply_and_confirm(self, p, app)
            p.click(main_window(app).control(caption=EXIT))
            prompt = visible_dialog(app, RESTART)
            p.click(prompt.control(caption="Да"))
            app.wait_exit(timeout=40)
            self.assertIn("sc start SysMain", p.commands())


if __name__ == "__main__":
    unittest.main()
