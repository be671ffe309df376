"""The X display the Wine desktop is shown on: an own Xvfb server when DISPLAY is unset, and
screenshots of the Wine desktop."""
import atexit
import os
import select
import subprocess
import time

from .base import RigError, _wait


class Display:
    """Own Xvfb server, used when DISPLAY is not set."""

    def __init__(self, size="1280x1024x24"):
        self.number, self.size, self.proc = None, size, None

    def start(self):
        # Xvfb picks a free display itself (-displayfd), so parallel runners cannot collide.
        # No auto-repeat: a key held a little long on a loaded machine must not press twice.
        r, w = os.pipe()
        self.proc = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", self.size, "-nolisten", "tcp", "-r"],
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, pass_fds=(w,))
        os.close(w)
        got = b""
        deadline = time.time() + 10
        while not got.endswith(b"\n"):
            ready = select.select([r], [], [], 0.2)[0]
            chunk = os.read(r, 16) if ready else b""
            if (ready and not chunk) or time.time() > deadline:
                os.close(r)
                self.stop()
                raise RigError("Xvfb did not start")
            got += chunk
        os.close(r)
        self.number = int(got)
        self.name = ":%d" % self.number
        return self.name

    def stop(self):
        if self.proc and self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(5)
            except subprocess.TimeoutExpired:
                self.proc.kill()


_own_display = None


def ensure_display():
    global _own_display
    if not os.environ.get("DISPLAY"):
        _own_display = Display()
        os.environ["DISPLAY"] = _own_display.start()
        atexit.register(_own_display.stop)
    return os.environ["DISPLAY"]


class Screen:
    """What a prefix sees of its Wine desktop: where it is and what it shows (mixed into Prefix)."""

    def desktop_origin(self):
        """X coordinates of Windows screen point (0,0): the Wine desktop window's position."""
        if getattr(self, "_origin", None) is None:
            r = subprocess.run(["xdotool", "search", "--name", "^Default - Wine desktop$"], capture_output=True,
                               text=True)
            ids = r.stdout.split()
            self._origin = (0, 0)
            if ids:
                g = subprocess.run(["xdotool", "getwindowgeometry", ids[-1]], capture_output=True, text=True).stdout
                for line in g.splitlines():
                    if "Position:" in line:
                        xy = line.split("Position:")[1].split("(")[0].strip().split(",")
                        self._origin = (int(xy[0]), int(xy[1]))
                self._desktop_xid = ids[-1]
        return self._origin

    def _grab(self, target, desktop_only=True):
        cmd = ["import", "-window", "root"]
        if desktop_only and self.desktop:
            ox, oy = self.desktop_origin()
            w, h = self.desktop.split("x")
            cmd += ["-crop", "%sx%s+%d+%d" % (w, h, ox, oy), "+repage"]
        return subprocess.run(cmd + [target], check=True, capture_output=True, timeout=30).stdout

    def screenshot(self, path, desktop_only=True):
        """PNG of the screen (by default cropped to the Wine desktop)."""
        self._grab(path, desktop_only)
        return path

    def screenshot_settled(self, path, timeout=10):
        """PNG of the Wine desktop once drawing has finished: two grabs in a row are alike."""
        last = None

        def settled():
            nonlocal last
            now = self._grab("rgb:-")
            same, last = now == last, now
            return same
        _wait(settled, timeout, 0.05, "the screen to stop changing")
        return self.screenshot(path)
