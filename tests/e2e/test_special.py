"""Page-file removal, AHCI enablement and the defragmenter link on the real program."""
import unittest

from korvane import (AHCI_LINK, APPLIED, APPLY, CLASS, DEFRAG_LINK, EXIT, MM, NT, PAGEFILE_LINK, RESTART, STORAHCI, Box,
                     Prefix, box, confirm_and_exit, main_window, no_visible_dialog, request_page_file_removal_and_apply,
                     seed, settle, visible_dialog)

MSAHCI = r"HKLM\SYSTEM\CurrentControlSet\services\msahci"
WMIC = r'"C:\windows\system32\wbem\WMIC.exe"'  # started itself, by its full path


def ide_controllers(*sections):
    """The controller class with one subkey per InfSection, replacing the base's AHCI entry."""
    changes = [(CLASS,)]
    for i, s in enumerate(sections):
        changes.append((CLASS + "\\%04d" % i, "InfSection", "sz", s))
    changes.append((CLASS + r"\Properties", "Dummy", "dword", 0))
    return changes


class PageFile(unittest.TestCase):
    def test_detection(self):
        for paging, offered in (([r"C:\pagefile.sys 0 0"], True), ([], False), (["", r"C:\pagefile.sys"], False)):
            with self.subTest(paging=paging), Prefix() as p:
                seed(p, (MM, "PagingFiles", "multi_sz", paging))
                w = main_window(p.start())
                self.assertEqual(w.control(caption=PAGEFILE_LINK).enabled, offered)
                b = box(w, Box.CLEAR_PAGE_FILE)
                if offered:
                    self.assertEqual((b.checked, b.enabled), (False, True))
                else:
                    self.assertEqual((b.checked, b.enabled), (True, False))
                    self.assertEqual(p.reg_get(MM, "ClearPageFileAtShutdown"), ("dword", 0))

    def test_not_offered_without_wmic_or_powershell(self):
        with Prefix() as p:
            seed(p)
            p.remove_wmic()
            p.remove_powershell()
            w = main_window(p.start())
            self.assertFalse(w.control(caption=PAGEFILE_LINK).enabled)
            self.assertEqual((box(w, Box.CLEAR_PAGE_FILE).checked, box(w, Box.CLEAR_PAGE_FILE).enabled), (False, True))

    def test_request_apply_and_exit(self):
        with Prefix() as p:
            seed(p)
            app = p.start()
            notice = request_page_file_removal_and_apply(p, app)
            p.wait_command(WMIC + " computersystem set AutomaticManagedPagefile=False")
            w = main_window(app)
            self.assertEqual((box(w, Box.CLEAR_PAGE_FILE).checked, box(w, Box.CLEAR_PAGE_FILE).enabled), (True, False))
            self.assertEqual(p.reg_get(MM, "ClearPageFileAtShutdown"), ("dword", 0))
            prompt = confirm_and_exit(p, app, notice)
            p.wait_command(WMIC + " pagefileset delete")
            tools = [c.cmdline for c in p.commands()]
            self.assertEqual(sum("AutomaticManagedPagefile" in t for t in tools), 1)
            self.assertEqual(p.commands().of("powershell"), [], "WMIC, where installed, is used")
            p.click(prompt.control(caption="Нет"))
            app.wait_exit(timeout=10)

    def test_yes_after_a_slow_apply_command_deletes_only_once_it_has_ended(self):
        with Prefix() as p:
            seed(p)
            p.write_file(r"C:\e2e\wmic-delay-ms.txt", "4000")  # its first run on a machine is slow
            app = p.start()
            prompt = confirm_and_exit(p, app, request_page_file_removal_and_apply(p, app), prompt_timeout=90)
            p.click(prompt.control(caption="Да"))
            app.wait_exit(timeout=40)
            tools = [(c.tool, c.cmdline) for c in p.commands()]
            ended = next(i for i, (t, c) in enumerate(tools) if t == "wmic ended" and "AutomaticManagedPagefile" in c)
            delete = next(i for i, (t, c) in enumerate(tools) if t == "wmic" and "pagefileset delete" in c)
            self.assertLess(ended, delete, "the deletion starts only after automatic management is off: %s" % tools)


    def test_exit_and_apply_pressed_while_the_exit_waits_start_nothing_more(self):
        with Prefix() as p:
            seed(p)
            # The apply command runs until the test lets it end: leaving waits for it meanwhile.
            p.write_file(r"C:\e2e\wmic-hold.txt", "")
            app = p.start()
            notice = request_page_file_removal_and_apply(p, app)
            p.wait_command("AutomaticManagedPagefile")
            p.click(notice.control(caption="ОК"))
            app.wait_for(lambda: no_visible_dialog(app, APPLIED) and main_window(app).enabled, what="dismissed")
            p.clear_commands()
            w = main_window(app)
            p.click(w.control(caption=EXIT))
            p.wait_command("sc start SysMain")
            p.click(w.control(caption=EXIT))
            p.click(w.control(caption=APPLY))
            settle(p, app, w)  # handled: the window answers the pointer during the wait
            self.assertTrue(no_visible_dialog(app, RESTART), "the prompt waits for the deletion")
            self.assertTrue(no_visible_dialog(app, APPLIED), "no second apply")
            p.remove(r"C:\e2e\wmic-hold.txt")
            prompt = visible_dialog(app, RESTART, timeout=30)
            p.wait_command("pagefileset delete")
            tools = [c.cmdline for c in p.commands()]
            self.assertEqual(sum("sc start SysMain" in t for t in tools), 1, tools)
            self.assertEqual(sum("pagefileset delete" in t for t in tools), 1, tools)
            self.assertFalse(any("powercfg" in t for t in tools), "apply did not run again: %s" % tools)
            self.assertEqual(len([d for d in app.windows() if d.visible and d.controls(caption=RESTART)]), 1)
            self.assertTrue(no_visible_dialog(app, APPLIED))
            p.click(prompt.control(caption="Нет"))
            app.wait_exit(timeout=10)


class Ahci(unittest.TestCase):
    def test_detection(self):
        for sections, offered in ((("atapi_Inst", "pciide_Inst"), True), (("atapi_Inst", "msahci_Inst"), False),
                                  (("ATAPI_INST",), False), ((), False)):
            with self.subTest(sections=sections), Prefix() as p:
                seed(p, *ide_controllers(*sections))
                w = main_window(p.start())
                self.assertEqual(w.control(caption=AHCI_LINK).enabled, offered)

    def test_request_and_apply_per_version(self):
        for version in ("6.1", "6.3"):
            with self.subTest(version=version), Prefix() as p:
                seed(p, (NT, "CurrentVersion", "sz", version), *ide_controllers("atapi_Inst", "pciide_Inst"))
                app = p.start()
                p.click(main_window(app).control(caption=AHCI_LINK))
                app.wait_for(lambda: not main_window(app).control(caption=AHCI_LINK).enabled, what="link disabled")
                self.assertIsNone(p.reg_get(MSAHCI, "Start"))
                p.click(main_window(app).control(caption=APPLY))
                visible_dialog(app, APPLIED)
                if version == "6.1":
                    self.assertEqual(p.reg_get(MSAHCI, "Start"), ("dword", 0))
                    self.assertIsNone(p.reg_get(STORAHCI, "ErrorControl"))
                else:
                    self.assertEqual(p.reg_get(STORAHCI, "ErrorControl"), ("dword", 0))
                    self.assertEqual(p.reg_get(STORAHCI + r"\StartOverride", "0"), ("dword", 0))
                    self.assertIsNone(p.reg_get(STORAHCI + r"\StartOverride", ""), "not the key's default value")
                    self.assertIsNone(p.reg_get(MSAHCI, "Start"))


class ManualActions(unittest.TestCase):
    def test_defragmenter_link_starts_the_system_defragmenter(self):
        with Prefix() as p:
            seed(p)
            app = p.start()
            p.click(main_window(app).control(caption=DEFRAG_LINK))
            p.wait_command("dfrgui")
            entry = p.commands().of("dfrgui")[0]
            self.assertTrue(entry.cmdline.lower().startswith('"c:\\windows\\system32\\dfrgui.exe"'), entry.cmdline)
            self.assertEqual(entry.cwd.lower(), r"c:\windows\system32", "never the user's folder")


if __name__ == "__main__":
    unittest.main()
