#!/usr/bin/env python3
"""The Windows program's frames and cells as Windows sees them, under Wine in an X server of
its own:

  frames       the main window and the point table window have a fixed frame: no sizing
               border (WS_THICKFRAME) and no maximise box, with the caption, the window
               menu and the minimise box; so has the table window once expanded. The unit
               names dialog keeps its ordinary, sizable frame.
  digits       the widest numbers that the cells show whole on Linux are shown whole here:
               in a y cell a minus and 7 digits, in an x cell a minus and 6; each starts at
               the cell's left edge with its minus sign in view.
  close        the table window closes on Alt+F4 and on a close message (WM_CLOSE), and the
               main window stays.

Wine waits for a window manager to confirm a window's state before it hides the window, 2 s
when there is none. The test runs a keeper of that state (wmstate.py) from the start, as any
window manager keeps it, as a desktop under Wine would.

The program is read from the screen, from the style bits that the helper (vantile_winprobe)
reads with GetWindowLong, and from the files it writes. Every process started here is ended
by its id, however the run ends.

  frames.py --exe build-windows/dist/vantile/vantile.exe --probe vantile_winprobe.exe
"""

import argparse
import os
import shutil
import subprocess
import sys
import time

sys.dont_write_bytecode = True  # keep the source tree clean
here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "e2e"))
sys.path.insert(0, here)

import xdesk  # noqa: E402
from xdesk import Display, Failure, check, poll, px, report  # noqa: E402
from scenario import (TABLE_TITLE, WINE_OVERRIDES, Wine, WineMain, WineProgram,  # noqa: E402
                      find)
from wmstate import StateKeeper  # noqa: E402

WS_MAXIMIZEBOX, WS_MINIMIZEBOX, WS_THICKFRAME = 0x00010000, 0x00020000, 0x00040000
WS_SYSMENU, WS_CAPTION = 0x00080000, 0x00C00000
FIXED = {"has": WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, "lacks": WS_THICKFRAME | WS_MAXIMIZEBOX}

# Typed into the cells, row by row: a name, an x and a y. The first two rows hold the widest
# numbers that each cell shows whole on Linux; the third a short one, whose picture shows
# where a number that is not scrolled begins.
ROWS = [("A", "-123456", "-1234567"), ("B", "-888888", "-8888888"), ("C", "-1", "-1")]


class Frames:
    def __init__(self, args, scratch):
        self.args = args
        self.scratch = scratch
        self.display = Display()
        self.keeper = None
        self.program = None
        env = dict(os.environ, WINEPREFIX=os.path.join(scratch, "prefix"),
                   TMPDIR=os.path.join(scratch, "tmp"), WINEDEBUG="-all",
                   WINEDLLOVERRIDES=WINE_OVERRIDES)
        os.mkdir(env["TMPDIR"])
        self.wine = Wine(self.display, env)
        self.cwd = os.path.join(scratch, "cwd")
        os.mkdir(self.cwd)
        self.log = os.path.join(scratch, "program.log")

    def close(self):
        try:
            if self.keeper:
                self.keeper.stop()
            if self.program:
                self.program.end()
            self.wine.end_all()
        finally:
            self.display.close()

    def print_log(self):
        try:
            with open(self.log, "rb") as f:
                tail = f.read().decode("utf-8", "replace").splitlines()[-20:]
        except OSError:
            return
        if tail:
            print("--- program.log\n" + "\n".join(tail), flush=True)

    def probe(self, *args):
        result = subprocess.run(["wine", self.args.probe, *args], env=self.wine.env,
                                capture_output=True, timeout=60)
        return result.returncode, result.stdout.decode("ascii", "replace").strip()

    def style(self, window):
        code, out = poll(f"the style of the {window} window",
                         lambda: (lambda r: r if r[0] == 0 and r[1] else None)(
                             self.probe("style", window)), timeout=20)
        return int(out, 16)

    # -- steps

    def start_up(self):
        boot = subprocess.run(["wineboot", "-i"], env=dict(self.wine.env, DISPLAY=""),
                              capture_output=True, timeout=300)
        check(boot.returncode == 0,
              "wineboot -i failed: " + boot.stderr.decode("utf-8", "replace")[-400:])
        subprocess.run(["wineserver", "-w"], env=self.wine.env, timeout=120)
        self.keeper = StateKeeper(self.display.name)
        with open(self.log, "ab") as log:
            self.program = WineProgram(self.wine, self.args.exe, self.cwd, log)
        self.main = WineMain(self.display, self.program)
        self.table = self.main.open_table()

    def frames(self):
        for window in ("main", "table"):
            bits = self.style(window)
            check(bits & FIXED["has"] == FIXED["has"] and not bits & FIXED["lacks"],
                  f"the {window} window's style is {bits:08x}: it needs the caption, window "
                  "menu and minimise box, and no sizing border or maximise box")
        self.table.expand()
        bits = self.style("table")
        check(not bits & (WS_THICKFRAME | WS_MAXIMIZEBOX),
              f"the expanded table window's style is {bits:08x}: a sizing border or maximise box")
        self.main.choose_menu(self.main.MENU_SETTINGS)
        find(self.display, "各種設定", self.program.pid, timeout=20)
        bits = self.style("units")
        check(bits & WS_THICKFRAME, f"the unit names dialog's style is {bits:08x}: it has "
                                    "lost its ordinary, sizable frame")
        # Its close box discards it, out of the way of the cells.
        code, _ = self.probe("close", "units")
        check(code == 0, "the helper found no unit names dialog to close")
        poll("the unit names dialog to close",
             lambda: not self.display.visible_windows(title="各種設定", pid=self.program.pid),
             timeout=10)

    def digits(self):
        self.table.ensure_active()
        # The first name cell has the focus on opening; Enter walks name, x, y, next row.
        for row in ROWS:
            for text in row:
                self.display.type(text)
                self.display.key("Return")
        # The focus is on the fourth row's name now, so no caret shows in these cells.
        shot = poll("the typed rows to show", lambda: (lambda s: s if all(
            self.ink(s, column, 2) for column in (1, 2)) else None)(self.display.screenshot()),
            timeout=10)
        if self.args.shots:
            os.makedirs(self.args.shots, exist_ok=True)
            path = os.path.join(self.args.shots, "windows-cells.png")
            shot.save(path, crop=self.table.geometry())
            print(f"screenshot: {path}", flush=True)
        for column in (1, 2):
            reference = self.lead(shot, column, 2)
            for row in (0, 1):
                text = ROWS[row][column]
                check(self.ink(shot, column, row), f"the cell of {text} shows nothing")
                check(self.lead(shot, column, row) == reference,
                      f"{text} does not begin with its minus sign at the cell's left edge, "
                      "as -1 does: it is scrolled, so the cell's font is wider than on Linux")

    def cell_box(self, column, row):
        left, top, width, height = self.table.cell(column, row)
        x0, y0 = self.table.screen_point(left, top)
        return x0, y0, x0 + px(width), y0 + px(height)

    def ink(self, shot, column, row):
        x0, y0, x1, y1 = self.cell_box(column, row)
        return [(x, y) for y in range(y0, y1) for x in range(x0, x1) if shot.is_dark(x, y)]

    def lead(self, shot, column, row):
        """The cell's left edge up to the end of its text's first character, a minus sign:
        the margin, and the sign's advance (6 pixels at 12 pt) less a pixel."""
        x0, y0, _, y1 = self.cell_box(column, row)
        return shot.region(x0, y0, x0 + 7, y1)

    def close_table(self):
        for how in ("Alt+F4", "WM_CLOSE"):
            if not self.display.visible_windows(title=TABLE_TITLE, pid=self.program.pid):
                self.table = self.main.open_table()
            self.table.ensure_active()
            # How long the close takes is Wine's (its wait for a window manager), not the
            # program's, and timing belongs to the benchmarks: this checks what it does.
            self.program_close_table(how)
            check(self.program.alive(), f"the program ended on {how} to the table window")
            report(f"close on {how}", "PASS", "closed, the main window stays")

    def program_close_table(self, how):
        wid = find(self.display, TABLE_TITLE, self.program.pid)
        if how == "Alt+F4":
            # Keys go to the window under the pointer.
            self.display.xdo("mousemove", "--window", wid, 20, 40)
            self.display.key("alt+F4")
        else:
            code, _ = self.probe("close", "table")
            check(code == 0, "the helper found no table window to close")
        # A search that meets a window as it is destroyed may find nothing at all: the
        # table window is gone once a search finds the main window without it.
        def gone():
            shown = self.display.visible_windows(pid=self.program.pid)
            return self.main.wid in shown and wid not in shown

        poll(f"the table window to close on {how}, the main window staying", gone,
             timeout=20, interval=0.01)


STEPS = [("start-up", "start_up"), ("frames", "frames"), ("digits", "digits"),
         ("close", "close_table")]


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--exe", required=True)
    parser.add_argument("--probe", required=True)
    parser.add_argument("--shots")
    args = parser.parse_args()
    xdesk.watchdog(280)
    xdesk.use_tools({})
    missing = [t for t in ("wine", "wineboot", "wineserver") if not shutil.which(t)]
    if missing:
        report("setup", "FAIL", "missing tools: " + ", ".join(missing)
               + " (install them with scripts/install-deps windows)")
        return 1
    scratch = xdesk.scratch_folder("vantile-frames-")
    status = 0
    try:
        run = Frames(args, scratch)
        try:
            for name, method in STEPS:
                started = time.monotonic()
                try:
                    getattr(run, method)()
                except Exception as error:
                    text = str(error) if isinstance(error, Failure) \
                        else f"{type(error).__name__}: {error}"
                    report(name, "FAIL", text)
                    run.print_log()
                    status = 1
                    break
                report(name, "PASS", f"{time.monotonic() - started:.1f} s")
        finally:
            run.close()
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    left = xdesk.end_leftovers()
    if left:
        report("no processes left behind", "FAIL", ", ".join(left))
        status = 1
    return status


if __name__ == "__main__":
    sys.exit(main())
