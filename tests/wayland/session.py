#!/usr/bin/env python3
"""The program on a Wayland desktop, as a user of one meets it.

native: a Wayland client only (no X server in its environment), on weston. The maximise
button Qt draws on the fixed-size main window leaves it its size and its button, and the
program goes on. The three windows open, points typed into the table are saved and checked
byte for byte, the file is loaded again by a double click with the question answered, and
the menu quits. Qt writes nothing
on stderr all along: a warning there means that something a user relies on is missing.

title-bars: a session that has Xwayland too. The program uses it, so the compositor draws
the title bars, and the fixed-size windows get none with a maximise button.
"""

import argparse
import os
import shutil
import subprocess
import sys
import time

sys.dont_write_bytecode = True  # keep the source tree clean
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))
sys.path.insert(0, HERE)

import wldesk  # noqa: E402
import xdesk  # noqa: E402
from wldesk import Client, Desk  # noqa: E402
from windows import (LOAD_QUESTION_TITLE, MAIN_TITLE, SAVED_TITLE, TABLE_TITLE,  # noqa: E402
                     MainWindow, TableWindow, answer_box)
from xdesk import Failure, Workspace, check, poll, px, report  # noqa: E402

UNITS_TITLE = "各種設定"
POINTS = [("A", "1.5", "2"), ("B", "-2", "0.5"), ("C", "10", "-12")]
EXPECTED_FILE = b'"A",1.5,2\r\n"B",-2,0.5\r\n"C",10,-12\r\n'


class Native:
    def __init__(self, args):
        self.args = args
        self.workspace = Workspace()
        self.desk = Desk(self.workspace)
        self.folder = self.workspace.folder("session")
        self.program = self.main = self.table = None

    def close(self):
        self.desk.close()
        self.workspace.remove()

    def stderr_is_empty(self):
        text = self.program.stderr()
        check(not text, f"the program wrote on stderr:\n{text}")

    # -- steps

    def start_up(self):
        self.program = Client(self.desk, self.args.binary, self.workspace, self.folder)
        self.main = MainWindow(self.desk, self.program, timeout=20)
        roles = {v.role for v in self.desk.views(self.program.pid)}
        check(roles == {"xdg_toplevel"}, f"the main window is not a Wayland window: {roles}")
        self.stderr_is_empty()

    def maximise_refused(self):
        # Qt draws the title bar here, with a maximise button even on a fixed-size window.
        def bar_of(view):
            x0, y0, x1, _ = view.box
            return x1 - 120, y0, x1, y0 + wldesk.DECORATION[1]

        old = self.desk.view(self.main.wid)
        size = old.content()[2:]
        button = poll("the maximise button",
                      lambda: hollow_boxes(self.desk.screenshot(), *bar_of(old)), timeout=5)[0]
        self.desk.click_screen(button[0] + button[2] // 2, button[1] + button[3] // 2)

        def handled():
            if self.program.proc.poll() is not None:
                return "ended"
            if self.main.wid not in self.desk.visible_windows(pid=self.program.pid):
                return "mapped anew"  # at a place of the compositor's choosing
            if not hollow_boxes(self.desk.screenshot(), *bar_of(old)):
                return "marked maximised"
            return None

        outcome = poll("the press on the maximise button to be handled", handled, timeout=5)
        check(outcome == "mapped anew", f"after its maximise button the main window is {outcome}")
        self.main = MainWindow(self.desk, self.program)
        # A frame drawn after the press: a compositor that took the window for maximised
        # would end the program's connection here.
        self.main.click_control(*self.main.COMMAND1)
        x, y = px(1000), px(3000)  # on the horizontal axis through the origin
        poll("the axes", lambda: self.program.proc.poll() is not None or any(
            self.main.paper_pixel(self.desk.screenshot(), x, y + d) == (0, 0, 0)
            for d in (-1, 0, 1)), timeout=5)
        check(self.program.proc.poll() is None,
              f"the program ended after the maximise button:\n{self.program.stderr()}")
        view = self.desk.view(self.main.wid)
        check(view.content()[2:] == size, f"the main window is {view.content()[2:]}, not {size}")
        check(hollow_boxes(self.desk.screenshot(), *bar_of(view)),
              "the main window's title bar shows no maximise button after it was pressed")
        self.stderr_is_empty()

    def three_windows(self):
        self.table = self.main.open_table()
        self.main.choose_menu(self.main.MENU_SETTINGS)
        units = self.desk.find_window(UNITS_TITLE, pid=self.program.pid)
        titles = sorted(v.title for v in self.desk.views(self.program.pid))
        check(titles == sorted([MAIN_TITLE, TABLE_TITLE, UNITS_TITLE]),
              f"the windows on the screen: {titles}")
        check(self.desk.focused() == units, "the dialog did not come up in front")
        # Side by side, as a user would drag them: weston places new windows at random.
        for wid, place in ((self.main.wid, (10, 10)), (self.table.wid, (600, 10)),
                           (units, (600, 600))):
            self.desk.move_window(wid, *place)
        self.stderr_is_empty()

    def copy_key(self):
        # Ctrl+C hands the paper's picture to the compositor's clipboard, as an opaque PNG of
        # what the screen shows; the window stays as it was, and Qt has nothing to say.
        self.main.ensure_active()  # the focus is on 軸を書く, pressed last in this window
        x, y, w, h = self.desk.view(self.main.wid).content()
        shown = lambda: self.desk.screenshot().region(x, y, x + w, y + h)  # noqa: E731
        before = poll("the main window to settle", lambda: (
            lambda a, b: a if a == b else None)(shown(), shown()), timeout=5)
        screen = self.desk.screenshot()
        self.desk.key("ctrl+c")
        xdesk.never("the program's end after Ctrl+C", lambda: self.program.proc.poll() is not None)
        check(shown() == before, "the main window changed on the screen at Ctrl+C")
        # wl-paste takes the keyboard for a moment to read the selection, as Wayland wants.
        png = poll("a PNG on the clipboard", lambda: self.paste("image/png"), timeout=10)
        check(png[:8] == b"\x89PNG\r\n\x1a\n" and png[25] == 2,
              f"image/png is not an opaque RGB PNG: {png[:26]!r}")
        copied = xdesk.Shot.from_ppm(subprocess.run(
            [xdesk.TOOLS["convert"], "png:-", "-depth", "8", "ppm:-"], input=png,
            capture_output=True, timeout=30, check=True).stdout)
        n = self.main.paper_inner_size()
        ox, oy = self.main.paper_inner()
        check((copied.width, copied.height) == (n, n),
              f"the picture is {copied.width}x{copied.height}, the paper inside its frame {n}x{n}")
        check(copied.region(0, 0, n, n) == screen.region(ox, oy, ox + n, oy + n),
              "the picture differs from the paper on the screen")
        self.stderr_is_empty()

    def paste(self, target):
        """The clipboard's content of type `target` as wl-paste reads it, or None."""
        result = subprocess.run([self.args.wl_paste, "--no-newline", "--type", target],
                                env=self.desk.client_env, capture_output=True, timeout=10)
        return result.stdout if result.returncode == 0 and result.stdout else None

    def typing_and_saving(self):
        self.table.ensure_active()  # the first name cell has the focus, as at opening
        for name, x, y in POINTS:
            for text in (name, x, y):
                self.desk.type(text)
                self.desk.key("Return")
        self.table.expand()
        self.table.save()  # under the data name the window starts with: point
        answer_box(self.desk, self.program, SAVED_TITLE)
        check(self.program.files() == ["point.kq"], f"folder holds {self.program.files()}")
        data = self.program.read("point.kq")
        check(data == EXPECTED_FILE, f"point.kq holds {data!r}, expected {EXPECTED_FILE!r}")
        self.typed_rows = self.table.rows_shot(self.desk.screenshot())
        self.stderr_is_empty()

    def loading(self):
        self.table.clear()
        poll("the cells to empty",
             lambda: self.table.rows_shot(self.desk.screenshot()) != self.typed_rows, timeout=5)
        self.table.show_list()
        self.table.open_entry(0)  # point.kq, the only file
        answer_box(self.desk, self.program, LOAD_QUESTION_TITLE)
        poll("the file list to hide after the load",
             lambda: not self.table.list_visible(self.desk.screenshot()), timeout=10)
        self.table.show_list()  # parks the focus on a button, so no caret shows in a cell
        check(self.table.rows_shot(self.desk.screenshot()) == self.typed_rows,
              "the cells after the load differ from the cells as typed")
        os.remove(os.path.join(self.folder, "point.kq"))
        self.table.save()
        answer_box(self.desk, self.program, SAVED_TITLE)
        data = self.program.read("point.kq")
        check(data == EXPECTED_FILE, f"after the load the table saves as {data!r}")
        self.stderr_is_empty()

    def quitting(self):
        clicked = self.main.choose_menu(self.main.MENU_QUIT, wait_closed=False)
        status = self.program.wait_exit(max(0.0, 5.0 - (time.monotonic() - clicked)))
        check(status is not None, "the program still runs 5 s after 終了")
        check(status == 0, f"the program ended with status {status}")
        check(self.program.files() == ["point.kq"], f"the folder holds {self.program.files()}")
        self.stderr_is_empty()


NATIVE_STEPS = [
    ("start-up on Wayland", Native.start_up),
    ("the maximise button of a fixed-size window", Native.maximise_refused),
    ("the three windows", Native.three_windows),
    ("Ctrl+C on the main window", Native.copy_key),
    ("typing and saving", Native.typing_and_saving),
    ("loading by double click", Native.loading),
    ("quitting", Native.quitting),
]


def hollow_boxes(shot, x0, y0, x1, y1):
    """Glyphs in the box that are empty outlined rectangles, as a maximise button is drawn:
    dark pixels all around, nothing inside (a button's frame around a cross is not one).
    Returns their (left, top, width, height)."""
    dark = {(x, y) for y in range(y0, y1) for x in range(x0, x1) if shot.is_dark(x, y)}
    found, seen = [], set()
    for start in sorted(dark):
        if start in seen:
            continue
        blob, todo = set(), [start]
        while todo:  # the connected dark pixels
            p = todo.pop()
            if p in blob or p not in dark:
                continue
            blob.add(p)
            todo += [(p[0] + dx, p[1] + dy) for dx in (-1, 0, 1) for dy in (-1, 0, 1)]
        seen |= blob
        xs, ys = [p[0] for p in blob], [p[1] for p in blob]
        left, top, right, bottom = min(xs), min(ys), max(xs), max(ys)
        if right - left < 5 or bottom - top < 4:
            continue
        border = [(x, top) for x in range(left, right + 1)] + \
                 [(x, bottom) for x in range(left, right + 1)] + \
                 [(left, y) for y in range(top, bottom + 1)] + \
                 [(right, y) for y in range(top, bottom + 1)]
        inside = [(x, y) for y in range(top + 2, bottom - 1) for x in range(left + 2, right - 1)]
        if sum(p in blob for p in border) >= 0.9 * len(border) and not dark & set(inside):
            found.append((left, top, right - left + 1, bottom - top + 1))
    return found


class TitleBars:
    """Xwayland and Wayland both there, as on most Wayland desktops."""

    def __init__(self, args):
        self.args = args
        self.workspace = Workspace()
        self.desk = Desk(self.workspace, xwayland=True)
        self.folder = self.workspace.folder("session")
        self.program = None

    def close(self):
        self.desk.close()
        self.workspace.remove()

    def start_up(self):
        self.program = Client(self.desk, self.args.binary, self.workspace, self.folder,
                              env={"DISPLAY": self.desk.xwayland_display})
        poll("the main window", lambda: [v for v in self.desk.all_views()
                                          if v.title == MAIN_TITLE], timeout=20)
        self.program_stderr = self.program.stderr()

    def no_maximise_button(self):
        main = [v for v in self.desk.all_views() if v.title == MAIN_TITLE][0]
        x0, y0, x1, _ = main.box
        # The right end of the title bar, where the buttons are, whoever draws it: the top of
        # the window, above the program's buttons.
        bar = (max(0, x1 - 120), max(0, y0), x1, max(0, y0) + 70)

        def drawn():
            shot = self.desk.screenshot()
            ink = any(shot.is_dark(x, y) for y in range(bar[1], bar[3])
                      for x in range(bar[0], bar[2]))
            return shot if ink else None

        shot = poll("the title bar's buttons to be drawn", drawn, timeout=5)
        if self.args.shots:
            shot.save(os.path.join(self.args.shots, "wayland-title-bar.png"),
                      crop=(bar[0], bar[1], bar[2] - bar[0], bar[3] - bar[1]))
        found = hollow_boxes(shot, *bar)
        check(not found, f"the title bar of the fixed-size main window has a maximise "
                         f"button at {found}")
        check(not self.program_stderr, f"the program wrote on stderr:\n{self.program_stderr}")

    def quitting(self):
        self.program.kill()


TITLE_STEPS = [
    ("start-up with Xwayland and Wayland", TitleBars.start_up),
    ("no maximise button in the compositor's title bar", TitleBars.no_maximise_button),
]

CASES = {"native": (Native, NATIVE_STEPS), "title-bars": (TitleBars, TITLE_STEPS)}


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--binary", required=True)
    parser.add_argument("--case", choices=sorted(CASES), required=True)
    parser.add_argument("--shots", help="folder for the screenshots")
    for tool in (*xdesk.TOOLS, *wldesk.TOOLS):
        parser.add_argument(f"--{tool.lower()}", dest=tool, default=None)
    parser.add_argument("--wl-paste", dest="wl_paste", default="wl-paste",
                        help="the Wayland clipboard reader (the native case)")
    args = parser.parse_args()
    args.binary = os.path.abspath(args.binary)
    xdesk.watchdog(200)
    session_class, steps = CASES[args.case]
    try:
        xdesk.use_tools({tool: getattr(args, tool) for tool in xdesk.TOOLS})
        wldesk.use_tools({tool: getattr(args, tool) for tool in wldesk.TOOLS})
        check(args.case != "native" or (args.wl_paste and shutil.which(args.wl_paste)),
              f"missing tool: wl-paste ({args.wl_paste}; install it with scripts/install-deps)")
        session = session_class(args)
    except Failure as error:
        report("setup", "FAIL", str(error))
        return 1
    def on_failure():
        print(session.desk.log_tail())
        if args.shots:  # what the screen showed when the step failed
            session.desk.screenshot().save(os.path.join(args.shots, f"wayland-{args.case}-failed.png"))
            print("scene:", [(v.role, v.title, v.box) for v in session.desk.views()])
    return xdesk.run_steps(session, steps, on_failure=on_failure)


if __name__ == "__main__":
    sys.exit(main())
