"""Both windows at QT_SCALE_FACTOR 1, 1.5 and 2 in a real X server: screenshots for a person
to look at, and a check that the axes stay sharp at every scale.

The axes are drawn with a 2-pixel pen in logical pixels, so on the screen they must be
round(2 x scale) device pixels thick, pure black, with pure white paper right beside them:
no grey rows of a line smeared over a pixel boundary.
"""

import argparse
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))

import xdesk  # noqa: E402  (the shared Xvfb and xdotool helpers)
from xdesk import Failure, check, poll  # noqa: E402

SCALES = tuple(float(s) for s in os.environ.get("VANTILE_SCALES", "1 1.5 2").split())
TWIPS_PER_PIXEL = 15.0
MAIN_TITLE = "Vantile -グラフ用紙"
TABLE_TITLE = "点の座標データ"
UNITS_TITLE = "各種設定"

MAIN_CLIENT = (8115, 7140)
TABLE_CLIENT = (3945, 2430)
TABLE_EXPANDED = (3945, 5400)
TABLE_BARE = (3500, 250)            # right of the column heads
UNITS_CLIENT = (2505, 4080)
PAPER = (120, 120, 6135, 6135)
COMMAND1 = (6480, 480, 1455, 495)   # 軸を書く
COMMAND4 = (6480, 3720, 1455, 495)  # 点の設定
MAIN_BARE = (7200, 3000)            # between "拡大する" and "点の設定"
ORIGIN = (3200, 3000)               # the default origin, paper twips
MARGIN = 100

WHITE, BLACK = (255, 255, 255), (0, 0, 0)


def half_up(value):
    return math.floor(value + 0.5)


def label(scale):
    return f"{scale:g}"


class ScaledWindow:
    """A top-level window whose layout is given in twips, shown at a scale factor."""

    def __init__(self, display, program, title, client_twips, scale, menu=True):
        self.display, self.program, self.scale, self.title = display, program, scale, title
        self.wid = display.find_window(title, pid=program.pid)
        x, y, w, h = display.geometry(self.wid)
        cw, ch = (self.dev(t) for t in client_twips)
        check(abs(w - cw) <= 1,
              f"{title} at {label(scale)}: {w} device pixels wide, expected about {cw}")
        # The window is the menu bar stacked on the client area.
        self.menu_bar = h - ch
        check(0 < self.menu_bar < 60 * scale if menu else abs(self.menu_bar) <= 1,
              f"{title} at {label(scale)}: {h} device pixels high for a client area of {ch}")

    def dev(self, twips):
        """Twips to device pixels: logical pixels at 96 DPI, times the scale."""
        return half_up(twips / TWIPS_PER_PIXEL * self.scale)

    def geometry(self):
        return self.display.geometry(self.wid)

    def client_screen(self, tx, ty):
        """Screen pixel of a client position in twips."""
        x, y, _, _ = self.geometry()
        return x + self.dev(tx), y + self.menu_bar + self.dev(ty)

    def click(self, tx, ty):
        x, y = self.client_screen(tx, ty)
        wx, wy, _, _ = self.geometry()
        self.display.click(self.wid, x - wx, y - wy)

    def activate(self, bare):
        """Without a window manager the first click only activates; spend it on bare space."""
        self.display.activate(self.wid, self.title, lambda: self.click(*bare))

    def save(self, shot, path):
        shot.save(path, crop=self.geometry())

    def painted(self):
        """A screenshot once the window shows more than its background, or None: mapped is
        not yet painted."""
        shot = self.display.screenshot()
        x, y, w, h = self.geometry()
        step = max(1, int(3 * self.scale))
        colours = {shot.pixel(x + i, y + j) for i in range(0, w, step) for j in range(0, h, step)}
        return shot if len(colours) > 3 else None

    def shoot(self, path):
        self.save(poll(f"{self.title} to paint", self.painted, timeout=10), path)

    def choose_menu(self, bare, item):
        """Opens the window's only menu and clicks its item number `item` (separators
        skipped), reading the menu's places from the screen."""
        self.activate(bare)
        self.display.choose_menu(self.wid, self.title, self.menu_bar, item, self.program.pid,
                                 min_band=5 * self.scale)


def dark_runs(pixels):
    """(start, length) of each run of non-white pixels in a sequence of RGB pixels."""
    runs, start = [], None
    for i, p in enumerate(list(pixels) + [WHITE]):
        if p != WHITE and start is None:
            start = i
        elif p == WHITE and start is not None:
            runs.append((start, i - start))
            start = None
    return runs


def check_axis(shot, window, scale, horizontal):
    """The axis crossing a band of paper is one run of round(2 x scale) black pixels, the
    same at every sample, with white on both sides, where the origin puts it."""
    want = half_up(2 * scale)
    name = "horizontal" if horizontal else "vertical"
    left, top, _, _ = PAPER
    # Sample across the half of the paper that holds neither the other axis nor the
    # origin label, and scan along the whole band inside the margins.
    samples = range(MARGIN + 200, ORIGIN[0 if horizontal else 1] - 300, 97)
    scan = range(MARGIN + 60, PAPER[3] - MARGIN - 60)
    scan_start = window.client_screen(left + scan.start, top + scan.start)
    scan_end = window.client_screen(left + scan.stop, top + scan.stop)
    positions = set()
    for t in samples:
        if horizontal:
            x, _ = window.client_screen(left + t, 0)
            line = [shot.pixel(x, y) for y in range(scan_start[1], scan_end[1])]
        else:
            _, y = window.client_screen(0, top + t)
            line = [shot.pixel(x, y) for x in range(scan_start[0], scan_end[0])]
        runs = dark_runs(line)
        check(len(runs) == 1, f"{name} axis at {label(scale)}: expected one line across the "
                              f"paper at {t} twips, found runs {runs}")
        start, length = runs[0]
        colours = sorted(set(line[start:start + length]))
        check(colours == [BLACK], f"{name} axis at {label(scale)}: colours {colours}, "
                                  f"expected pure black (grey means a blurred line)")
        check(length == want, f"{name} axis at {label(scale)}: {length} device pixels thick, "
                              f"expected round(2 x {label(scale)}) = {want}")
        positions.add(start)
    check(len(positions) == 1, f"{name} axis at {label(scale)}: not straight, starts at "
                               f"{sorted(positions)}")
    # Where it is: the origin's device position, give or take the paper's frame.
    offset = (scan_start[1] if horizontal else scan_start[0]) + positions.pop()
    origin = window.client_screen(left + ORIGIN[0], top + ORIGIN[1])
    expected = origin[1] if horizontal else origin[0]
    check(abs(offset + want / 2 - expected) <= 4 * scale,
          f"{name} axis at {label(scale)}: at device pixel {offset}, expected near {expected}")


def axes_drawn(display, window, scale):
    """A screenshot once the horizontal axis shows, or None."""
    shot = display.screenshot()
    left, top, _, _ = PAPER
    x, y = window.client_screen(left + 1000, top + ORIGIN[1])
    return shot if any(shot.pixel(x, y + d) == BLACK for d in range(-6, 7)) else None


def run_scale(binary, workspace, out, scale):
    # A server per case: the case runner kills whatever a case started once it ends. It is
    # wide enough for the three windows side by side at scale 2, so no shot covers another.
    display = xdesk.Display(width=2400, height=1400)
    folder = workspace.folder(f"scale-{label(scale)}")
    program = xdesk.Program(display, binary, workspace, folder,
                            env={"QT_SCALE_FACTOR": label(scale)})
    shot_path = lambda name: os.path.join(out, f"{name}-{label(scale)}.png")
    try:
        main = ScaledWindow(display, program, MAIN_TITLE, MAIN_CLIENT, scale)
        main.activate(MAIN_BARE)
        main.click(COMMAND1[0] + COMMAND1[2] / 2, COMMAND1[1] + COMMAND1[3] / 2)
        shot = poll(f"the axes at scale {label(scale)}",
                    lambda: axes_drawn(display, main, scale), timeout=10)
        main.save(shot, shot_path("main"))
        check_axis(shot, main, scale, horizontal=True)
        check_axis(shot, main, scale, horizontal=False)
        right = main.geometry()[0] + main.geometry()[2] + 20

        main.click(COMMAND4[0] + COMMAND4[2] / 2, COMMAND4[1] + COMMAND4[3] / 2)
        table = ScaledWindow(display, program, TABLE_TITLE, TABLE_CLIENT, scale)
        display.move_window(table.wid, right, 0)
        table.shoot(shot_path("table"))
        # The save/load area, whose long wrapped instructions are the likeliest to clip.
        table.choose_menu(TABLE_BARE, 1)
        expanded = table.menu_bar + table.dev(TABLE_EXPANDED[1])
        poll("the point table window to expand",
             lambda: abs(table.geometry()[3] - expanded) <= 1, timeout=5)
        table.shoot(shot_path("table-open"))

        main.choose_menu(MAIN_BARE, 0)
        units = ScaledWindow(display, program, UNITS_TITLE, UNITS_CLIENT, scale, menu=False)
        display.move_window(units.wid, right + table.geometry()[2] + 20, 0)
        units.shoot(shot_path("units"))
        check(not program.files(), f"the program wrote files: {program.files()}")
    finally:
        program.kill()
        display.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--tool", action="append", default=[], help="NAME=PATH")
    args = parser.parse_args()
    xdesk.use_tools(dict(t.split("=", 1) for t in args.tool))
    os.makedirs(args.out, exist_ok=True)

    workspace = xdesk.Workspace()
    try:
        cases = [(f"scale {label(s)}", lambda s=s: run_scale(args.binary, workspace, args.out, s))
                 for s in SCALES]
        status = xdesk.run_cases(cases, on_failure=workspace.print_logs)
    finally:
        workspace.remove()
    print(f"screenshots in {args.out}")
    return status


if __name__ == "__main__":
    sys.exit(main())
