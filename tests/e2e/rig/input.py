"""Real X pointer and keyboard input at Windows screen coordinates (mixed into Prefix)."""
import subprocess

from .base import RigError
from .snapshots import Control


class Input:
    """Pointer and keys through xdotool; a Control means its centre. Needs desktop and desktop_origin()."""

    def park_pointer(self):
        """Moves the pointer to the desktop's bottom-right corner, where no window of the program
        appears (they are all centred on the screen or on the main window)."""
        w, h = (int(x) for x in (self.desktop or "1280x1024").split("x"))
        x, y = self._point((w - 2, h - 2))
        loc = subprocess.run(["xdotool", "getmouselocation"], capture_output=True, text=True).stdout.split()
        if loc[:2] != ["x:%d" % x, "y:%d" % y]:
            self._xdo("mousemove", "--sync", x, y)

    def _point(self, target, offset=None):
        if isinstance(target, Control):
            if offset is None:
                x, y = target.rect.center
            else:
                x, y = target.rect.left + offset[0], target.rect.top + offset[1]
        else:
            x, y = target
            if offset:
                x, y = x + offset[0], y + offset[1]
        ox, oy = self.desktop_origin()
        return x + ox, y + oy

    def _xdo(self, *args):
        r = subprocess.run(["xdotool"] + [str(a) for a in args], capture_output=True, text=True, timeout=30)
        if r.returncode:
            raise RigError("xdotool %s: %s" % (args, r.stderr))

    def move_to(self, target, offset=None):
        x, y = self._point(target, offset)
        self._xdo("mousemove", "--sync", x, y)

    def click(self, target, offset=None, button=1, repeat=1):
        """Real pointer click: target is a Control/Window (centre, or offset from its top-left)
        or Windows screen coordinates (x, y)."""
        x, y = self._point(target, offset)
        self._xdo("mousemove", "--sync", x, y, "click", "--repeat", repeat, "--delay", 80, button)

    def right_click(self, target, offset=None):
        self.click(target, offset, button=3)

    def middle_click(self, target, offset=None):
        self.click(target, offset, button=2)

    def double_click(self, target, offset=None):
        self.click(target, offset, repeat=2)

    def click_at(self, x, y, button=1):
        self.click((x, y), button=button)

    def right_click_at(self, x, y):
        self.click((x, y), button=3)

    def middle_click_at(self, x, y):
        self.click((x, y), button=2)

    def click_close(self, window):
        """Clicks the title-bar close button that Wine draws for the window."""
        if window.close_button is None or window.close_button.width <= 0:
            raise RigError("window has no close button: %r" % window)
        self.click(window.close_button.center)

    def key(self, *chords):
        """xdotool key chords, e.g. key("ctrl+a"), key("alt+F4"), key("Tab", "Return")."""
        self._xdo("key", "--delay", 60, *chords)

    def type(self, text):
        self._xdo("type", "--delay", 40, text)
