"""An elevated program started from a folder anyone can write to: planted DLLs are never loaded, a
link planted under "Save" is replaced rather than written through, and a query console that
floods its output or leaves a process behind cannot hold up the start."""
import datetime
import os
import shutil
import time
import unittest

import rig
from korvane import (BACKGROUND, RESTING, SAVE_LINK, SAVED, TRIM_ON, Prefix, box, client_point, dismiss,
                     main_window, seed, settle, visible_dialog)

PROPERTIES_LINK = "Отключите индексирование содержимого файлов на диске"
# DLLs that Wine's shell32, comdlg32 and COM load by name once F1, the author link, the colour
# dialog or the Properties link are used (seen with WINEDEBUG=+loaddll), and the ones the
# program itself loads by name.
LATER_LOADS = ("shell32.dll", "shlwapi.dll", "shcore.dll", "comdlg32.dll", "compstui.dll", "winspool.drv",
               "oleaut32.dll", "actxprxy.dll")
# Not planted: under Wine ole32.dll and msimg32.dll (and version.dll, whose refusal ends the
# start) are loaded while the program's static imports are resolved, before its entry point runs.
# Wine's loader applies no DependentLoadFlags, so there they are found in the program's folder
# whatever the program does; Windows 10 1607 and later honour the flags of the program's load
# configuration (scripts/check-pe.sh checks them), and ole32 is a KnownDLL anyway.


def planted(p):
    return sorted(f for f in p.listdir(r"C:\e2e") if f.startswith("planted-"))


class PlantedDll(unittest.TestCase):
    def test_dlls_in_the_programs_folder_are_never_loaded(self):
        with Prefix() as p:
            # The recorder stands in for the browser too.
            seed(p, (r"HKLM\Software\Classes\https\shell\open\command", "", "sz", r'"C:\windows\hh.exe" "%1"'))
            p.write_file(r"C:\Korvane\Korvane.chm", b"ITSF")
            dll = rig.planted_dll()
            os.makedirs(os.path.join(p.path, "Korvane"), exist_ok=True)
            for name in LATER_LOADS:
                shutil.copy2(dll, os.path.join(p.path, "Korvane", name))
            native = ",".join(n.rsplit(".", 1)[0] for n in LATER_LOADS)
            app = p.start(env={"WINEDLLOVERRIDES": rig.FAKE_OVERRIDES + ";mscoree,mshtml=;" + native + "=n,b"})
            w = main_window(app)

            p.key("F1")
            p.wait_command("hh.exe")
            p.click(w.control(caption=RESTING[0]))
            app.wait_for(lambda: len(p.commands().of("hh")) == 2, 10, what="the author page opened")
            p.middle_click(client_point(w, *BACKGROUND))
            app.window("Color")
            p.key("Escape")
            app.wait_for(lambda: not any(x.visible and x.caption == "Color" for x in app.windows()), 5,
                         what="the colour dialog to close")
            p.click(w.refresh().control(caption=PROPERTIES_LINK))
            settle(p, app, w.refresh())
            self.assertEqual(planted(p), [])
            self.assertTrue(app.alive())


class PlantedLink(unittest.TestCase):
    def test_a_link_named_save_is_replaced_and_its_target_left_alone(self):
        with Prefix() as p:
            seed(p)
            secret = b"a file the user cannot write\r\n" * 3
            p.write_file(r"C:\outside\target.txt", secret)
            os.makedirs(os.path.join(p.path, "Korvane"), exist_ok=True)
            link = p.unix_path(r"C:\Korvane\Save")
            os.symlink(p.unix_path(r"C:\outside\target.txt"), link)
            app = p.start()
            w = main_window(app)
            p.click(w.control(caption=SAVE_LINK))
            dismiss(p, app, SAVED)
            self.assertEqual(p.read_file(r"C:\outside\target.txt", binary=True), secret)
            self.assertFalse(os.path.islink(link))
            self.assertEqual(len(p.read_file(r"C:\Korvane\Save", binary=True)), 14)
            self.assertEqual([f for f in p.listdir(r"C:\Korvane") if f.lower().endswith(".tmp")], [])


def log_time(stamp):
    """A recorder's local "HH:MM:SS.mmm" as today's Unix time."""
    t = datetime.datetime.strptime(stamp, "%H:%M:%S.%f").time()
    return datetime.datetime.combine(datetime.date.today(), t).timestamp()


class QueryConsole(unittest.TestCase):
    def test_a_process_left_holding_the_pipe_does_not_hold_up_the_start(self):
        with Prefix() as p:
            seed(p, trim=None)
            p.fsutil_answer(TRIM_ON, grandchild=True)
            app = p.start(timeout=60)
            shown = time.time()
            w = main_window(app)
            self.assertTrue(box(w, 3).checked, "the answer written before the console ended counts")
            lingering = next(c for c in p.commands().of("fsutil") if "linger" in c.cmdline)
            # The console ends as soon as it has started the lingering process; the window follows
            # within the short grace (and the time it takes to notice the window), not the 30 s bound.
            self.assertLess(shown - log_time(lingering.time), 5)
            app.wait_for(lambda: not p.running("fsutil.exe"), 10, what="the lingering process ended")


if __name__ == "__main__":
    unittest.main()
