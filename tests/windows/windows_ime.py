#!/usr/bin/env python3
"""Japanese typed into the Windows program through a real input method, under Wine.

fcitx5 with mozc serves Wine as an X input method (XIM), in the on-the-spot style, so
Wine turns mozc's composition into the IMM32 composition messages that Qt's Windows input
context hands to the text boxes. The keys are X key events from xdotool, as a keyboard
gives them. What the program made of them is read from the saved file's bytes, from the
clipboard and from the screen.

Everything runs in an X server, on a session bus and in a Wine prefix of this test's own;
mozc refuses root, so as root the bus and the input method run as the unprivileged user
65534 with a home of their own. Every process started here is ended by its id, however
the test ends.

  windows_ime.py --exe build-windows/dist/vantile/vantile.exe [--framework fcitx5|ibus]
                 [--shots FOLDER] [--trace FILE [--trace-channels CHANNELS]]

--framework ibus runs the same road through ibus-daemon's XIM helper, but for one step
that cannot hold there (see IBUS_EMPTIES_AT_FOCUS_OUT), which is reported as skipped and
replaced. --trace keeps Wine's log of its input method calls and of its XIM callbacks in
FILE, with the harness's own steps between them.
"""

import argparse
import contextlib
import ctypes
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # keep the source tree clean
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))
sys.path.insert(0, os.path.join(HERE, "..", "ime"))

import xdesk  # noqa: E402
from xdesk import Display, Failure, Workspace, check, poll, px, report, spawn, stop  # noqa: E402
from windows import SAVED_TITLE, TABLE_TITLE, WHITE, MainWindow  # noqa: E402
from ime import InputMethod  # noqa: E402
from scenario import WINE_OVERRIDES, Wine, WineMain, WineProgram, WineTable, answer, find  # noqa: E402

BLACK = (0, 0, 0)
# The end before the commit: the input method may end the preedit before it sends the
# commit (ibus mostly does, fcitx5 now and then). Wine turns the end into
# WM_IME_ENDCOMPOSITION, Qt's Windows input context answers that with
# ImmNotifyIME(CPS_CANCEL), Wine turns the cancel into XmbResetIC and throws away what the
# reset returns, and the commit would never come; the program keeps that cancel from the
# input method. Every commit by Enter below checks it.
# The one step the road through ibus cannot pass.
IBUS_EMPTIES_AT_FOCUS_OUT = (
    "ibus's XIM helper empties an open composition, without a commit, as soon as the X focus "
    "leaves the window (a window manager moves it when another window is clicked), before "
    "Wine tells the program that its window was left; the composition is lost")

# The file the road below saves, byte for byte (code page 932, CR LF).
EXPECTED_FILE = (
    '"日本",1.5,2\r\n'      # にほん, Space, Enter; １．５ and ２
    '"きた",3,4\r\n'        # きた composed, then a click into the x cell beside it
    '"",5,6\r\n'            # けす composed, then Escape and a click into the x cell
    '"にほん",-1.5,0.5\r\n'  # 日本, then Escape back to にほん; −１．５ and 。５
    '"みなみ",-3,2.25\r\n'   # ー committed alone, then ３; ２．２５
    '"ほし",2,3\r\n'        # ３ still composed in y when 点を打つ was pressed
    '"くも",,0\r\n'         # still composed when the table window was closed (x never set)
).encode("cp932")


def close_window(display, wid):
    """Asks the window to close as a window manager's close box does: WM_DELETE_WINDOW."""
    x11 = ctypes.CDLL("libX11.so.6")

    class ClientMessage(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                    ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                    ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                    ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]

    class Event(ctypes.Union):
        _fields_ = [("client", ClientMessage), ("pad", ctypes.c_long * 24)]

    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                               ctypes.POINTER(Event)]
    x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    dpy = x11.XOpenDisplay(display.name.encode())
    check(dpy, f"cannot open {display.name} to close a window")
    try:
        event = Event()
        event.client.type = 33  # ClientMessage
        event.client.window = wid
        event.client.message_type = x11.XInternAtom(dpy, b"WM_PROTOCOLS", 0)
        event.client.format = 32
        event.client.data[0] = x11.XInternAtom(dpy, b"WM_DELETE_WINDOW", 0)
        event.client.data[1] = 0  # CurrentTime
        x11.XSendEvent(dpy, wid, 0, 0, ctypes.byref(event))
        x11.XSync(dpy, 0)
    finally:
        x11.XCloseDisplay(dpy)


class Session:
    """One road through the program, on an input method, a display and a prefix of its own."""

    def __init__(self, args):
        self.args = args
        self.workspace = Workspace()
        self.display = Display()
        self.im = None
        self.wine = None
        self.program = None
        self.main = self.table = None
        self.typed = {}  # (column, table row): the picture of a name cell as typed

    def close(self):
        try:
            if self.program:
                self.program.end()
            if self.wine:
                self.wine.end_all()
        finally:
            if self.im:
                self.im.close()
            self.display.close()
            self.workspace.remove()

    def keep_screenshot(self):
        if self.args.shots:
            os.makedirs(self.args.shots, exist_ok=True)
            path = os.path.join(self.args.shots, f"windows-ime-{self.args.framework}-failed.png")
            self.display.screenshot().save(path)
            print(f"screenshot: {path}", flush=True)

    # ------------------------------------------------------------------ the X focus

    def focus(self, window):
        """Gives a window of the program the X focus, as a window manager does when it is
        clicked. Wine makes a window's input context when the window takes the focus, and
        a key that comes before it bypasses the input method."""
        if self.display.focused() == window.wid:
            return
        self.display.xdo("windowfocus", "--sync", window.wid)
        poll("the X focus on the window", lambda: self.display.focused() == window.wid, timeout=5)

    def click(self, window, box, at=None):
        """Clicks the middle of a control (or `at`, in twips) of an active window."""
        self.focus(window)
        window.ensure_active()
        x, y = window.client_point(*(at or middle(box)))
        self.mark(f"click {window.title} {box}")
        self.display.click(window.wid, x, y)

    # ------------------------------------------------------------------ typing helpers

    def settle(self, window, box):
        """Waits until what a box shows has stopped changing: the input method answers
        each key on its own time, and the next key or click must not overtake it."""
        # The caret blinks, so the box alternates between two pictures once it is steady:
        # it is when the picture now was seen twice among the last few.
        seen = []

        def steady():
            shot = window.client_shot(self.display.screenshot(), *box)
            seen.append(shot)
            return seen[-6:-1].count(shot) >= 2

        poll("the box to show what was typed", steady, timeout=20, interval=0.1)

    def type_into(self, window, box, keys):
        """Types romaji or digits; the input method composes them."""
        before = window.client_shot(self.display.screenshot(), *box)
        self.mark(f"type {keys}")
        self.display.xdo("type", "--delay", 60, "--", keys)
        poll("the composition to show",
             lambda: window.client_shot(self.display.screenshot(), *box) != before, timeout=10)
        self.settle(window, box)

    def key(self, window, box, *keys):
        for key in keys:
            self.mark(f"key {key}")
            self.display.key(key)
            self.settle(window, box)

    def composing(self, window, box):
        """Whether the box shows a composition: Qt underlines it with dashes, a row of short
        dark runs with short gaps and nothing below them, which no glyph draws."""
        left, top, width, height = box
        x0, y0 = window.screen_point(left, top)
        shot = self.display.screenshot()
        xs = range(x0 + 2, x0 + px(width) - 2)
        for y in range(y0 + 2, y0 + px(height) - 1):
            dark = [shot.is_dark(x, y) for x in xs]
            runs, start = [], None
            for i, d in enumerate(dark + [False]):
                if d and start is None:
                    start = i
                elif not d and start is not None:
                    runs.append((start, i))
                    start = None
            # Dashes: neighbouring runs of 3 to 5 pixels, 1 to 3 apart; strokes of glyphs in
            # the same row are longer, and the caret is one pixel wide.
            pairs = [(a, d) for (a, b), (c, d) in zip(runs, runs[1:])
                     if 3 <= b - a <= 5 and 3 <= d - c <= 5 and 1 <= c - b <= 3]
            if pairs and sum(shot.is_dark(x, y + 1)
                             for x in range(xs[pairs[0][0]], xs[pairs[-1][1] - 1] + 1)) <= 2:
                return True
        return False

    def mark(self, what):
        """A line in the trace, on the clock of Wine's time stamps (the system's uptime)."""
        if self.args.trace:
            with open("/proc/uptime") as f, open(self.args.trace, "a") as log:
                log.write(f"{f.read().split()[0]}: harness: {what}\n")

    def ctrl(self, key):
        """Ctrl+key, with Ctrl held a while: the key itself goes to the input method and
        comes back to Wine later, and a Ctrl let go before that turns it into plain text."""
        self.mark(f"ctrl+{key}")
        self.display.xdo("keydown", "ctrl")
        time.sleep(0.1)
        self.display.key(key)
        time.sleep(0.3)
        self.display.xdo("keyup", "ctrl")

    def read_clipboard(self):
        out = subprocess.run(["xclip", "-o", "-selection", "clipboard"], env=self.display.env,
                             capture_output=True, timeout=5)
        return out.stdout.decode("utf-8", "replace") if out.returncode == 0 else None

    def text_of(self, window, box):
        """The code points a box holds: select all, copy, read the clipboard. A marker put
        there first tells a fresh copy from an old one; an empty box copies nothing."""
        marker = f"vantile-windows-ime-{time.monotonic_ns()}"
        feeder = spawn(["xclip", "-quiet", "-i", "-selection", "clipboard"],
                       stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, env=self.display.env)
        try:
            feeder.stdin.write(marker.encode())
            feeder.stdin.close()
            poll("the marker on the clipboard", lambda: self.read_clipboard() == marker, timeout=5)
            self.click(window, box)
            self.ctrl("a")
            self.ctrl("c")
            try:
                return poll("the copied text", lambda: (lambda t: t if t not in (None, marker)
                                                        else None)(self.read_clipboard()),
                            timeout=3)
            except Failure:
                return ""
        finally:
            stop(feeder)

    def expect_text(self, window, box, want, what):
        held = self.text_of(window, box)
        check(held == want, f"{what} holds {held!r}, not {want!r}")

    def cell(self, column, row):
        return self.table.cell(column, row)

    def enter_cell(self, column, row, keys, convert=False):
        """Composes in the cell that has the focus, confirms with Enter, moves on with Enter."""
        box = self.cell(column, row)
        self.type_into(self.table, box, keys)
        if convert:
            self.key(self.table, box, "space")
        self.key(self.table, box, "Return")  # taken by the input method: it confirms
        check(not self.composing(self.table, box), f"cell {column},{row} still composes "
                                                   "after Enter")
        self.key(self.table, box, "Return")  # the Enter chain

    def keep_name(self, screen_row, table_row):
        """The text of a name cell as it shows when typed, to compare once it is filled
        again from the table."""
        self.typed[table_row] = self.ink_of(self.display.screenshot(), screen_row)

    def ink_of(self, shot, screen_row):
        """The dark pixels inside a name cell: its text, without the frame, whose colour
        tells whether it has the focus."""
        left, top, width, height = self.cell(0, screen_row)
        x0, y0 = self.table.screen_point(left, top)
        return tuple(tuple(shot.is_dark(x, y) for x in range(x0 + 2, x0 + px(width) - 2))
                     for y in range(y0 + 2, y0 + px(height) - 2))

    # ------------------------------------------------------------------ steps

    def start_up(self):
        args = self.args
        self.im = InputMethod(args.framework, self.display, self.workspace, xim=True)
        self.folder = self.workspace.folder("data")
        prefix = self.workspace.folder("prefix")
        tmp = self.workspace.folder("tmp")
        env = dict(os.environ, WINEPREFIX=prefix, TMPDIR=tmp, WINEDLLOVERRIDES=WINE_OVERRIDES)
        boot = subprocess.run(["wineboot", "-i"], env=dict(env, DISPLAY="", WINEDEBUG="-all"),
                              capture_output=True, timeout=300)
        check(boot.returncode == 0, "wineboot -i failed: "
                                    + boot.stderr.decode("utf-8", "replace")[-400:])
        subprocess.run(["wineserver", "-w"], env=env, timeout=120)
        self.wine = Wine(self.display, env)
        self.wine.japanese(self.workspace.folder("locale"))
        self.wine.env["XMODIFIERS"] = "@im=" + ("fcitx" if args.framework == "fcitx5" else "ibus")
        if args.trace:
            self.wine.env["WINEDEBUG"] = args.trace_channels
        log = open(args.trace, "ab") if args.trace else self.workspace.log()
        with log:
            self.program = WineProgram(self.wine, args.exe, self.folder, log)
        self.main = WineMain(self.display, self.program)
        self.table = self.main.open_table()
        mx, my, mw, _ = self.main.geometry()
        self.display.move_window(self.table.wid, mx + mw + 20, my)
        self.click(self.table, self.cell(0, 0))
        self.im.wait_active()
        self.wait_composing()

    def wait_composing(self):
        """Waits until a key composes: a key is typed and taken back with Escape."""
        box = self.cell(0, 0)
        deadline = time.monotonic() + 20
        while True:
            self.type_into(self.table, box, "a")
            if self.composing(self.table, box):
                self.key(self.table, box, "Escape")
                poll("the trial key to go", lambda: not self.composing(self.table, box), timeout=5)
                check(self.text_of(self.table, box) == "", "the trial key was committed")
                return
            self.key(self.table, box, "BackSpace")
            check(time.monotonic() < deadline, "mozc does not compose: keys arrive as text")
            self.click(self.table, self.cell(1, 0))
            self.click(self.table, box)
            self.im.wait_active()

    def converted_name(self):
        # Row 0: にほん converted with Space, committed with Enter; digits compose too.
        self.click(self.table, self.cell(0, 0))
        self.enter_cell(0, 0, "nihon", convert=True)
        self.enter_cell(1, 0, "1.5")
        self.enter_cell(2, 0, "2")
        self.keep_name(0, 0)
        self.expect_text(self.table, self.cell(0, 0), "日本", "the name cell of row 0")
        self.expect_text(self.table, self.cell(1, 0), "１．５", "the x cell of row 0")

    def click_while_composing(self):
        # Row 1: きた composed, then a click into the x cell beside it.
        name, x = self.cell(0, 1), self.cell(1, 1)
        self.click(self.table, name)
        self.type_into(self.table, name, "kita")
        check(self.composing(self.table, name), "きた does not show as a composition")
        self.click(self.table, x)
        self.settle(self.table, x)
        check(not self.composing(self.table, name), "きた still composes after the click")
        self.keep_name(1, 1)
        # The cell keeps its own text: the composition went into the name cell alone, once.
        self.expect_text(self.table, x, "0", "the x cell clicked while composing")
        self.expect_text(self.table, name, "きた", "the name cell left while composing")
        self.click(self.table, x)
        self.ctrl("a")
        self.enter_cell(1, 1, "3")
        self.enter_cell(2, 1, "4")

    def escape_while_composing(self):
        # Row 2: けす composed, Escape, then the x cell: nothing is stored.
        name, x = self.cell(0, 2), self.cell(1, 2)
        self.type_into(self.table, name, "kesu")
        self.key(self.table, name, "Escape")
        check(not self.composing(self.table, name), "けす still composes after Escape")
        self.click(self.table, x)
        self.keep_name(2, 2)
        self.expect_text(self.table, name, "", "the name cell after Escape")
        self.click(self.table, x)
        self.ctrl("a")
        self.enter_cell(1, 2, "5")
        self.enter_cell(2, 2, "6")

    def escape_back_to_kana(self):
        # Row 3: にほん converted to 日本, Escape back to にほん, committed with Enter. Here
        # fcitx5 ends the composition before it commits, now and then (see the end before
        # the commit, above): the commit comes after the end and must still arrive.
        name = self.cell(0, 3)
        # (nn: a single n left at the end stays a letter, ｎ, once the conversion is undone.)
        self.type_into(self.table, name, "nihonn")
        self.key(self.table, name, "space", "Escape", "Return")
        check(not self.composing(self.table, name), "にほん still composes after Enter")
        self.key(self.table, name, "Return")
        # Full-width digits: the minus before a digit is −, the point after one ．, and at
        # the start 。.
        self.enter_cell(1, 3, "-1.5")
        self.enter_cell(2, 3, ".5")
        self.keep_name(3, 3)
        self.expect_text(self.table, self.cell(1, 3), "−１．５", "the x cell of row 3")
        self.expect_text(self.table, self.cell(2, 3), "。５", "the y cell of row 3")
        self.expect_text(self.table, name, "にほん", "the name cell of row 3")

    def minus_forms(self):
        # Row 4, the bottom one: the long vowel mark ー, committed alone, as the minus.
        self.click(self.table, self.cell(0, 4))
        self.enter_cell(0, 4, "minami")
        x, y = self.cell(1, 4), self.cell(2, 4)
        self.type_into(self.table, x, "-")
        self.key(self.table, x, "Return")
        self.enter_cell(1, 4, "3")
        self.type_into(self.table, y, "2.25")
        self.key(self.table, y, "Return")
        # Read before the Enter chain scrolls: the fill shows the stored numbers' own text.
        self.expect_text(self.table, x, "ー３", "the x cell of row 4")
        self.expect_text(self.table, y, "２．２５", "the y cell of row 4")
        self.display.key("End")
        self.key(self.table, y, "Return")  # the bottom row: the view scrolls by one
        self.keep_name(3, 4)

    def per_tick_value(self):
        # ４ composed in the horizontal per-tick box, then a press on the paper.
        text1 = (4200, 6600, 975, 390)
        self.click(self.main, text1)
        self.ctrl("a")
        self.type_into(self.main, text1, "4")
        check(self.composing(self.main, text1), "４ does not show as a composition")
        ox, oy = self.main.paper_inner()
        self.origin = (200, 200)  # paper pixels
        self.display.xdo("mousemove", ox + self.origin[0], oy + self.origin[1], "click", 1)
        poll("the axes through the pressed point", lambda: self.main.paper_pixel(
            self.display.screenshot(), self.origin[0], self.origin[1] - 10) == BLACK)
        self.click(self.main, MainWindow.COMMAND5)  # 点を打つ
        # Row 0 is (1.5, 2): 1.5 × 100/4 twips right of the origin, 200 up.
        self.expect_dot(1.5, 2, "row 0 at the scale of ４")
        wrong = self.dot_pixel(1.5, 2, scale=100)
        check(self.main.paper_pixel(self.display.screenshot(), *wrong) != BLACK,
              "a dot where the scale of 1.0 would put row 0")
        self.expect_text(self.main, text1, "４", "the horizontal per-tick box")

    def dot_pixel(self, x, y, scale=25):
        """A pixel of the 3-pixel dot of data (x, y), off the grid lines that the press on
        the paper drew every 100 twips: the dots of whole y values sit on one."""
        return (px(self.origin[0] * 15 + x * scale), px(self.origin[1] * 15 - y * 100) - 1)

    def expect_dot(self, x, y, what):
        want = self.dot_pixel(x, y)
        poll(f"the dot of {what}", lambda: self.main.paper_pixel(
            self.display.screenshot(), *want) == BLACK, timeout=5)

    def plot_while_composing(self):
        # Row 5 (screen row 4): ほし at (2, 3), the ３ still composed when 点を打つ is pressed.
        name, y = self.cell(0, 4), self.cell(2, 4)
        self.click(self.table, name)
        self.enter_cell(0, 4, "hosi")
        self.enter_cell(1, 4, "2")
        self.type_into(self.table, y, "3")
        check(self.composing(self.table, y), "３ does not show as a composition")
        self.click(self.main, MainWindow.COMMAND5)
        self.expect_dot(2, 3, "row 5, whose y was composed")
        self.keep_name(4, 5)
        self.expect_text(self.table, y, "３", "the y cell composed when 点を打つ was pressed")

    def plot_committed(self):
        # Row 5 as above, with the ３ committed before 点を打つ is pressed (the road through
        # ibus, see IBUS_EMPTIES_AT_FOCUS_OUT).
        name, y = self.cell(0, 4), self.cell(2, 4)
        self.click(self.table, name)
        self.enter_cell(0, 4, "hosi")
        self.enter_cell(1, 4, "2")
        self.type_into(self.table, y, "3")
        self.key(self.table, y, "Return")
        check(not self.composing(self.table, y), "３ still composes after Enter")
        self.click(self.main, MainWindow.COMMAND5)
        self.expect_dot(2, 3, "row 5")
        self.keep_name(4, 5)
        self.expect_text(self.table, y, "３", "the y cell committed before 点を打つ")

    def close_while_composing(self):
        # Row 6: くも composed when the table window is closed; the table keeps it.
        y = self.cell(2, 4)
        self.click(self.table, y)
        self.display.key("End")
        self.key(self.table, y, "Return")  # the bottom row: rows 2 to 6 show
        name = self.cell(0, 4)
        self.type_into(self.table, name, "kumo")
        check(self.composing(self.table, name), "くも does not show as a composition")
        close_window(self.display, self.table.wid)
        poll("the table window to close",
             lambda: self.table.wid not in self.display.visible_windows(pid=self.program.pid),
             timeout=10)
        self.table = self.main.open_table()
        self.display.move_window(self.table.wid, *self.table_place())
        self.focus(self.table)
        self.table.ensure_active()
        self.top = 0
        self.scroll_to(2)
        self.expect_text(self.table, self.cell(0, 4), "くも", "row 6's name cell, reopened")

    def table_place(self):
        mx, my, mw, _ = self.main.geometry()
        return mx + mw + 20, my

    def save(self):
        self.table.expand()
        self.table.save()  # under the data name the window starts with: point
        answer(self.display, self.program, SAVED_TITLE)
        data = self.program_file("point.kq")
        if data != EXPECTED_FILE:
            want = EXPECTED_FILE.split(b"\r\n")
            got = data.split(b"\r\n")
            rows = [f"row {i}: {g.decode('cp932', 'replace')!r} ({g.hex(' ')}), "
                    f"expected {w.decode('cp932', 'replace')!r} ({w.hex(' ')})"
                    for i, (g, w) in enumerate(zip(got, want)) if g != w]
            raise Failure("point.kq differs: " + "; ".join(
                rows or [f"{len(got)} records, not {len(want)}: {data!r}"]))

    def cells_as_typed(self):
        """The name cells, filled again from the saved table, show what was typed."""
        for top in (0, 1):
            self.table.ensure_active()
            self.scroll_to(top)
            shot = self.display.screenshot()
            for row, picture in self.typed.items():
                if top <= row < top + 5 and (top == 0 or row >= 5):
                    now = self.ink_of(shot, row - top)
                    check(same_text(now, picture), f"the name cell of row {row} shows something else "
                                          "than as it was typed")

    def scroll_to(self, top):
        """Scrolls the reopened table with its bar's arrows to show rows top to top + 4."""
        left, bar_top, width, height = 3600, 480, 255, 1815
        while self.top != top:
            step = 1 if top > self.top else -1
            before = self.table.rows_shot(self.display.screenshot())
            y = bar_top + height - 120 if step > 0 else bar_top + 120
            x, y = self.table.client_point(left + width / 2, y)
            self.display.click(self.table.wid, x, y)
            poll("the rows to scroll", lambda: self.table.rows_shot(
                self.display.screenshot()) != before, timeout=5)
            self.top += step

    def program_file(self, name):
        with open(os.path.join(self.folder, name), "rb") as f:
            return f.read()

    def quitting(self):
        self.main.choose_menu(MainWindow.MENU_QUIT, wait_closed=False)
        check(self.program.wait_exit(15) == 0, "the program did not end cleanly on 終了")


def same_text(a, b, most=8):
    """Whether two ink masks of a cell show the same text, also when one is scrolled a few
    pixels sideways: a name as wide as its cell shows its end while it is typed, and its
    start once the table fills the cell."""
    width = len(a[0])
    for shift in range(-most, most + 1):
        lo, hi = max(0, -shift), min(width, width - shift)
        if all(ra[lo:hi] == rb[lo + shift:hi + shift] for ra, rb in zip(a, b)):
            return True
    return False


def middle(box):
    left, top, width, height = box
    return left + width / 2, top + height / 2


STEPS = [
    ("start-up", Session.start_up),
    ("a name converted and committed", Session.converted_name),
    ("a click into the x cell while composing", Session.click_while_composing),
    ("Escape while composing", Session.escape_while_composing),
    ("converted, Escape back to kana, committed; full-width numbers", Session.escape_back_to_kana),
    ("the minus as the long vowel mark", Session.minus_forms),
    ("a composed per-tick value, then a press on the paper", Session.per_tick_value),
    ("a composition open when 点を打つ is pressed", Session.plot_while_composing),
    ("a composition open when the table window is closed", Session.close_while_composing),
    ("save: the bytes of the file", Session.save),
    ("the name cells, filled again, show what was typed", Session.cells_as_typed),
    ("quitting", Session.quitting),
]


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--exe", required=True, help="the program, in its folder of DLLs")
    parser.add_argument("--framework", choices=("fcitx5", "ibus"), default="fcitx5")
    parser.add_argument("--shots", help="folder for a screenshot when a step fails")
    parser.add_argument("--trace", help="file for Wine's input method trace")
    parser.add_argument("--trace-channels", default="+imm,+xim,+timestamp",
                        help="Wine's debug channels for --trace (+message adds the messages)")
    args = parser.parse_args()
    args.exe = os.path.abspath(args.exe)
    if args.trace:
        args.trace = os.path.abspath(args.trace)
    xdesk.watchdog(560)
    # The bus and the input method run as another user, who must reach this test's folders:
    # not below a private TMPDIR, such as the one make test-windows gives the Wine prefix.
    tempfile.tempdir = "/tmp"
    try:
        xdesk.use_tools({})
        tools = ["wine", "wineboot", "wineserver", "xclip", "localedef", "dbus-daemon", "setpriv"]
        tools += ["ibus-daemon", "ibus"] if args.framework == "ibus" else ["fcitx5", "fcitx5-remote"]
        missing = [tool for tool in tools if not shutil.which(tool)]
        check(not missing, "missing tools: " + ", ".join(missing)
              + " (install them with scripts/install-deps windows)")
        session = Session(args)
    except Failure as error:
        report("setup", "FAIL", str(error))
        return 1
    steps = STEPS
    if args.framework == "ibus":
        plot = "a composition open when 点を打つ is pressed"
        report(plot, "SKIP", IBUS_EMPTIES_AT_FOCUS_OUT)
        steps = [("a value committed, then 点を打つ", Session.plot_committed) if name == plot
                 else (name, step) for name, step in STEPS]
    return xdesk.run_steps(session, steps, on_failure=session.keep_screenshot)


if __name__ == "__main__":
    sys.exit(main())
