"""What the Korvane end-to-end tests share: a realistic registry, the captions, and finders."""
import enum

from rig import Prefix  # noqa: F401  (re-exported for the tests)

HKLM = "HKLM\\"
MM = r"HKLM\SYSTEM\CurrentControlSet\Control\Session Manager\Memory Management"
PREFETCH = MM + r"\PrefetchParameters"
FS = r"HKLM\SYSTEM\CurrentControlSet\Control\FileSystem"
NT = r"HKLM\SOFTWARE\Microsoft\Windows NT\CurrentVersion"
WSEARCH = r"HKLM\SYSTEM\CurrentControlSet\services\WSearch"
DEFRAG = r"HKLM\SYSTEM\CurrentControlSet\services\defragsvc"
SYSMAIN = r"HKLM\SYSTEM\CurrentControlSet\services\SysMain"
LAYOUT = r"HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\OptimalLayout"
BOOT = r"HKLM\SOFTWARE\Microsoft\Dfrg\BootOptimizeFunction"
SR = r"HKLM\SOFTWARE\Policies\Microsoft\Windows NT\SystemRestore"
CLASS = r"HKLM\SYSTEM\ControlSet001\Control\Class\{4D36E96A-E325-11CE-BFC1-08002BE10318}"
STORAHCI = r"HKLM\SYSTEM\CurrentControlSet\Services\storahci"

TRIM_OFF = "NTFS DisableDeleteNotify = 1  (Allowed values : 0 - enable, 1 - disable)\r\n"
TRIM_ON = "NTFS DisableDeleteNotify = 0  (Allowed values : 0 - enable, 1 - disable)\r\n"

# A Windows 8.1 client with every tweak off, both services present, a page file, and an
# AHCI driver already in use.
BASE = [
    (NT, "CurrentVersion", "sz", "6.3"),
    (NT, "InstallationType", "sz", "Client"),
    (PREFETCH, "EnableSuperfetch", "dword", 3),
    (PREFETCH, "EnablePrefetcher", "dword", 3),
    (MM, "DisablePagingExecutive", "dword", 0),
    (MM, "LargeSystemCache", "dword", 0),
    (MM, "ClearPageFileAtShutdown", "dword", 1),
    (MM, "PagingFiles", "multi_sz", [r"C:\pagefile.sys 0 0"]),
    (FS, "NtfsMemoryUsage", "dword", 0),
    (FS, "NtfsDisable8dot3NameCreation", "dword", 2),
    (WSEARCH, "Start", "dword", 2),
    (WSEARCH, "DelayedAutoStart", "dword", 1),
    (DEFRAG, "Start", "dword", 3),
    (SYSMAIN, "Start", "dword", 2),
    (LAYOUT, "EnableAutoLayout", "dword", 1),
    (BOOT, "Enable", "sz", "Y"),
    (SR, "DisableSR", "dword", 0),
    (CLASS + r"\0000", "InfSection", "sz", "msahci_Inst"),
    (CLASS + r"\Properties", "Dummy", "dword", 0),
]


class Box(enum.Enum):
    """The fourteen option boxes, named for what they switch."""
    SUPERFETCH = "Superfetch"
    PREFETCHER = "Prefetcher"
    TRIM = "Trim"
    PAGING_EXECUTIVE = "PagingExecutive"
    SYSTEM_RESTORE = "SystemRestore"
    INDEXING = "Indexing"
    SYSTEM_CACHE = "SystemCache"
    LAYOUT_INI = "LayoutIni"
    BOOT_DEFRAG = "BootDefrag"
    HIBERNATION = "Hibernation"
    SHORT_NAMES = "ShortNames"
    DEFRAG_SERVICE = "DefragService"
    NTFS_MEMORY = "NtfsMemory"
    CLEAR_PAGE_FILE = "ClearPageFile"


# In the window's order, top to bottom.
CAPTIONS = {
    Box.TRIM: "Включить Trim",
    Box.SUPERFETCH: "Отключить Superfetch",
    Box.PREFETCHER: "Отключить Prefetcher",
    Box.PAGING_EXECUTIVE: "Оставлять ядро системы в памяти",
    Box.SYSTEM_CACHE: "Увеличить размер кэша файловой системы",
    Box.NTFS_MEMORY: "Снять лимит c NTFS в плане использования памяти",
    Box.BOOT_DEFRAG: "Отключить дефрагментацию системных файлов при загрузке",
    Box.LAYOUT_INI: "Отключить создание файла Layout.ini ",
    Box.SHORT_NAMES: "Отключить создание имён в формате MS-DOS",
    Box.INDEXING: "Отключить систему индексирования Windows",
    Box.HIBERNATION: "Отключить режим гибернации",
    Box.SYSTEM_RESTORE: "Отключить функцию защиты системы ",
    Box.DEFRAG_SERVICE: "Отключить службу дефрагментации",
    Box.CLEAR_PAGE_FILE: "Не производить очистку файла подкачки",
}
APPLY = "Применить изменения"
EXIT = "Выход из программы"
PAGEFILE_LINK = "Полностью отключить и удалить файл подкачки"
AHCI_LINK = "Включить режим AHCI в операционной системе"
DEFRAG_LINK = "Отключите дефрагментацию диска по расписанию"
APPLIED = "Изменения успешно применены !"
RESTART = "Выполнить перезагрузку сейчас ?"


def merged(entries, changes):
    """entries with changes on top: a change replaces the entry of its key and value name."""
    entries = list(entries)
    for c in changes:
        entries = [e for e in entries if (e[0].lower(), e[1].lower() if len(e) > 1 else None) !=
                   (c[0].lower(), c[1].lower() if len(c) > 1 else None)]
        entries.append(c)
    return entries


class System:
    """A seeded system: its registry entries, and whether WMIC is installed."""

    def __init__(self, name, entries, wmic=True):
        self.name, self.entries, self.wmic = name, entries, wmic


WINDOWS_81 = System("Windows 8.1", BASE)
# Windows 11 as it ships today: version 6.3 for old programs, the real version in the numbers,
# the storahci driver in use, and no WMIC (PowerShell is there, as on every prefix of the rig).
WINDOWS_11 = System("Windows 11", merged(BASE, [
    (NT, "CurrentMajorVersionNumber", "dword", 10),
    (NT, "CurrentMinorVersionNumber", "dword", 0),
    (NT, "CurrentBuildNumber", "sz", "26100"),
    (NT, "ProductName", "sz", "Windows 10 Pro"),  # sic: Windows 11 still says 10 here
    (STORAHCI, "Start", "dword", 0),
    (STORAHCI, "ErrorControl", "dword", 3),
    (STORAHCI, "ImagePath", "expand_sz", r"System32\drivers\storahci.sys"),
    (CLASS + r"\0000", "InfSection", "sz", "storahci_Inst"),
]), wmic=False)

_system = [WINDOWS_81]


def use_system(system):
    """The system that seed() lays down from now on."""
    _system[0] = system


class OnWindows11:
    """Mixed in before a TestCase: its tests run against WINDOWS_11."""

    @classmethod
    def setUpClass(cls):
        use_system(WINDOWS_11)
        cls.addClassCleanup(use_system, WINDOWS_81)
        super().setUpClass()


def seed(p, *changes, trim=TRIM_OFF, base=True):
    """Seeds the current system (WINDOWS_81 unless use_system said otherwise) with changes on top:
    4-tuples set, 2-tuples delete a value, 1-tuples a key."""
    system = _system[0]
    p.reg_seed(merged(system.entries if base else [], changes))
    if not system.wmic:
        p.remove_wmic()
    p.fsutil_answer(trim)


def main_window(app, timeout=10):
    """The main window: the top-level window that holds the apply button."""
    def get():
        for w in app.windows():
            if w.visible and w.controls(caption=APPLY):
                return w
        return None
    return app.wait_for(get, timeout, what="the main window")


def visible_dialog(app, text, timeout=10):
    """The shown top-level window whose label says text."""
    def get():
        for w in app.windows():
            if w.visible and w.controls(caption=text):
                return w
        return None
    return app.wait_for(get, timeout, what="a window saying %r" % text)


def no_visible_dialog(app, text):
    return not any(w.visible and w.controls(caption=text) for w in app.windows())


def request_page_file_removal_and_apply(p, app):
    """Clicks the page-file link, waits for it to grey out, applies; returns the applied notice."""
    p.click(main_window(app).control(caption=PAGEFILE_LINK))
    app.wait_for(lambda: not main_window(app).control(caption=PAGEFILE_LINK).enabled, what="link disabled")
    p.click(main_window(app).control(caption=APPLY))
    return visible_dialog(app, APPLIED)


def confirm_and_exit(p, app, notice, prompt_timeout=10):
    """Dismisses the applied notice, presses the exit button; returns the restart prompt."""
    p.click(notice.control(caption="ОК"))
    app.wait_for(lambda: no_visible_dialog(app, APPLIED) and main_window(app).enabled, what="dismissed")
    p.click(main_window(app).control(caption=EXIT))
    return visible_dialog(app, RESTART, timeout=prompt_timeout)


RESTORE_PREFIX = "Korvane - исходные настройки ("


def restore_script(p, folder=r"C:\Korvane"):
    """The name of this PC's restore script in the folder: the one .reg file named for a computer."""
    names = [n for n in p.listdir(folder) if n.startswith(RESTORE_PREFIX) and n.endswith(").reg")]
    if len(names) != 1:
        raise AssertionError("one restore script in %s, found %r" % (folder, names))
    return names[0]


def box(w, which):
    """The check box of a Box."""
    return w.control(caption=CAPTIONS[which], cls="Button")


def states(w):
    """{Box: (checked, enabled)} for the fourteen boxes."""
    return {b: (box(w, b).checked, box(w, b).enabled) for b in CAPTIONS}


# ---------------------------------------------------------------- footer, notices, colour

RESTING = ("Korvane x64.Версия 2.10.Автор:Orlek",
           "Программа для быстрой настройки системы под SSD.",
           "Ctrl+A - выделить всё.Ctrl+Z - сбросить всё.F1 - справка.")
FOOTER_TOPS = (432, 453, 506)  # footerLine1, footerLine2, footerLine3 at 96 dpi
LINK_HINT = "Переход на сайт автора программы."
AUTHOR_PAGE = "https://korvane.example.org/"  # the build's default
# The notices when no desktop shell can open help or the author's page for the desktop's user.
PAGE_LINE = "Сайт автора: " + AUTHOR_PAGE


def help_line(folder):
    return "Справка: %s\\Korvane.chm" % folder


def no_help_line(folder):
    return "Нет файла справки: %s\\Korvane.chm" % folder


SAVE_LINK = "Сохранить состояние опций."
LOAD_LINK = "Загрузить состояние опций. "
REFUSED = "Кнопка \"Применить изменения\" не была нажата."
SAVED = "Состояние опций успешно сохранено."
LOADED = "Состояние опций успешно загружено."
DAMAGED = "Файл сохранения повреждён."
OK_CYR = "ОК"   # Cyrillic О and К: appliedNotice and saveLoadNotice
OK_LAT = "OK"   # Latin: damagedSaveNotice
LASTKEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Applets\Regedit"
LANGUAGE = r"HKLM\SYSTEM\CurrentControlSet\Control\Nls\Language"


def footer(w):
    """Captions of the three footer lines (the labels whose tops are 432, 453 and 506)."""
    scale = (w.dpi or 96) / 96
    out = []
    for top in FOOTER_TOPS:
        hits = [c for c in w.controls(cls="Static") if c.rel.left == round(21 * scale) and
                c.rel.top == round(top * scale)]
        if len(hits) != 1:
            raise LookupError("footer line at %d: %r" % (top, hits))
        out.append(hits[0].caption)
    return tuple(out)


def marker(w):
    """The hover marker: the label without a caption in Tahoma (the source fact has none at first)."""
    hits = [c for c in w.controls(caption="", cls="Static") if c.font and c.font.face == "Tahoma"]
    if len(hits) != 1:
        raise LookupError("the hover marker: %r" % hits)
    return hits[0]


SOURCE_FACT_LEFT = 327  # the source fact's left at 96 dpi, right of the exit button
SOURCE_WINDOWS, SOURCE_KORVANE, SOURCE_CHANGED = "как в Windows", "задано Korvane", "изменено извне"
SOURCE_UNKNOWN = "кем задано —\r\nнеизвестно"  # the record of the original values damaged


def source_fact(w):
    """The label beside the buttons that says who set the described option's value in force."""
    scale = (w.dpi or 96) / 96
    hits = [c for c in w.controls(cls="Static") if abs(c.rel.left - SOURCE_FACT_LEFT * scale) <= 1]
    if len(hits) != 1:
        raise LookupError("the source fact: %r" % hits)
    return hits[0]


def wait_source_fact(app, w, want, what, timeout=10):
    """Waits until the source fact shows want (None: hidden); returns the window's snapshot."""
    def shown(now):
        f = source_fact(now)
        return f.caption if f.visible else None
    return app.wait_for(lambda: shown(w.refresh()) == want and w.refresh(), timeout,
                        what="%s; the source fact is %r" % (what, shown(w.refresh())))


def client_point(w, x, y):
    """Screen point of the main window's client coordinates (x, y)."""
    return (w.client.left + x, w.client.top + y)


def pixel(png, x, y):
    """(r, g, b) of one pixel of a screenshot."""
    import subprocess
    raw = subprocess.run(["convert", png, "-crop", "1x1+%d+%d" % (x, y), "+repage", "-depth", "8", "rgb:-"],
                         capture_output=True, check=True).stdout
    return tuple(raw[:3])


def dismiss(p, app, text, button=OK_CYR):
    """Presses the button of the notice that says text and waits until it is gone."""
    d = visible_dialog(app, text)
    p.click(d.control(caption=button, cls="Button"))
    app.wait_for(lambda: no_visible_dialog(app, text), 5, what="the notice %r to close" % text)


SHORT_NAMES_ROW = ("Отключает создание имён файлов в формате \"8.3\".",
                   "Увеличивает скорость работы с файлами в Windows.",
                   "Ключ ветки реестра: NtfsDisable8dot3NameCreation")
BACKGROUND = (430, 490)  # a client point of the main window that no control covers


def wait_footer(app, w, want, what, timeout=10):
    return app.wait_for(lambda: footer(w.refresh()) == want and w.refresh(), timeout,
                        what="%s; footer is %r" % (what, footer(w.refresh())))


def settle(p, app, w):
    """Waits until the program has handled all input sent so far: input is handled in order, so
    once a pointer movement sent after it has shown its effect, everything before it is done.
    Leaves the pointer on the window's background and the footer resting."""
    p.move_to(box(w, Box.SHORT_NAMES))  # the short-names box is never disabled
    wait_footer(app, w, SHORT_NAMES_ROW, "the short-names row (input barrier)")
    p.move_to(client_point(w, *BACKGROUND))
    wait_footer(app, w, RESTING, "the resting footer (input barrier)")
