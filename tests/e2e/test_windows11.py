"""Windows 11 as it ships today (no WMIC): the page file through PowerShell, AHCI through storahci,
every option box, and the start-up, apply and exit tests once more on the Windows 11 seed."""
import unittest

import test_engine
import test_startup
from korvane import (AHCI_LINK, APPLIED, APPLY, BASE, CAPTIONS, DEFRAG, MM, PAGEFILE_LINK, STORAHCI, Box, OnWindows11,
                     Prefix, box, confirm_and_exit, main_window, request_page_file_removal_and_apply, seed, states,
                     visible_dialog)
from test_engine import ALL_ON, apply_and_confirm
from test_special import MSAHCI, ide_controllers

SYSTEM = r"C:\windows\system32"
POWERSHELL = '"%s\\WindowsPowerShell\\v1.0\\powershell.exe" -NoProfile -NonInteractive -Command "%%s"' % SYSTEM
AUTOMATIC_OFF = POWERSHELL % ("Get-WmiObject -Class Win32_ComputerSystem -EnableAllPrivileges | "
                              "ForEach-Object { $_.AutomaticManagedPagefile = $false; [void]$_.Put() }")
DELETE_SETTINGS = POWERSHELL % ("Get-WmiObject -Class Win32_PageFileSetting -EnableAllPrivileges | "
                                "ForEach-Object { $_.Delete() }")


class PageFile(OnWindows11, unittest.TestCase):
    def test_offered_and_run_through_powershell_at_apply_and_exit(self):
        with Prefix() as p:
            seed(p)
            self.assertFalse(p.exists(SYSTEM + r"\wbem\wmic.exe"))
            app = p.start()
            self.assertTrue(main_window(app).control(caption=PAGEFILE_LINK).enabled)
            notice = request_page_file_removal_and_apply(p, app)
            p.wait_command("Win32_ComputerSystem")
            w = main_window(app)
            self.assertEqual((box(w, Box.CLEAR_PAGE_FILE).checked, box(w, Box.CLEAR_PAGE_FILE).enabled), (True, False))
            self.assertEqual(p.reg_get(MM, "ClearPageFileAtShutdown"), ("dword", 0))
            prompt = confirm_and_exit(p, app, notice)
            p.wait_command("Win32_PageFileSetting")
            runs = p.commands().of("powershell")
            self.assertEqual(runs.lines, [AUTOMATIC_OFF, DELETE_SETTINGS])
            self.assertEqual({c.cwd.rstrip("\\").lower() for c in runs}, {SYSTEM.lower()})
            self.assertNotIn("wmic", p.commands())
            p.click(prompt.control(caption="Нет"))
            app.wait_exit(timeout=10)


class Ahci(OnWindows11, unittest.TestCase):
    def test_enabling_writes_storahci(self):
        with Prefix() as p:
            seed(p, *ide_controllers("atapi_Inst", "pciide_Inst"), (STORAHCI, "Start", "dword", 3),
                 (STORAHCI + r"\StartOverride", "0", "dword", 3))
            app = p.start()
            p.click(main_window(app).control(caption=AHCI_LINK))
            app.wait_for(lambda: not main_window(app).control(caption=AHCI_LINK).enabled, what="link disabled")
            p.click(main_window(app).control(caption=APPLY))
            visible_dialog(app, APPLIED)
            self.assertEqual(p.reg_get(STORAHCI, "ErrorControl"), ("dword", 0))
            self.assertEqual(p.reg_get(STORAHCI + r"\StartOverride", "0"), ("dword", 0))
            self.assertIsNone(p.reg_get(MSAHCI, "Start"))


class OptionBoxes(OnWindows11, unittest.TestCase):
    def test_every_box_applies_its_tweak_and_takes_it_back(self):
        written = [e for e in ALL_ON if e[0] != DEFRAG]  # the defragmentation service goes through sc
        base = {(e[0], e[1]): e[2:] for e in BASE}
        with Prefix() as p:
            seed(p)
            app = p.start()
            w = main_window(app)
            self.assertEqual(w.focus.caption, CAPTIONS[Box.TRIM])
            p.key("ctrl+a")
            app.wait_for(lambda: all(c for c, _ in states(w.refresh()).values()), what="Ctrl+A ticks every box")
            apply_and_confirm(self, p, app)
            for key, name, rtype, value in written:
                self.assertEqual(p.reg_get(key, name), (rtype, value), name)
            for command in ("fsutil behavior set disabledeletenotify 0", "sc config SysMain start= disabled",
                            "sc config defragsvc start= disabled", "powercfg /h off"):
                p.wait_command(command)
            app.wait_for(lambda: w.refresh().focus, what="a focus")
            p.key("ctrl+z")
            app.wait_for(lambda: not any(c for n, (c, _) in states(w.refresh()).items() if n != Box.TRIM),
                         what="Ctrl+Z clears every box but TRIM, now on")
            apply_and_confirm(self, p, app)
            for key, name, _, _ in written:
                self.assertEqual(p.reg_get(key, name), base[(key, name)], name)
            for command in ("sc config SysMain start= auto", "sc config defragsvc start= demand", "powercfg /h on"):
                p.wait_command(command)


# The existing start-up, apply and exit tests, run once more on the Windows 11 seed.
class StartUpWindow(OnWindows11, test_startup.Window):
    pass


class StartUpGates(OnWindows11, test_startup.Gates):
    pass


class StartUpExits(OnWindows11, test_startup.Exits):
    pass


class StateReading(OnWindows11, test_engine.StateReading):
    # The TRIM query's time-outs do not depend on the Windows version, and take a minute.
    test_trim_query_that_hangs_or_never_stops_is_ended = None


class Apply(OnWindows11, test_engine.Apply):
    pass


class Exit(OnWindows11, test_engine.Exit):
    pass


if __name__ == "__main__":
    unittest.main()
