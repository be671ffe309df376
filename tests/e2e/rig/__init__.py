"""Wine end-to-end rig for Korvane.

A test gets a fresh Wine prefix (a cheap copy of a cached template), starts the
64-bit program in it, inspects its windows through a Windows-side helper and
drives it with real X pointer and keyboard input. See README.md.

The parts: base (paths, fake tools, waits, the small programs it builds), display (Xvfb and
screenshots), prefix (the template, Prefix and App), registry (the prefix's registry), input
(pointer and keys) and snapshots (windows, controls, the command log).
"""
from .base import (BUILD, CONSOLE_PROGRAM, CXX, DESKTOP, FAKE_FOLDERS, FAKE_OVERRIDES, FAKES, GUI_FAKES, HERE, POLL,
                   PROGRAM, REPO, TEMPLATE_RECIPE, TIMEOUT_SCALE, WINE, WINE_START_FAILURE, WINESERVER, RigError, _Lock,
                   _log, _sha, hanging_scheduler_dll, helper_exe, planted_dll, standin_exe, wait_for)
from .display import Display, Screen, ensure_display
from .input import Input
from .prefix import LIBERATION_SANS, App, Prefix, standin_exe_in, template
from .registry import Registry, enc_sz
from .snapshots import BS_TYPEMASK, WS_TABSTOP, Command, CommandLog, Control, Font, Rect, Window

__all__ = ["BUILD", "CONSOLE_PROGRAM", "CXX", "DESKTOP", "FAKE_FOLDERS", "FAKE_OVERRIDES", "FAKES", "GUI_FAKES", "HERE",
           "POLL", "PROGRAM", "REPO", "TEMPLATE_RECIPE", "TIMEOUT_SCALE", "WINE", "WINE_START_FAILURE", "WINESERVER",
           "RigError", "_Lock", "_log", "_sha", "hanging_scheduler_dll", "helper_exe", "planted_dll", "standin_exe",
           "wait_for", "Display", "Screen", "ensure_display", "Input", "LIBERATION_SANS", "App", "Prefix",
           "standin_exe_in", "template",
           "Registry", "enc_sz", "BS_TYPEMASK", "WS_TABSTOP", "Command", "CommandLog", "Control", "Font", "Rect",
           "Window"]
