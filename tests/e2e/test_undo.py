"""The way back: the original values kept at the first start, and the restore script that Wine's
own registry editor imports, judged by reading the registry back."""
import unittest

from korvane import (APPLIED, APPLY, EXIT, FS, LAYOUT, MM, OK_CYR, PAGEFILE_LINK, PREFETCH, RESTART, SR, SYSMAIN,
                     WSEARCH, DEFRAG, BOOT, Prefix, dismiss, main_window, seed, states, visible_dialog)

POWER = r"HKLM\SYSTEM\CurrentControlSet\Control\Power"
OWN_KEY = r"HKLM\SOFTWARE\Korvane"
RESTORE_FILE = "Korvane - исходные настройки.reg"

# A Windows 7 client as Korvane may find it: one value missing that start-up writes, one option
# key missing that apply creates, text of every type the capture has to give back.
WINDOWS7 = [
    (r"HKLM\SOFTWARE\Microsoft\Windows NT\CurrentVersion", "CurrentVersion", "sz", "6.1"),
    (MM, "LargeSystemCache"),
    (MM, "PagingFiles", "multi_sz", [r"C:\pagefile.sys 0 0", r"D:\подкачка.sys 512 1024", ""]),
    (LAYOUT, "LayoutFilePath", "sz", r"C:\Windows\Prefetch\Layout.ini"),
    (POWER, "HibernateEnabled", "dword", 1),
    (FS, "DisableDeleteNotification", "dword", 1),
    (SR,),
]

# Every value the program or the commands it starts may change.
WATCHED = [
    (PREFETCH, "EnableSuperfetch"), (PREFETCH, "EnablePrefetcher"), (MM, "DisablePagingExecutive"),
    (MM, "LargeSystemCache"), (MM, "ClearPageFileAtShutdown"), (MM, "PagingFiles"), (FS, "NtfsMemoryUsage"),
    (FS, "NtfsDisable8dot3NameCreation"), (FS, "DisableDeleteNotification"), (WSEARCH, "Start"),
    (WSEARCH, "DelayedAutoStart"), (DEFRAG, "Start"), (SYSMAIN, "Start"), (LAYOUT, "EnableAutoLayout"),
    (LAYOUT, "LayoutFilePath"), (BOOT, "Enable"), (SR, "DisableSR"), (POWER, "HibernateEnabled"),
]


def registry_state(p):
    values = {(k, n): r for (k, n), r in zip(WATCHED, p.reg_batch([("get", k, n) for k, n in WATCHED]))}
    return {kn: (r["type"], r["data"]) if r["error"] == 0 else None for kn, r in values.items()}


class Restore(unittest.TestCase):
    def test_the_restore_script_gives_back_the_system_as_korvane_found_it(self):
        with Prefix() as p:
            seed(p, *WINDOWS7)
            original = registry_state(p)
            app = p.start()
            w = main_window(app)
            first_states = states(w)
            self.assertEqual(p.reg_get(MM, "LargeSystemCache"), ("dword", 0), "start-up wrote its default")

            # Everything ticked and applied, the page file's removal asked for, leave without restart.
            p.key("ctrl+a")
            p.click(w.control(caption=PAGEFILE_LINK))
            p.click(w.control(caption=APPLY))
            dismiss(p, app, APPLIED, OK_CYR)
            p.click(main_window(app).control(caption=EXIT))
            prompt = visible_dialog(app, RESTART)
            p.click(prompt.control(caption="Нет"))
            app.wait_exit()
            self.assertEqual(p.reg_get(SR, "DisableSR"), ("dword", 1), "apply created the missing value")
            self.assertNotEqual(registry_state(p), original)

            script = p.read_file(r"C:\Korvane" + "\\" + RESTORE_FILE, binary=True)
            self.assertTrue(script.startswith(b"\xff\xfe"), "UTF-16 LE with byte-order mark")
            text = script[2:].decode("utf-16-le")
            self.assertTrue(text.startswith("Windows Registry Editor Version 5.00\r\n"))
            keys = [line for line in text.split("\r\n") if line.startswith("[")]
            self.assertFalse([k for k in keys if "ahci" in k.lower()], "storage drivers are never part of it")

            # A start from another folder keeps the record and leaves the same script there.
            p.write_file(r"C:\Other\readme.txt", b"")
            other = p.start(cwd=r"C:\Other")
            p.click(main_window(other).control(caption=EXIT))
            other.wait_exit()
            self.assertEqual(p.read_file(r"C:\Other" + "\\" + RESTORE_FILE, binary=True), script)

            # Windows' own way: the registry editor imports it.
            p.import_reg(r"C:\Korvane" + "\\" + RESTORE_FILE)
            self.assertEqual(registry_state(p), original)
            self.assertIsNone(p.reg_list(SR), "the key the program created is gone")
            self.assertIsNone(p.reg_list(OWN_KEY), "the program's own record is gone last")

            again = p.start()
            self.assertEqual(states(main_window(again)), first_states)


if __name__ == "__main__":
    unittest.main()
