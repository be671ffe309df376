"""The finished window with real pointer and keys: hover footer, keys, colour and help."""
import os
import unittest

from korvane import (APPLY, BACKGROUND, CAPTIONS, LINK_HINT, PAGE_LINE, PAGEFILE_LINK, RESTING, SAVE_LINK, SAVED,
                     SHORT_NAMES_ROW, TRIM_ON, WSEARCH, Box, Prefix, box, client_point, dismiss, footer, help_line,
                     main_window, marker, no_help_line, pixel, seed, settle, states, visible_dialog, wait_footer)


class Hover(unittest.TestCase):
    ROWS = [  # box or link caption, the three lines, marker offset
        (Box.SUPERFETCH, ("Поддерживает и улучшает производительность системы.",
             "Однако для SSD эта служба совершенно не нужна.", "Ключ ветки реестра: EnableSuperfetch"), 2),
        (Box.TRIM, ("Очень важная команда.Обязательно должна быть включена.",
             "На данный момент Trim ОТКЛЮЧЁН.Рекомендуется включить.",
             "Команда: fsutil behavior set disabledeletenotify"), -1),
        (Box.SYSTEM_RESTORE, ("Отключает защиту системы и восстановление системы.",
             "Можно отключить при небольшой ёмкости SSD.", "Ключ ветки реестра: DisableSR"), -1),
        (Box.INDEXING, ("Отключает службу индексирования Windows.",
             "Можно отключить,если используете стороннюю программу поиска.", "Ключ ветки реестра: Start"), 1),
        (Box.CLEAR_PAGE_FILE, ("Отключает очистку файла подкачки при перезагрузке системы.",
              "Рекомендуется при размещении файла подкачки на SSD.",
              "Ключ ветки реестра: ClearPageFileAtShutdown"), 1),
        (PAGEFILE_LINK, ("Отключает файл подкачки и удаляет его после перезагрузки.",
                         "Необходимо иметь большое количество оперативной памяти.", RESTING[2]), 0),
    ]

    def test_option_shows_its_lines_and_marker_and_background_restores(self):
        with Prefix() as p:
            seed(p)
            app = p.start()
            w = main_window(app)
            self.assertEqual(footer(w), RESTING)
            self.assertFalse(marker(w).visible)
            for target, lines, offset in self.ROWS:
                with self.subTest(target=target):
                    c = box(w, target) if isinstance(target, Box) else w.control(caption=target, cls="Static")
                    p.move_to(c)
                    now = wait_footer(app, w, lines, "the row of %r" % target)
                    m = marker(now)
                    self.assertTrue(m.visible)
                    self.assertEqual((m.rel.left, m.rel.top), (c.rel.left - 16, c.rel.top + offset))
                    self.assertEqual((m.rel.width, m.rel.height), (4, 14))
                    p.move_to(client_point(w, *BACKGROUND))
                    now = wait_footer(app, w, RESTING, "the resting footer after %r" % target)
                    self.assertFalse(marker(now).visible)

    def test_straight_from_one_option_onto_the_next(self):
        with Prefix() as p:
            seed(p)
            app = p.start()
            w = main_window(app)
            p.move_to(box(w, Box.SHORT_NAMES))
            wait_footer(app, w, SHORT_NAMES_ROW, "the row of the short-names box")
            p.move_to(box(w, Box.CLEAR_PAGE_FILE))  # no pointer stop in between: the leave of one, the move on the next
            now = wait_footer(app, w, self.ROWS[4][1], "the row of the page-file clearing box")
            self.assertEqual(marker(now).rel.top, box(w, Box.CLEAR_PAGE_FILE).rel.top + 1)
            self.assertTrue(marker(now).visible)

    def test_disabled_box_and_about_link(self):
        with Prefix() as p:
            seed(p, (WSEARCH, "DelayedAutoStart"))
            app = p.start()
            w = main_window(app)
            six = box(w, Box.INDEXING)
            self.assertFalse(six.enabled)
            for offset in ((2, 9), (40, 9), (200, 5)):
                # from an enabled neighbour that describes itself, so that the footer must change
                p.move_to(box(w, Box.SHORT_NAMES))
                wait_footer(app, w, SHORT_NAMES_ROW, "the row of the short-names box")
                p.move_to(six, offset=offset)
                now = wait_footer(app, w, RESTING, "the resting footer over the disabled indexing box")
                self.assertFalse(marker(now).visible)
            for line in (0, 1):  # footerLine1, footerLine2: only line 3 changes
                label = w.control(caption=RESTING[line], cls="Static")
                p.move_to(label)
                now = wait_footer(app, w, (RESTING[0], RESTING[1], LINK_HINT), "the link hint")
                self.assertFalse(marker(now).visible)
                p.move_to(client_point(w, *BACKGROUND))
                wait_footer(app, w, RESTING, "the resting footer after the about link")


class Keys(unittest.TestCase):
    def test_ctrl_a_and_ctrl_z_on_a_box_and_on_a_button(self):
        with Prefix() as p:
            seed(p, (WSEARCH, "DelayedAutoStart"), trim=TRIM_ON)  # the indexing box disabled, TRIM on
            app = p.start()
            w = main_window(app)
            start = states(w)
            self.assertEqual(start[Box.INDEXING][1], False)
            self.assertEqual(start[Box.TRIM], (True, True))
            every = {b: (True, True) for b in CAPTIONS}
            ticked = {**every, Box.INDEXING: start[Box.INDEXING]}
            cleared = {**{b: (False, True) for b in CAPTIONS}, Box.TRIM: (True, True),
                       Box.INDEXING: start[Box.INDEXING]}
            for where, tabs, focus in (("check box", 0, CAPTIONS[Box.TRIM]), ("button", 4, APPLY)):
                with self.subTest(focus=where):
                    if tabs:
                        p.key(*["Tab"] * tabs)
                    self.assertEqual(app.wait_for(lambda: w.refresh().focus, 5, what="a focus").caption, focus)
                    p.key("ctrl+a")
                    app.wait_for(lambda: states(w.refresh()) == ticked, 5,
                                 what="Ctrl+A; have %r" % states(w.refresh()))
                    p.key("ctrl+z")
                    app.wait_for(lambda: states(w.refresh()) == cleared, 5,
                                 what="Ctrl+Z; have %r" % states(w.refresh()))

    def test_space_on_trim_box(self):
        for trim, after in ((TRIM_ON, [True, True]), (None, [True, False])):
            with self.subTest(trim_on=trim is not None), Prefix() as p:
                seed(p) if trim is None else seed(p, trim=trim)
                app = p.start()
                w = main_window(app)
                self.assertEqual(w.focus.caption, CAPTIONS[Box.TRIM])
                for want in after:
                    p.key("space")
                    settle(p, app, w)
                    self.assertEqual(box(w.refresh(), Box.TRIM).checked, want)

    def test_f1_without_a_desktop_shell_shows_where_help_is_and_starts_nothing(self):
        """Wine has no desktop shell and no shell window: nothing can open the help file for the
        desktop's user, and nothing is started elevated instead."""
        with Prefix() as p:
            seed(p)
            p.write_file(r"C:\work\Korvane.chm", b"ITSF")
            app = p.start(cwd=r"C:\work")
            w = main_window(app)
            p.key(*["Tab"] * 4)  # from the TRIM box to the apply button
            self.assertEqual(app.wait_for(lambda: w.refresh().focus, 5, what="a focus").caption, APPLY)
            p.key("F1")
            dismiss(p, app, help_line(r"C:\work"))
            p.click(box(w, Box.SHORT_NAMES))
            self.assertEqual(app.wait_for(lambda: w.refresh().focus, 5, what="a focus").caption,
                             CAPTIONS[Box.SHORT_NAMES])
            p.key("F1")
            visible_dialog(app, help_line(r"C:\work"))
            # A viewer started before the notice showed is still running, or has ended after recording.
            self.assertEqual(p.running("hh.exe"), [])
            self.assertEqual(p.commands().of("hh"), [])
            dismiss(p, app, help_line(r"C:\work"))

    def test_f1_without_the_help_file_says_it_is_missing_and_where_it_was_looked_for(self):
        with Prefix() as p:
            seed(p)
            p.write_file(r"C:\work\Save", "")  # the folder exists, the help file is elsewhere
            p.write_file(r"C:\Korvane\Korvane.chm", b"ITSF")
            app = p.start(cwd=r"C:\work")
            main_window(app)
            p.key("F1")
            dismiss(p, app, no_help_line(r"C:\work"))
            self.assertEqual(p.commands().of("hh"), [])

    def test_about_caption_without_a_desktop_shell_shows_the_address_and_starts_nothing(self):
        with Prefix() as p:
            # The browser that a lookup of this program's own would find: the recorder stands in.
            seed(p, (r"HKLM\Software\Classes\https\shell\open\command", "", "sz", r'"C:\windows\hh.exe" "%1"'))
            app = p.start()
            w = main_window(app)
            p.click(w.control(caption=RESTING[0]))
            visible_dialog(app, PAGE_LINE)
            self.assertEqual(p.running("hh.exe"), [])
            self.assertEqual(p.commands().of("hh"), [])
            dismiss(p, app, PAGE_LINE)
            self.assertTrue(main_window(app).enabled)


class Colour(unittest.TestCase):
    PICK = (200, 120, 40)

    def pick(self, p, app, w):
        p.middle_click(client_point(w, *BACKGROUND))
        d = app.window("Color")
        p.click(d.control(id=719))  # "Define Custom Colors >>" shows the red/green/blue fields
        d = app.wait_for(lambda: (lambda x: x if x.control(id=706).visible else None)(d.refresh()), 5,
                         what="the custom colour fields")
        for field, value in zip((706, 707, 708), self.PICK):
            p.click(d.control(id=field))
            p.key("End", "BackSpace", "BackSpace", "BackSpace")
            p.type(str(value))
        p.click(d.control(id=1))
        app.wait_for(lambda: not any(x.visible and x.caption == "Color" for x in app.windows()), 5,
                     what="the colour dialog to close")

    def test_middle_click_picks_the_colour_of_every_window_and_keeps_it(self):
        r, g, b = self.PICK
        number = str(r + g * 256 + b * 65536).encode()
        with Prefix() as p:
            seed(p)
            app = p.start()
            w = main_window(app)
            self.pick(p, app, w)
            app.wait_for(lambda: p.exists(r"C:\Korvane\Color") and
                         p.read_file(r"C:\Korvane\Color", binary=True) == number, 5,
                         what="Color to hold %r" % number)
            shot = p.screenshot(os.path.join(p.root, "picked.png"))
            self.assertEqual(pixel(shot, *client_point(w, *BACKGROUND)), self.PICK)
            p.click(w.control(caption=SAVE_LINK))  # a notice shown after the pick
            d = visible_dialog(app, SAVED)
            shot = p.screenshot(os.path.join(p.root, "notice.png"))
            self.assertEqual(pixel(shot, d.client.left + 5, d.client.top + 5), self.PICK)
            dismiss(p, app, SAVED)
            p.click_close(w.refresh())
            app.wait_exit(10)
            app = p.start()
            w = main_window(app)
            shot = p.screenshot(os.path.join(p.root, "restart.png"))
            self.assertEqual(pixel(shot, *client_point(w, *BACKGROUND)), self.PICK)

    def test_color_file_at_start(self):
        with self.subTest(color="255"), Prefix() as p:
            seed(p)
            p.write_file(r"C:\Korvane\Color", b"255")
            w = main_window(p.start())
            shot = p.screenshot(os.path.join(p.root, "red.png"))
            self.assertEqual(pixel(shot, *client_point(w, *BACKGROUND)), (255, 0, 0))
        with self.subTest(color="abc"), Prefix() as p:
            seed(p)
            p.write_file(r"C:\Korvane\Color", b"abc")
            app = p.start(wait_window=False)
            msg = visible_dialog(app, "Invalid numeric input. Программа будет закрыта.")
            self.assertEqual(msg.caption, "Korvane")
            self.assertFalse(any(x.visible and x.controls(caption=APPLY) for x in app.windows()))
            p.click(msg.control(caption="OK", cls="Button"))
            app.wait_exit(10)


if __name__ == "__main__":
    unittest.main()
