#!/usr/bin/env python3
"""End to end in a real X server: one user's session from start-up to quitting.

The program is driven only by xdotool (clicks at client places computed from the twips
layout, and typing); results are read only from screenshots and from files on disk. The
steps build on each other, so the first failure skips the rest."""

import argparse
import os
import shutil
import subprocess
import sys
import time

sys.dont_write_bytecode = True  # keep the source tree clean
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import xdesk  # noqa: E402
from xdesk import Display, Failure, Program, Workspace, check, poll, px, report  # noqa: E402
from windows import (LOAD_QUESTION_TITLE, POPUP_GREEN, SAVED_TITLE, WHITE,  # noqa: E402
                     MainWindow, answer_box)

BLACK = (0, 0, 0)

# The three points typed in, and the file they make, byte for byte (code page 932, CR LF).
JAPANESE_NAME = "頂点ｱ"
POINTS = [("A", "1.5", "2"), ("B", "-2", "0.5"), (JAPANESE_NAME, "-10", "-12")]
EXPECTED_FILE = (b'"A",1.5,2\r\n'
                 b'"B",-2,0.5\r\n'
                 b'"\x92\xb8\x93\x5f\xb1",-10,-12\r\n')

# Default view: origin (3200, 3000) twips, 100 twips per tick and per data unit.
ORIGIN = (3200, 3000)
TICK = 100
BAND = (100, 6035)  # the margin band of the 6135-twip paper
ORIGIN_LABEL = (ORIGIN[0] - 130, ORIGIN[1] + 50)
TEXT1 = (4200, 6600, 975, 390)  # the horizontal per-tick box, "1.0" from the start


def paper_of(x, y):
    """Paper twips of a data point under the default view."""
    return ORIGIN[0] + x * 100, ORIGIN[1] - y * 100


def axes_pixels():
    """Paper pixels the two axes cover: 2 pixels wide, from the pixel of the line on."""
    black = set()
    lo, hi = px(BAND[0]), px(BAND[1]) + 1
    for along in range(lo, hi + 1):
        for across in (0, 1):
            black.add((along, px(ORIGIN[1]) + across))
            black.add((px(ORIGIN[0]) + across, along))
    return black


def grid_pixels():
    """Paper pixels the grid lines cover at the default spacing, 1 pixel wide."""
    black = set()
    lo, hi = px(BAND[0]), px(BAND[1])
    right = (BAND[1] - ORIGIN[0]) // TICK
    left = (ORIGIN[0] - BAND[0]) // TICK
    lower = (BAND[1] - ORIGIN[1]) // TICK
    upper = (ORIGIN[1] - BAND[0]) // TICK
    check((right, left, lower, upper) == (28, 31, 30, 29), "grid counts of the default view")
    for k in [*range(1, right + 1), *range(-left, 0)]:
        x = px(ORIGIN[0] + k * TICK)
        black.update((x, y) for y in range(lo, hi + 1))
    for k in [*range(1, lower + 1), *range(-upper, 0)]:
        y = px(ORIGIN[1] + k * TICK)
        black.update((x, y) for x in range(lo, hi + 1))
    return black


def inside(point, box):
    x, y = point
    x0, y0, x1, y1 = box
    return x0 <= x < x1 and y0 <= y < y1


def compare_paper(pixels, black, allowed, what):
    """Every paper pixel is black where `black` says and white elsewhere, except inside
    the `allowed` boxes (labels, whose size follows their font). Returns the pixels that
    differ inside the allowed boxes."""
    wrong, excused = [], []
    for point, colour in pixels.items():
        want = BLACK if point in black else WHITE
        if colour != want:
            (excused if any(inside(point, box) for box in allowed) else wrong).append(point)
    check(not wrong, f"{what}: {len(wrong)} paper pixels differ, first {sorted(wrong)[:5]} "
                     f"(e.g. {pixels[sorted(wrong)[0]] if wrong else ''})")
    return excused


class Session:
    def __init__(self, args):
        self.args = args
        self.workspace = Workspace()
        self.display = Display()
        self.folder = self.workspace.folder("session")
        self.program = None
        self.main = self.table = None
        self.shots = {}

    def close(self):
        self.display.close()
        self.workspace.remove()

    def screenshot(self):
        return self.display.screenshot()

    def keep(self, name, shot, window):
        """Saves a screenshot of one window into the screenshot folder."""
        if not self.args.shots:
            return
        x, y, w, h = window.geometry()
        shot.save(os.path.join(self.args.shots, name), crop=(x, y, w, h))

    def paper(self):
        return self.main.paper_pixels(self.screenshot())

    # ------------------------------------------------------------------------- steps

    def start_up(self):
        self.program = Program(self.display, self.args.binary, self.workspace, self.folder)
        self.main = MainWindow(self.display, self.program)
        x, y, _, _ = self.main.geometry()
        check((x, y) == (px(100), px(100)),
              f"the main window maps at {x},{y}, not at (100, 100) twips = {px(100)},{px(100)}")
        # Poll until the window has painted; a paper with any mark on it never passes.
        poll("a blank white paper",
             lambda: all(c == WHITE for c in self.paper().values()), timeout=10)
        check(self.program.files() == [], f"files at start-up: {self.program.files()}")

    def axes(self):
        self.main.click_control(*self.main.COMMAND1)
        cross = (px(ORIGIN[0]), px(ORIGIN[1]) - 10)  # on the vertical axis, above the label
        poll("the axes", lambda: self.main.paper_pixel(self.screenshot(), *cross) == BLACK)
        label = (px(ORIGIN_LABEL[0]), px(ORIGIN_LABEL[1]))
        box = (label[0], label[1], label[0] + 40, label[1] + 30)
        excused = compare_paper(self.paper(), axes_pixels(), [box], "axes")
        # The origin label's caption 0 stands at its place, below and left of the origin.
        check(len(excused) >= 3, "no caption of the origin label at its place")

    def grid(self):
        self.main.click_control(*self.main.COMMAND2)
        probe = (px(ORIGIN[0] + TICK), px(1050))
        poll("the grid", lambda: self.main.paper_pixel(self.screenshot(), *probe) == BLACK)
        label = (px(ORIGIN_LABEL[0]), px(ORIGIN_LABEL[1]))
        box = (label[0], label[1], label[0] + 40, label[1] + 30)
        compare_paper(self.paper(), axes_pixels() | grid_pixels(), [box], "axes and grid")
        self.gridded = self.paper()

    def typing(self):
        self.table = self.main.open_table()
        # Out of the way of the paper, as a user would drag it.
        mx, my, mw, _ = self.main.geometry()
        self.display.move_window(self.table.wid, mx + mw + 20, my)
        self.table.ensure_active()
        for name, x, y in POINTS:  # the first name cell has the focus on opening
            for text in (name, x, y):
                self.display.type(text)
                self.display.key("Return")
        self.table.expand()
        self.table.save()  # under the data name the window starts with: point
        answer_box(self.display, self.program, SAVED_TITLE)
        check(self.program.files() == ["point.kq"], f"folder holds {self.program.files()}")
        data = self.program.read("point.kq")
        check(data == EXPECTED_FILE, f"point.kq holds {data!r}, expected {EXPECTED_FILE!r}")
        shot = self.screenshot()
        self.typed_rows = self.table.rows_shot(shot)
        self.keep("table-points.png", shot, self.table)  # table.png is the offscreen test's

    def plotting(self):
        before = self.paper()
        self.main.click_control(*self.main.COMMAND5)
        dots = {}
        for name, x, y in POINTS:
            tx, ty = paper_of(float(x), float(y))
            dots[name] = (px(tx), px(ty))
        squares = {(cx + dx, cy + dy) for cx, cy in dots.values()
                   for dx in (-1, 0, 1) for dy in (-1, 0, 1)}
        poll("the dots", lambda: all(self.main.paper_pixel(self.screenshot(), *p) == BLACK
                                     for p in squares))
        after = self.paper()
        changed = {p for p in after if after[p] != before[p]}
        check(changed == {p for p in squares if before[p] != BLACK},
              f"plotting changed {sorted(changed - squares)[:5]} beside the 3-pixel dots, "
              f"or missed {sorted(p for p in squares if after[p] != BLACK)[:5]}")

        # "表示": the names appear beside the dots, 130 twips left and 50 below each.
        self.main.click_control(*self.main.OPTION1)
        labels = {}
        for name, x, y in POINTS:
            tx, ty = paper_of(float(x), float(y))
            labels[name] = (px(tx - 130), px(ty + 50))
        def label_shown():
            pixels = self.paper()
            return pixels if all(any(pixels[p] != after[p] for p in self.near(corner, 12, 16))
                                 for corner in labels.values()) else None

        shown = poll("the point labels", label_shown)
        # A label is white with a dark caption: it hides the grid under it, so the changes
        # near its place start exactly at its top-left corner.
        widths = {"A": 25, "B": 21, JAPANESE_NAME: 70}
        for name, (lx, ly) in labels.items():
            near = self.near((lx, ly), widths[name], 24)
            diff = [p for p in near if shown[p] != after[p]]
            check(diff, f"label {name}: nothing shown at {lx},{ly}")
            check((min(x for x, _ in diff), min(y for _, y in diff)) == (lx, ly),
                  f"label {name}: its top-left is at "
                  f"{min(x for x, _ in diff)},{min(y for _, y in diff)}, expected {lx},{ly}")
            ink = [p for p in diff if sum(shown[p]) < 3 * 110]
            check(len(ink) >= 5, f"label {name}: no caption visible")
        self.keep("main.png", self.screenshot(), self.main)

    @staticmethod
    def near(corner, width, height):
        x0, y0 = corner
        return [(x, y) for y in range(y0 - 3, y0 + height) for x in range(x0 - 3, x0 + width)]

    def popup_pixels(self):
        return [p for p, c in self.paper().items() if c == POPUP_GREEN]

    def hover(self):
        bare = (1500, 1500)  # twips: blank paper, away from every label
        self.main.move_over_paper(*bare)
        poll("no popup over the bare paper", lambda: not self.popup_pixels(), timeout=5)
        tx, ty = paper_of(1.5, 2)
        self.main.move_over_paper(tx - 130 + 45, ty + 50 + 75)  # inside the label of A
        green = poll("the coordinate popup", self.popup_pixels)
        corner = (min(x for x, _ in green), min(y for _, y in green))
        want = (px(bare[0]), px(bare[1]))
        check(abs(corner[0] - want[0]) <= 1 and abs(corner[1] - want[1]) <= 1,
              f"the popup's corner is at {corner}, not at the last place over the paper {want}")
        check(len(green) >= 100, f"the popup has only {len(green)} light-green pixels")
        self.keep("hover.png", self.screenshot(), self.main)
        # Elsewhere on the bare paper (the popup itself now covers the first place).
        self.main.move_over_paper(5000, 1000)
        poll("the popup to hide over the bare paper", lambda: not self.popup_pixels(), timeout=5)

    def clipboard(self, target):
        """What the X clipboard's owner gives for `target`, or None where it does not offer
        it (asked for a target it lacks, Qt answers with nothing, and xclip succeeds)."""
        def read(what):
            result = subprocess.run([self.args.xclip, "-selection", "clipboard", "-t", what, "-o"],
                                    env=self.display.env, capture_output=True, timeout=10)
            return result.stdout if result.returncode == 0 else None
        targets = (read("TARGETS") or b"").decode("ascii", "replace").split()
        return read(target) if target in targets else None

    def copy(self):
        """Ctrl+C with the focus on a button puts the paper, as the screen shows it, on the
        clipboard as a PNG; in a per-tick box it copies the box's text, and no picture."""
        self.main.ensure_active()  # the focus stays on 表示, the last control clicked
        self.main.move_over_paper(1500, 1500)
        poll("no popup over the bare paper", lambda: not self.popup_pixels(), timeout=5)
        tx, ty = paper_of(1.5, 2)
        self.main.move_over_paper(tx - 130 + 45, ty + 50 + 75)  # the popup, in the picture too
        poll("the coordinate popup", self.popup_pixels)
        check(self.clipboard("image/png") is None, "a picture on the clipboard before Ctrl+C")
        before = self.screenshot()
        self.display.key("ctrl+c")
        png = poll("a PNG on the clipboard", lambda: self.clipboard("image/png"), timeout=10)
        check(png.startswith(b"\x89PNG\r\n\x1a\n"), f"image/png holds {png[:16]!r}")
        ppm = subprocess.run([xdesk.TOOLS["convert"], "png:-", "-depth", "8", "ppm:-"],
                             input=png, capture_output=True, timeout=30, check=True).stdout
        copied = xdesk.Shot.from_ppm(ppm)
        after = self.screenshot()
        x, y, w, h = self.main.geometry()
        check(after.region(x, y, x + w, y + h) == before.region(x, y, x + w, y + h),
              "the main window changed on the screen at Ctrl+C")
        n = self.main.paper_inner_size()
        check((copied.width, copied.height) == (n, n),
              f"the picture is {copied.width}x{copied.height}, the paper inside its frame {n}x{n}")
        ox, oy = self.main.paper_inner()
        shown = after.region(ox, oy, ox + n, oy + n)
        picture = copied.region(0, 0, n, n)
        wrong = [(i, j) for j in range(n) for i in range(n)
                 if picture[j][i * 3:i * 3 + 3] != shown[j][i * 3:i * 3 + 3]]
        check(not wrong, f"{len(wrong)} pixels of the picture differ from the screen, first "
                         f"{wrong[:5]}")
        check(copied.find(POPUP_GREEN, 0, 0, n, n), "the picture has no popup")
        if self.args.shots:
            with open(os.path.join(self.args.shots, "paper-copy.png"), "wb") as f:
                f.write(png)

        # In the box the key is the box's: its selected text, and the picture is gone.
        self.main.click_control(*TEXT1)
        self.display.key("ctrl+a")
        self.display.key("ctrl+c")
        poll("the box's text on the clipboard", lambda: self.clipboard("UTF8_STRING") == b"1.0",
             timeout=10)
        check(self.clipboard("image/png") is None, "a picture on the clipboard after Ctrl+C in a box")

    def load(self):
        self.table.clear()
        poll("the cells to empty",
             lambda: self.table.rows_shot(self.screenshot()) != self.typed_rows, timeout=5)
        self.table.show_list()
        self.table.open_entry(0)  # point.kq, the only file
        answer_box(self.display, self.program, LOAD_QUESTION_TITLE)
        poll("the file list to hide after the load",
             lambda: not self.table.list_visible(self.screenshot()), timeout=10)
        # Park the focus on a button, as after the save, so no caret sits in a cell.
        self.table.show_list()
        check(self.table.rows_shot(self.screenshot()) == self.typed_rows,
              "the cells after the load differ from the cells as typed")
        # The rows behind the cells: saving them again writes the same bytes.
        os.remove(os.path.join(self.folder, "point.kq"))
        self.table.save()
        answer_box(self.display, self.program, SAVED_TITLE)
        data = self.program.read("point.kq")
        check(data == EXPECTED_FILE, f"after the load the table saves as {data!r}")

    def quitting(self):
        clicked = self.main.choose_menu(self.main.MENU_QUIT, wait_closed=False)
        status = self.program.wait_exit(max(0.0, 2.0 - (time.monotonic() - clicked)))
        check(status is not None, "the program still runs 2 s after 終了")
        check(status == 0, f"the program ended with status {status}")
        check(self.program.files() == ["point.kq"],
              f"the folder holds {self.program.files()} after quitting")


STEPS = [
    ("start-up", Session.start_up),
    ("axes", Session.axes),
    ("grid", Session.grid),
    ("typing-and-saving", Session.typing),
    ("plotting", Session.plotting),
    ("hover", Session.hover),
    ("copy", Session.copy),
    ("load", Session.load),
    ("quitting", Session.quitting),
]


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--binary", required=True)
    parser.add_argument("--shots", help="folder for the screenshots")
    parser.add_argument("--xclip", default="xclip", help="the X clipboard reader")
    for tool in xdesk.TOOLS:
        parser.add_argument(f"--{tool.lower()}", dest=tool, default=None)
    args = parser.parse_args()
    args.binary = os.path.abspath(args.binary)  # the program runs in a folder of its own
    xdesk.watchdog(150)
    try:
        xdesk.use_tools({tool: getattr(args, tool) for tool in xdesk.TOOLS})
        check(args.xclip and shutil.which(args.xclip),
              f"missing tool: xclip ({args.xclip}; install it with scripts/install-deps)")
        session = Session(args)
    except Failure as error:
        report("setup", "FAIL", str(error))
        return 1
    return xdesk.run_steps(session, STEPS)


if __name__ == "__main__":
    sys.exit(main())
