"""An elevated program started from a folder anyone can write to: planted DLLs are never loaded, a
link planted under "Save" is replaced rather than written through, a query console that
floods its output or leaves a process behind cannot hold up the start, and the programs it starts
get the machine's own environment, not the user's."""
import datetime
import os
import shutil
import time
import unittest

import rig
from korvane import (BACKGROUND, PAGE_LINE, RESTING, SAVE_LINK, SAVED, TRIM_ON, Box, Prefix, box, client_point,
                     confirm_and_exit, dismiss, help_line, main_window, request_page_file_removal_and_apply, seed,
                     settle, visible_dialog)

PROPERTIES_LINK = "Отключите индексирование содержимого файлов на диске"
# DLLs that Wine's shell32, comdlg32 and COM load by name once the colour dialog or the Properties
# link are used (seen with WINEDEBUG=+loaddll; F1 and the author link reach the shell where a
# desktop shell exists), and the ones the program itself loads by name.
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
            seed(p)
            p.write_file(r"C:\Korvane\Korvane.chm", b"ITSF")
            dll = rig.planted_dll()
            os.makedirs(os.path.join(p.path, "Korvane"), exist_ok=True)
            for name in LATER_LOADS:
                shutil.copy2(dll, os.path.join(p.path, "Korvane", name))
            native = ",".join(n.rsplit(".", 1)[0] for n in LATER_LOADS)
            app = p.start(env={"WINEDLLOVERRIDES": rig.FAKE_OVERRIDES + ";mscoree,mshtml=;" + native + "=n,b"})
            w = main_window(app)

            # Without a desktop shell (as under Wine) both show where to go instead.
            p.key("F1")
            dismiss(p, app, help_line(r"C:\Korvane"))
            p.click(w.control(caption=RESTING[0]))
            dismiss(p, app, PAGE_LINE)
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


MACHINE_ENVIRONMENT = r"HKLM\SYSTEM\CurrentControlSet\Control\Session Manager\Environment"
SYSTEM_PATH = r"C:\windows\system32;C:\windows;C:\windows\system32\Wbem;C:\windows\system32\WindowsPowerShell\v1.0" "\\"
POWERSHELL_MODULES = r"C:\windows\system32\WindowsPowerShell\v1.0\Modules"


def variable(env, name):
    """A variable of a recorded environment by name, whatever its case; None when missing."""
    return next((v for n, v in env.items() if n.upper() == name.upper()), None)


def remove_page_file_and_leave(p, app):
    """The page file's removal asked for, applied, and the program left without a restart."""
    prompt = confirm_and_exit(p, app, request_page_file_removal_and_apply(p, app))
    p.click(prompt.control(caption="Нет"))
    app.wait_exit(timeout=10)


class StartedPrograms(unittest.TestCase):
    def test_a_wmic_bat_early_in_the_machine_path_never_runs(self):
        with Prefix() as p:
            seed(p)
            # As on Windows, WMIC lives in wbem only: a command interpreter would look for "wmic" along PATH.
            os.remove(p.unix_path(r"C:\windows\system32\wmic.exe"))
            p.write_file(r"C:\planted\wmic.bat", "@echo planted> C:\\e2e\\planted-wmic.txt\r\n")
            path = p.reg_get(MACHINE_ENVIRONMENT, "PATH")[1]
            p.reg_set(MACHINE_ENVIRONMENT, "PATH", "sz", r"C:\planted;" + path)
            self.assertTrue(variable(p.helper("env"), "PATH").startswith(r"C:\planted;"), "the machine's PATH reaches a program")
            remove_page_file_and_leave(p, app=p.start())

            wmic = p.commands().of("wmic")
            self.assertEqual([c.cmdline for c in wmic],
                             [r'"C:\windows\system32\wbem\WMIC.exe" computersystem set AutomaticManagedPagefile=False',
                              r'"C:\windows\system32\wbem\WMIC.exe" pagefileset delete'])
            self.assertFalse(p.exists(r"C:\e2e\planted-wmic.txt"))
            for c in p.commands():
                if c.env is not None:
                    self.assertEqual(variable(c.env, "PATH"), SYSTEM_PATH, c)

    def test_the_users_profiler_variables_never_reach_powershell(self):
        with Prefix() as p:
            seed(p)
            p.remove_wmic()
            p.reg_seed([(r"HKCU\Environment", "COR_ENABLE_PROFILING", "sz", "1"),
                        (r"HKCU\Environment", "COR_PROFILER_PATH", "sz", r"C:\Users\Public\profiler.dll"),
                        (r"HKCU\Environment", "COMPlus_ETWEnabled", "sz", "0"),
                        (r"HKCU\Environment", "PSModulePath", "sz", r"C:\Users\Public\Modules")])
            self.assertEqual(p.helper("env").get("COR_ENABLE_PROFILING"), "1", "the user's variables reach a program")
            remove_page_file_and_leave(p, app=p.start())

            powershell = p.commands().of("powershell")
            self.assertEqual(len(powershell), 2)
            for c in powershell:
                self.assertEqual([n for n in c.env if n.upper().startswith(("COR_", "COMPLUS_"))], [], c)
                self.assertNotIn("-ExecutionPolicy", c.cmdline)
                self.assertEqual(variable(c.env, "PSModulePath"), POWERSHELL_MODULES)
                self.assertEqual(variable(c.env, "PATH"), SYSTEM_PATH)
            # Every program started, the TRIM query and the exit's commands alike.
            for c in p.commands():
                if c.env is not None:
                    self.assertIsNone(variable(c.env, "COR_ENABLE_PROFILING"), c)


class SaveKeepsWhatTheOldFileHad(unittest.TestCase):
    def test_the_old_files_rights_stay_and_leftover_temporary_files_go(self):
        """Everyone's full control stands for the user's own rights: Wine keeps rights as the Unix mode."""
        with Prefix() as p:
            seed(p)
            save = r"C:\Korvane\Save"
            p.write_file(save, "00000000000000")
            p.write_file(r"C:\Korvane\plain.txt", "x")
            plain = p.helper("dacl", r"C:\Korvane\plain.txt")["sddl"]
            shared = p.helper("dacl", save, "D:(A;;FA;;;WD)(A;;FA;;;SY)")["sddl"]
            self.assertNotEqual(shared, plain, "Wine keeps these rights apart from a new file's")
            # Left by runs that could not finish: more than the names a save tries.
            for n in range(1, 121):
                p.write_file(r"C:\Korvane\Save.%d.tmp" % n, "left")
            app = p.start()
            p.click(main_window(app).control(caption=SAVE_LINK))
            dismiss(p, app, SAVED)
            self.assertEqual(p.helper("dacl", save)["sddl"], shared)
            self.assertEqual(len(p.read_file(save, binary=True)), 14)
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
            self.assertTrue(box(w, Box.TRIM).checked, "the answer written before the console ended counts")
            # The lingering process records itself once it runs: on a busy machine that can be after
            # the window is shown.
            lingering = p.wait_command(" linger")
            # The console ends as soon as it has started the lingering process; the window follows
            # within the short grace (and the time it takes to notice the window), not the 30 s bound.
            # The bound is stretched on a busy machine as every time-out is, but stays well under 30 s.
            self.assertLess(shown - log_time(lingering.time), min(5 * rig.TIMEOUT_SCALE, 20))
            app.wait_for(lambda: not p.running("fsutil.exe"), 10, what="the lingering process ended")


if __name__ == "__main__":
    unittest.main()
