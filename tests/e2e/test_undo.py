"""The way back: the original values kept at the first start, and the restore script that Wine's
own registry editor imports, judged by reading the registry back: everything the program changed
comes back, and nothing that arrived since is taken."""
import os
import threading
import unittest

from korvane import (APPLIED, APPLY, BOOT, DEFRAG, EXIT, FS, LAYOUT, MM, OK_CYR, PAGEFILE_LINK, PREFETCH, RESTART,
                     SR, SYSMAIN, WSEARCH, Box, Prefix, box, dismiss, main_window, no_visible_dialog, restore_script,
                     seed, states, visible_dialog)
from rig import REPO, wait_for

POWER = r"HKLM\SYSTEM\CurrentControlSet\Control\Power"
OWN_KEY = r"HKLM\SOFTWARE\Korvane"
DNS_POLICY = r"HKLM\SOFTWARE\Policies\Microsoft\Windows NT\DNSClient"
NO_WAY_BACK_DAMAGED = ("Запись исходных настроек повреждена: изменения, которые\r\nвы примените, программа не сможет "
                       "отменить.\r\nЕсли система сейчас в исходном состоянии, удалите раздел\r\n"
                       "HKEY_LOCAL_MACHINE\\SOFTWARE\\Korvane и запустите программу снова.\r\n"
                       "Чтобы всё же применить их, нажмите «Применить изменения»\r\nещё раз.")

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

# The same without the search service, which is installed later.
WINDOWS7_WITHOUT_SEARCH = WINDOWS7 + [(WSEARCH,)]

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


def tune_everything(p, app):
    """Every box ticked and applied, the page file's removal asked for; leaves without restart."""
    w = main_window(app)
    p.key("ctrl+a")
    p.click(w.control(caption=PAGEFILE_LINK))
    p.click(w.control(caption=APPLY))
    dismiss(p, app, APPLIED, OK_CYR)
    p.click(main_window(app).control(caption=EXIT))
    prompt = visible_dialog(app, RESTART)
    p.click(prompt.control(caption="Нет"))
    app.wait_exit()


class Restore(unittest.TestCase):
    def test_the_restore_script_gives_back_the_system_as_korvane_found_it(self):
        with Prefix() as p:
            seed(p, *WINDOWS7)
            original = registry_state(p)
            app = p.start()
            w = main_window(app)
            first_states = states(w)
            self.assertEqual(p.reg_get(MM, "LargeSystemCache"), ("dword", 0), "start-up wrote its default")

            tune_everything(p, app)
            self.assertEqual(p.reg_get(SR, "DisableSR"), ("dword", 1), "apply created the missing value")
            self.assertNotEqual(registry_state(p), original)

            name = restore_script(p)
            script = p.read_file(r"C:\Korvane" + "\\" + name, binary=True)
            self.assertTrue(script.startswith(b"\xff\xfe"), "UTF-16 LE with byte-order mark")
            text = script[2:].decode("utf-16-le")
            self.assertTrue(text.startswith("Windows Registry Editor Version 5.00\r\n"))
            keys = [line for line in text.split("\r\n") if line.startswith("[")]
            self.assertFalse([k for k in keys if "ahci" in k.lower()], "storage drivers are never part of it")
            self.assertFalse([k for k in keys if k.startswith("[-")], "it deletes no key")

            # A start from another folder keeps the record and leaves the same script there.
            p.write_file(r"C:\Other\readme.txt", b"")
            other = p.start(cwd=r"C:\Other")
            p.click(main_window(other).control(caption=EXIT))
            other.wait_exit()
            self.assertEqual(p.read_file(r"C:\Other" + "\\" + name, binary=True), script)

            # Windows' own way: the registry editor imports it.
            p.import_reg(r"C:\Korvane" + "\\" + name)
            self.assertEqual(registry_state(p), original)
            self.assertIsNotNone(p.reg_get(OWN_KEY, "OriginalValues"), "the record is the only truth: it stays")

            again = p.start()
            self.assertEqual(states(main_window(again)), first_states)


    def test_what_arrived_since_the_first_start_survives_the_import(self):
        with Prefix() as p:
            seed(p, *WINDOWS7_WITHOUT_SEARCH)
            original = registry_state(p)
            tune_everything(p, p.start())
            # A domain policy under the same tree, and the search service, arrive afterwards.
            p.reg_seed([(DNS_POLICY, "EnableMulticast", "dword", 0), (WSEARCH, "Start", "dword", 2),
                        (WSEARCH, "DelayedAutoStart", "dword", 1)])
            p.import_reg(r"C:\Korvane" + "\\" + restore_script(p))
            self.assertEqual(p.reg_get(DNS_POLICY, "EnableMulticast"), ("dword", 0))
            self.assertEqual(p.reg_get(WSEARCH, "Start"), ("dword", 2))
            self.assertEqual(p.reg_get(WSEARCH, "DelayedAutoStart"), ("dword", 1))
            back = registry_state(p)
            for key, name in WATCHED:
                if key != WSEARCH:
                    self.assertEqual(back[(key, name)], original[(key, name)], name)

    def test_a_script_edited_since_is_written_anew_at_the_next_start(self):
        with Prefix() as p:
            seed(p, *WINDOWS7)
            app = p.start()
            p.click(main_window(app).control(caption=EXIT))
            app.wait_exit()
            path = r"C:\Korvane" + "\\" + restore_script(p)
            genuine = p.read_file(path, binary=True)
            planted = "\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Foreign]\r\n\"Run\"=\"x\"\r\n".encode("utf-16-le")
            p.write_file(path, genuine + planted)
            again = p.start()
            p.click(main_window(again).control(caption=EXIT))
            again.wait_exit()
            self.assertEqual(p.read_file(path, binary=True), genuine)
            p.import_reg(path)
            self.assertIsNone(p.reg_list(r"HKLM\SOFTWARE\Foreign"))

    def test_a_planted_script_held_open_is_named_as_not_to_be_used(self):
        """Another process holds the planted file open, shared for reading but not for deleting: it
        cannot be replaced. /save says so in an error line and still succeeds (the record is the way
        back); the window names the file in a notice."""
        with Prefix() as p:
            seed(p, *WINDOWS7)
            p.install_program()
            self.assertEqual(p.run("/save", r"C:\Korvane\first.save")["exit"], 0)  # the record is kept
            name = restore_script(p)
            path = r"C:\Korvane" + "\\" + name
            planted = "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Foreign]\r\n"
            p.write_file(path, planted.encode("utf-16-le"))
            held = r"C:\e2e\file-held.txt"
            holder = threading.Thread(target=p.helper, args=("hold-file", path, held), kwargs={"timeout": 150})
            holder.start()
            try:
                wait_for(lambda: p.exists(held), 30, what="the script to be held open")
                log = r"C:\Korvane\save.log"
                self.assertEqual(p.run("/save", r"C:\Korvane\s.save", "/log", log), {"exit": 0, "windows": []})
                text = p.read_file(log, binary=True).decode("utf-8")
                self.assertIn("ОШИБКА: Файл \"%s\" в рабочей папке не удалось записать как файл исходных настроек "
                              "этого компьютера (" % name, text)
                self.assertIn("Не используйте его: в нём могут быть чужие настройки.", text)
                self.assertIn("Код завершения 0", text)

                app = p.start()
                said = "\n".join(["Не удалось записать файл исходных настроек этого компьютера:", path])

                def notice():
                    for w in app.windows():
                        if w.visible and any(c.caption.startswith(said) for c in w.walk()):
                            return w
                    return None
                n = app.wait_for(notice, 10, what="the restore script's notice")
                label = next(c for c in n.walk() if c.caption.startswith(said))
                self.assertTrue(label.caption.endswith("\nНе используйте этот файл: в нём могут быть чужие настройки."),
                                label.caption)
                self.assertTrue(n.client.contains(label.rect))
                self.assertFalse(main_window(app).enabled)
                os.makedirs(os.path.join(REPO, "build", "e2e", "screenshots"), exist_ok=True)
                p.screenshot_settled(os.path.join(REPO, "build", "e2e", "screenshots", "notice-restore-file.png"))
                p.click(n.control(caption=OK_CYR))
                app.wait_for(lambda: main_window(app).enabled, 10, what="the window enabled again")
                p.click(main_window(app).control(caption=EXIT))
                app.wait_exit()
            finally:
                p.remove(held)
                holder.join()
            self.assertEqual(p.read_file(path, binary=True), planted.encode("utf-16-le"), "held: left as it was")


class NoWayBack(unittest.TestCase):
    def test_a_damaged_record_is_told_once_before_the_first_apply(self):
        with Prefix() as p:
            seed(p, (OWN_KEY, "OriginalValues", "sz", "planted"))
            app = p.start()
            w = main_window(app)
            p.click(box(w, Box.PREFETCHER))
            p.click(w.control(caption=APPLY))
            notice = visible_dialog(app, NO_WAY_BACK_DAMAGED)
            os.makedirs(os.path.join(REPO, "build", "e2e", "screenshots"), exist_ok=True)
            p.screenshot_settled(os.path.join(REPO, "build", "e2e", "screenshots", "no-way-back-96.png"))
            self.assertEqual(p.reg_get(PREFETCH, "EnablePrefetcher"), ("dword", 3), "nothing written yet")
            p.click(notice.control(caption=OK_CYR, cls="Button"))
            app.wait_for(lambda: no_visible_dialog(app, NO_WAY_BACK_DAMAGED), 5, what="the notice to close")
            p.click(main_window(app).control(caption=APPLY))
            dismiss(p, app, APPLIED, OK_CYR)
            self.assertEqual(p.reg_get(PREFETCH, "EnablePrefetcher"), ("dword", 0))
            self.assertEqual(p.reg_get(OWN_KEY, "OriginalValues"), ("sz", "planted"), "never replaced")


if __name__ == "__main__":
    unittest.main()
