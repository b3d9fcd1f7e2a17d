#!/usr/bin/env python3
"""The longest name a cell holds, in the real program under an X server of its own, against
the plain-Qt floor of bench/feel holding the same name.

Both run side by side, each with the one point of the longest name loaded, plotted and its
label shown, and the caret in its name cell. Turn by turn, each one's menus are opened, and
its share of a core is sampled while idle with the caret blinking. Prints for each measure
the median of ours / floor over the turns and its range, and exits 1 when one misses its
target; no time is printed, since a time on this shared machine means nothing beside a
baseline of the same moment.
"""

import argparse
import ctypes
import os
import select
import statistics
import sys
import time

sys.dont_write_bytecode = True  # keep the source tree clean
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))

import xdesk  # noqa: E402
from xdesk import Display, Failure, Program, Workspace, check, poll, px  # noqa: E402
from windows import LOAD_QUESTION_TITLE, MainWindow, answer_box  # noqa: E402

LONGEST = 32767  # what a text box holds, and the longest name the reader takes
MAP_NOTIFY, UNMAP_NOTIFY, CLIENT_MESSAGE = 19, 18, 33
STRUCTURE_NOTIFY_MASK, SUBSTRUCTURE_NOTIFY_MASK = 1 << 17, 1 << 19


class XClient:
    """A connection of our own that presses the mouse through XTEST and hears the server
    report windows being mapped, so that a menu's time is from the press to its map."""

    def __init__(self, display_name):
        self.x11 = ctypes.CDLL("libX11.so.6")
        self.xtst = ctypes.CDLL("libXtst.so.6")
        x11, xtst = self.x11, self.xtst
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XDefaultRootWindow.restype = ctypes.c_ulong
        x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x11.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
        x11.XPending.argtypes = [ctypes.c_void_p]
        x11.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
        x11.XConnectionNumber.argtypes = [ctypes.c_void_p]
        x11.XFlush.argtypes = [ctypes.c_void_p]
        x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int,
                                              ctypes.c_int, ctypes.c_ulong]
        xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
                                              ctypes.c_ulong]
        xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
                                           ctypes.c_ulong]
        x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        x11.XKeysymToKeycode.restype = ctypes.c_ubyte
        x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        x11.XInternAtom.restype = ctypes.c_ulong
        x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                                   ctypes.c_void_p]
        self.dpy = x11.XOpenDisplay(display_name.encode())
        check(self.dpy, f"cannot open {display_name}")
        # Maps of the program's windows, and the answers to pings, which go to the root.
        x11.XSelectInput(self.dpy, x11.XDefaultRootWindow(self.dpy),
                         SUBSTRUCTURE_NOTIFY_MASK | STRUCTURE_NOTIFY_MASK)
        x11.XSync(self.dpy, 0)
        self.fd = x11.XConnectionNumber(self.dpy)
        self.event = (ctypes.c_long * 24)()
        self.escape = x11.XKeysymToKeycode(self.dpy, 0xFF1B)
        self.protocols = x11.XInternAtom(self.dpy, b"WM_PROTOCOLS", 0)
        self.ping_atom = x11.XInternAtom(self.dpy, b"_NET_WM_PING", 0)

    def close(self):
        self.x11.XCloseDisplay(self.dpy)

    def drain(self):
        while self.x11.XPending(self.dpy):
            self.x11.XNextEvent(self.dpy, self.event)

    def wait_for(self, kind, timeout=30.0):
        """Blocks until the server reports a window mapped (or unmapped), or the answer to a
        ping; returns the time."""
        deadline = time.monotonic() + timeout
        while True:
            while self.x11.XPending(self.dpy):
                self.x11.XNextEvent(self.dpy, self.event)
                if ctypes.cast(self.event, ctypes.POINTER(ctypes.c_int))[0] != kind:
                    continue
                # A client message holds its type at long 5 and its first datum at long 7.
                if kind != CLIENT_MESSAGE or self.event[7] == self.ping_atom:
                    return time.monotonic()
            left = deadline - time.monotonic()
            if left <= 0:
                raise Failure("no window was mapped in time")
            select.select([self.fd], [], [], left)

    def click(self, x, y):
        """Presses and releases the first button at screen x, y; returns the moment of the press."""
        self.xtst.XTestFakeMotionEvent(self.dpy, -1, int(x), int(y), 0)
        self.x11.XFlush(self.dpy)
        pressed = time.monotonic()
        self.xtst.XTestFakeButtonEvent(self.dpy, 1, 1, 0)
        self.xtst.XTestFakeButtonEvent(self.dpy, 1, 0, 0)
        self.x11.XFlush(self.dpy)
        return pressed

    def ping(self, window):
        """Asks the program's window to answer (_NET_WM_PING); it does once the program has
        handled everything that came before."""
        message = (ctypes.c_long * 24)()
        ctypes.cast(message, ctypes.POINTER(ctypes.c_int))[0] = CLIENT_MESSAGE
        message[4] = window
        message[5] = self.protocols
        ctypes.cast(ctypes.byref(message, 6 * 8), ctypes.POINTER(ctypes.c_int))[0] = 32
        message[7] = self.ping_atom
        message[9] = window
        self.x11.XSendEvent(self.dpy, window, 0, 0, message)
        self.x11.XFlush(self.dpy)

    def escape_key(self):
        self.xtst.XTestFakeKeyEvent(self.dpy, self.escape, 1, 0)
        self.xtst.XTestFakeKeyEvent(self.dpy, self.escape, 0, 0)
        self.x11.XFlush(self.dpy)


def menu_title(display, window):
    """Screen point of the middle of the window's only menu title, read from the screen."""
    shot = display.screenshot()
    x0, y0, w, _ = window.geometry()
    columns = [x for x in range(x0, x0 + w)
               if any(shot.is_dark(x, y) for y in range(y0, y0 + window.menu_bar))]
    check(columns, f"{window.title}: no menu title")
    end = columns[0]
    while end + 1 in columns or end + 2 in columns or end + 3 in columns:
        end += 1
    return (columns[0] + end) // 2, y0 + window.menu_bar // 2


def cpu_seconds(pid):
    """The CPU time of every thread of the process, to the nanosecond (a tick is too coarse
    for an idle program)."""
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        with open(f"/proc/{pid}/task/{task}/schedstat") as f:
            total += int(f.read().split()[0])
    return total / 1e9


class Session:
    """One program with one point of the longest name loaded, plotted, shown, and the focus
    in its name cell; its two windows placed at (left, top) on the screen, side by side."""

    def __init__(self, binary, display, workspace, kind, left, top):
        folder = workspace.folder(kind)
        with open(os.path.join(folder, "n.kq"), "wb") as f:
            f.write(b'"' + b"N" * LONGEST + b'",1.5,2\r\n')
        self.display = display
        self.program = Program(display, binary, workspace, folder)
        self.main = MainWindow(display, self.program)
        display.move_window(self.main.wid, left, top)
        self.table = self.main.open_table()
        _, _, w, _ = self.main.geometry()
        display.move_window(self.table.wid, left + w + 20, top)
        self.table.expand()
        self.table.show_list()
        self.table.open_entry(0)
        answer_box(display, self.program, LOAD_QUESTION_TITLE)
        poll("the load", lambda: not self.table.list_visible(display.screenshot()), timeout=30)
        self.main.click_control(*MainWindow.COMMAND5)  # 点を打つ
        self.main.click_control(*MainWindow.OPTION1)   # 表示
        self.titles = {}

    def focus_cell(self):
        """The caret blinks in the name cell of the active table window."""
        self.table.click_control(*self.table.cell(0, 0))
        poll("the table window to take the keyboard",
             lambda: self.display.focused() == self.table.wid, timeout=10)

    def title(self, window):
        if window.wid not in self.titles:
            self.titles[window.wid] = menu_title(self.display, window)
        return self.titles[window.wid]

    def close(self):
        self.program.kill()


def time_menu(client, session, window):
    """Seconds from a press on the window's menu title to the menu's map, and to the
    program's next answer once the menu is mapped, which comes after what the press made
    it repaint; Escape closes the menu."""
    if window is session.table:
        session.focus_cell()
    else:
        window.ensure_active()
    x, y = session.title(window)
    time.sleep(0.3)  # the activation's repaints are over
    client.drain()
    pressed = client.click(x, y)
    mapped = client.wait_for(MAP_NOTIFY)
    client.ping(window.wid)
    answered = client.wait_for(CLIENT_MESSAGE)
    client.escape_key()
    client.wait_for(UNMAP_NOTIFY)
    return mapped - pressed, answered - pressed


def idle_share(session, seconds):
    """The share of one core that the program uses over `seconds` with the caret blinking
    in its name cell and nothing else to do."""
    session.focus_cell()
    time.sleep(1.0)  # let the last repaint end
    before, start = cpu_seconds(session.program.pid), time.monotonic()
    time.sleep(seconds)
    return (cpu_seconds(session.program.pid) - before) / (time.monotonic() - start)


# The most ours / floor may be for each measure, as bench/feel holds its rows.
TARGETS = {"table": 1.25, "table answer": 1.25, "main": 1.25, "main answer": 1.25, "idle": 1.25}
KINDS = ("ours", "floor")


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--binary", required=True)
    parser.add_argument("--floor", required=True, help="bench/feel's plain-Qt floor")
    parser.add_argument("--menus", type=int, default=15, help="menu openings per window and kind")
    parser.add_argument("--idle", type=float, default=5.0, help="seconds per idle sample")
    parser.add_argument("--idle-samples", type=int, default=5, help="idle samples per kind")
    args = parser.parse_args()
    binaries = {"ours": os.path.abspath(args.binary), "floor": os.path.abspath(args.floor)}
    xdesk.watchdog(int(120 + args.menus * 4 + args.idle_samples * 2 * (args.idle + 3)))
    xdesk.use_tools({})

    results = {kind: {key: [] for key in TARGETS} for kind in KINDS}
    workspace, display = Workspace(), Display()
    client = XClient(display.name)
    sessions = {}
    try:
        # Both at once, one above the other, so that each measurement of the one has one
        # of the other next to it in time: this machine's load falls on both alike.
        sessions["ours"] = Session(binaries["ours"], display, workspace, "ours", 0, 0)
        sessions["floor"] = Session(binaries["floor"], display, workspace, "floor", 0, 510)
        for n in range(args.menus):
            for key in ("table", "main"):
                for kind in (KINDS if n % 2 == 0 else KINDS[::-1]):
                    session = sessions[kind]
                    window = session.table if key == "table" else session.main
                    mapped, answered = time_menu(client, session, window)
                    results[kind][key].append(mapped)
                    results[kind][key + " answer"].append(answered)
        for n in range(args.idle_samples):
            for kind in (KINDS if n % 2 == 0 else KINDS[::-1]):
                results[kind]["idle"].append(idle_share(sessions[kind], args.idle))
    except Failure as error:
        print(f"FAIL {error}", flush=True)
        workspace.print_logs()
        return 1
    finally:
        for session in sessions.values():
            session.close()
        client.close()
        display.close()
        xdesk.kill_all()
        workspace.remove()

    print(f"\nlongest name ({LONGEST} characters) in a focused cell and a shown label: "
          f"ours / the plain-Qt floor holding the same name, side by side")
    print(f"{'measure':<36} {'ratio':>7}  {'range':<11} {'target':>8} {'n':>3}")
    print("(ratio: median over the turns of ours / floor, each turn's pair measured one right "
          "after the other;\n range: the lowest and highest turn)")
    ok = True
    for key, label in (("table", "table window menu opens"),
                       ("table answer", "  and the program answers"),
                       ("main", "main window menu opens"),
                       ("main answer", "  and the program answers"),
                       ("idle", "idle, caret blinking: share of a core")):
        ratios = [a / b for a, b in zip(results["ours"][key], results["floor"][key]) if b > 0]
        check(ratios, f"{key}: no sample of the floor")
        ratio = statistics.median(ratios)
        missed = ratio > TARGETS[key]
        ok = ok and not missed
        print(f"{label:<36} {ratio:>7.2f}  {min(ratios):5.2f}-{max(ratios):<5.2f} "
              f"{'<= %.2fx' % TARGETS[key]:>8} {len(ratios):>3}{'  MISSED' if missed else ''}")
    left = xdesk.end_leftovers()
    if left:
        print("left running: " + ", ".join(left), flush=True)
        return 1
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
