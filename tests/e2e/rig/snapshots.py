"""Snapshots of windows and controls as the helper reports them, and the fake tools' command log."""
from collections import namedtuple


class Rect(namedtuple("Rect", "left top right bottom")):
    @property
    def width(self):
        return self.right - self.left

    @property
    def height(self):
        return self.bottom - self.top

    @property
    def center(self):
        return ((self.left + self.right) // 2, (self.top + self.bottom) // 2)

    def contains(self, other):
        return self.left <= other.left and self.top <= other.top and \
            self.right >= other.right and self.bottom >= other.bottom


# text_cx, text_cy: the caption's extent in this font (pixels); zero_cx: the width of "0";
# drawn_face: the face Windows actually draws with (after font replacement).
Font = namedtuple("Font", "face height weight italic charset handle text_cx text_cy zero_cx drawn_face")

BS_TYPEMASK = 0x0F
WS_TABSTOP = 0x00010000


class Control:
    """Snapshot of a window or control. Fields: hwnd, pid, id, cls, caption, style, exstyle,
    enabled, visible, checked (True/False, None if not a button), check_state (0/1/2),
    rect (screen), rel (to the parent's client area), client (screen), font, children, parent."""

    def __init__(self, d, app=None, parent=None):
        self.raw, self.app, self.parent = d, app, parent
        self.hwnd, self.pid, self.id = d["hwnd"], d["pid"], d["id"]
        self.cls, self.caption = d["class"], d["caption"]
        self.style, self.exstyle = d["style"], d["exstyle"]
        self.enabled, self.visible = d["enabled"], d["visible"]
        self.check_state = d["checked"]
        self.checked = None if d["checked"] is None else d["checked"] == 1
        self.rect, self.rel, self.client = Rect(*d["rect"]), Rect(*d["rel"]), Rect(*d["client"])
        f = d.get("font")
        self.font = Font(*(f.get(k) for k in Font._fields)) if f else None
        self.children = [Control(c, app, self) for c in d["children"]]

    @property
    def text(self):
        return self.caption

    def walk(self):
        for c in self.children:
            yield c
            yield from c.walk()

    def controls(self, caption=None, id=None, cls=None, visible=None):
        out = []
        for c in self.walk():
            if caption is not None and c.caption != caption:
                continue
            if id is not None and c.id != id:
                continue
            if cls is not None and c.cls.lower() != cls.lower():
                continue
            if visible is not None and c.visible != visible:
                continue
            out.append(c)
        return out

    def control(self, caption=None, id=None, cls=None, visible=None):
        found = self.controls(caption, id, cls, visible)
        if len(found) != 1:
            raise LookupError("%d controls match caption=%r id=%r cls=%r in %r; have: %s" % (
                len(found), caption, id, cls, self.caption,
                ", ".join("%s#%d %r" % (c.cls, c.id, c.caption) for c in self.walk())))
        return found[0]

    def find(self, hwnd):
        if self.hwnd == hwnd:
            return self
        for c in self.walk():
            if c.hwnd == hwnd:
                return c
        return None

    def __repr__(self):
        return "<%s #%d %r hwnd=%d %s%s>" % (self.cls, self.id, self.caption, self.hwnd, tuple(self.rect),
                                           "" if self.enabled else " disabled")


class Window(Control):
    """Snapshot of a top-level window: as Control plus owner, focus (the control with the
    keyboard focus in its thread, or None), active (this window is its thread's active window),
    foreground, title_bar and close_button (screen rects, None without a caption), dpi."""

    def __init__(self, d, app=None, foreground=0):
        super().__init__(d, app)
        self.owner = d["owner"]
        self.focus_hwnd, self.active_hwnd = d["focus"], d["active"]
        self.active = d["active"] == self.hwnd
        self.foreground = foreground == self.hwnd
        self.dpi = d.get("dpi")
        cb, tb = d.get("close_button"), d.get("title_bar")
        self.close_button = Rect(*cb) if cb else None
        self.title_bar = Rect(*tb) if tb else None

    @property
    def focus(self):
        return self.find(self.focus_hwnd) if self.focus_hwnd else None

    def refresh(self):
        return self.app.window_by_hwnd(self.hwnd)


# env: the recorded program's environment, {name: value} (None for the "ended" entries).
Command = namedtuple("Command", "tool cmdline cwd pid time env", defaults=(None,))


class CommandLog(list):
    """Recorded fake-tool runs, in order. `"sc stop SysMain" in log` is a substring test on
    the command lines."""

    def __contains__(self, item):
        if isinstance(item, str):
            return any(item in c.cmdline for c in self)
        return list.__contains__(self, item)

    @property
    def lines(self):
        return [c.cmdline for c in self]

    def of(self, tool):
        return CommandLog(c for c in self if c.tool == tool)
