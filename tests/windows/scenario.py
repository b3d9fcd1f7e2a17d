#!/usr/bin/env python3
"""The Windows program as a user meets it, under Wine in an X server of its own.

scenario(exe, cwd) runs the whole road on one vantile.exe with `cwd` as its current folder:
type three points (ASCII with xdotool, the Japanese name pasted from the X clipboard), save
and check the file's bytes, load it back by a double click and by Enter, plot and check the
dots on the screen, copy the paper with Ctrl+C and read the bitmap back from the Windows
clipboard (with a helper program, as a program that pastes it would), set the unit names
in their dialog, quit by the menu; then start it again in Wine's virtual desktop, whose
frames Wine draws itself, and quit by the main window's close box. It raises
xdesk.Failure at the first check that does not hold.

drive(display, program, cwd) runs the same road, up to quitting by the menu, on a program
that someone else has started (the installer tests start it as its shortcut does).

The program is read only from the screen and from the files it writes. Every process that
a run starts (the X server, the clipboard owner, the program, the prefix's Wine server and
its programs) is ended, by its id, however the run ends.

  scenario.py --exe build-windows/dist/vantile/vantile.exe \
              --clipboard-reader build-windows/tests/windows/vantile_clipdib.exe [--shots FOLDER]

As a script it makes a private Wine prefix and a folder for the program, and removes both.
"""

import argparse
import contextlib
import os
import shutil
import struct
import subprocess
import sys
import time

sys.dont_write_bytecode = True  # keep the source tree clean
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))

import xdesk  # noqa: E402
from xdesk import Display, Failure, check, poll, px, report, spawn, stop  # noqa: E402
from windows import (LOAD_QUESTION_TITLE, MAIN_TITLE, SAVED_TITLE, TABLE_TITLE,  # noqa: E402
                     WHITE, MainWindow, TableWindow)

BLACK = (0, 0, 0)
UNITS_TITLE = "各種設定"

# Typed into the table and saved under the data name "point": code page 932, CR LF.
JAPANESE_NAME = "頂点ｱ"
POINTS = [("A", "1.5", "2"), ("B", "-2", "0.5"), (JAPANESE_NAME, "-10", "-12")]
EXPECTED_FILE = (b'"A",1.5,2\r\n'
                 b'"B",-2,0.5\r\n'
                 b'"\x92\xb8\x93\x5f\xb1",-10,-12\r\n')
SAVED = "point.kq"

# Default view: origin (3200, 3000) twips on the paper, 100 twips per data unit.
ORIGIN = (3200, 3000)

# The unit captions of the main window (たて and よこ), and what the dialog sets them to.
VERTICAL_UNIT = (1920, 6720, 1575, 255)
HORIZONTAL_UNIT = (5280, 6720, 1575, 255)
UNIT_NAMES = ("mm", "メートル")
UNITS_CLIENT = (2505, 4080)  # the dialog's client area, in twips
UNITS_HEADING = (120, 240)   # a spot on its heading label, bare of controls

# Wine's virtual desktop for the close box: its name and size.
DESKTOP = ("vantile-scenario", "1280x1024")
WINE_OVERRIDES = "winemenubuilder.exe=d;mscoree=d;mshtml=d"
START_TIMEOUT = 60.0  # a first start in a fresh prefix loads every DLL from disk


def paper_of(x, y):
    """Paper twips of a data point under the default view."""
    return ORIGIN[0] + x * 100, ORIGIN[1] - y * 100


def read_bmp(data):
    """A .bmp file of 24 or 32 bits a pixel, uncompressed or with the usual masks, as a Shot."""
    check(data[:2] == b"BM" and len(data) >= 54, f"not a .bmp file: {data[:16]!r}")
    offset, = struct.unpack_from("<I", data, 10)
    _, width, height, _, bits, compression = struct.unpack_from("<IiiHHI", data, 14)
    check(bits in (24, 32) and compression in (0, 3),
          f"a bitmap of {bits} bits a pixel, compression {compression}")
    if compression == 3:  # BI_BITFIELDS: the red, green and blue masks follow the first
        # 40 bytes of the header, whichever header it is; they must pick the bytes B, G, R
        masks = struct.unpack_from("<III", data, 14 + 40)
        check(masks == (0xFF0000, 0xFF00, 0xFF), f"a bitmap with the colour masks {masks}")
    step = bits // 8
    stride = (width * step + 3) // 4 * 4
    rows = []
    for row in range(abs(height)):
        line = height - 1 - row if height > 0 else row  # bottom-up unless the height is negative
        start = offset + line * stride
        check(start + width * step <= len(data), "the bitmap's pixels end early")
        pixels = bytearray()
        for x in range(width):
            b, g, r = data[start + x * step:start + x * step + 3]
            pixels += bytes((r, g, b))
        rows.append(bytes(pixels))
    return xdesk.Shot(width, abs(height), b"".join(rows))


# ----------------------------------------------------------------------------- Wine

class Wine:
    """Runs programs in one Wine prefix on one display, and ends them all."""

    def __init__(self, display, env):
        self.display = display
        self.env = dict(env, DISPLAY=display.name, WINEDEBUG="-all")
        self.env.setdefault("WINEDLLOVERRIDES", WINE_OVERRIDES)
        # Wine gives Windows programs no QT_ variables anyway; none of the caller's apply.
        for name in [n for n in self.env if n.startswith(("QT_", "WINEQT_"))]:
            del self.env[name]
        self.prefix = self.env["WINEPREFIX"]

    def japanese(self, folder):
        """Runs Wine in a Japanese locale, as on a Japanese machine: code page 932 for the
        programs that ask for one, and Japanese in the frames that Wine draws. The locale
        is made into a folder of its own; the system's locales are left alone."""
        made = subprocess.run(["localedef", "-i", "ja_JP", "-f", "UTF-8",
                               os.path.join(folder, "ja_JP.UTF-8")], capture_output=True)
        check(made.returncode == 0, "localedef ja_JP.UTF-8 failed: "
                                    + made.stderr.decode("utf-8", "replace")[-300:])
        self.env.update(LOCPATH=folder, LC_ALL="ja_JP.UTF-8", LANG="ja_JP.UTF-8")

    def run(self, *args, timeout=120, checked=True):
        """Runs a Wine tool to its end; fails with its output when it fails."""
        result = subprocess.run(list(args), env=self.env, capture_output=True, timeout=timeout)
        check(not checked or result.returncode == 0,
              f"{' '.join(args)} failed ({result.returncode}): "
              + result.stderr.decode("utf-8", "replace")[-400:])

    def end_all(self):
        """Ends the prefix's server and every Wine program of the prefix, and waits for them.

        A Wine program's processes leave their starter (Wine starts each one anew), and
        xdesk makes this process their subreaper, so whatever is still running is found
        below this process and ended by its id."""
        for argv in (["wineserver", "-k"], ["wineserver", "-w"]):
            subprocess.run(argv, env=self.env, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, timeout=60)
        left = self.processes()
        for pid, _ in left:
            with contextlib.suppress(ProcessLookupError):
                os.kill(pid, 9)
        if left:
            poll("the prefix's processes to end", lambda: not self.processes(), timeout=10)
        return left

    def processes(self):
        """(pid, name) of this prefix's processes still running below this one."""
        found = []
        for pid, state, name in xdesk.descendants():
            if state == "Z":
                continue
            try:
                with open(f"/proc/{pid}/environ", "rb") as f:
                    environ = f.read().split(b"\0")
            except OSError:
                continue
            if f"WINEPREFIX={self.prefix}".encode() in environ:
                found.append((pid, name))
        xdesk._reap()
        return found

    def use_desktop(self, on):
        """Turns Wine's virtual desktop on or off for the prefix; it applies from the next
        start of the prefix's server, so the server is ended here."""
        key = r"HKCU\Software\Wine\Explorer"
        if on:
            self.run("wine", "reg", "add", key, "/v", "Desktop", "/d", DESKTOP[0], "/f")
            self.run("wine", "reg", "add", key + r"\Desktops", "/v", DESKTOP[0], "/d",
                     DESKTOP[1], "/f")
        else:  # also after a failure, when there may be nothing to delete
            self.run("wine", "reg", "delete", key, "/v", "Desktop", "/f", checked=False)
        self.end_all()


class WineProgram(xdesk.Spawned):
    """vantile.exe run by Wine in a folder; the Wine process is the program's own."""

    def __init__(self, wine, exe, cwd, log):
        self.cwd = cwd
        self.proc = spawn(["wine", exe], cwd=cwd, env=wine.env, stdout=log, stderr=log)
        self.pid = self.proc.pid

    def end(self):
        stop(self.proc)


def paste(display, text):
    """Puts text on the X clipboard and presses Ctrl+V: Wine passes no typed keysym beyond
    ASCII on, but takes the clipboard exactly. The clipboard's owner is ended right after."""
    owner = spawn(["xclip", "-selection", "clipboard", "-quiet"], env=display.env,
                  stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        owner.stdin.write(text.encode("utf-8"))
        owner.stdin.close()
        poll("xclip to own the clipboard", lambda: subprocess.run(
            ["xclip", "-selection", "clipboard", "-o"], env=display.env, capture_output=True,
            timeout=5).stdout == text.encode("utf-8"), timeout=5)
        display.key("ctrl+v")
        # The paste is done once the program has asked for the text; give it that moment.
        time.sleep(0.5)
    finally:
        stop(owner)


# ----------------------------------------------------------------------------- windows

class WineWindow:
    """A top-level window of the program in Wine without a window manager.

    Wine leaves the X focus at PointerRoot, so keys go to the X window under the pointer and
    Wine hands them to its own focus window; a click activates a window. A window with a
    menu bar counts as active once its menu title is drawn dark: an inactive one's is grey."""

    def menu_title_dark(self):
        shot = self.display.screenshot()
        x, y, w, _ = self.geometry()
        return any(shot.is_dark(i, j) for j in range(y, y + self.menu_bar)
                   for i in range(x, x + min(w, 120)))

    def ensure_active(self):
        if self.menu_title_dark():
            return
        for _ in range(3):
            self.display.click(self.wid, *self.client_point(*self.bare_spot))
            try:
                poll(f"{self.title} to become active", self.menu_title_dark, timeout=3)
                return
            except Failure:
                continue
        raise Failure(f"{self.title} does not become active")


class WineMain(WineWindow, MainWindow):
    def __init__(self, display, program, timeout=START_TIMEOUT):
        find(display, MAIN_TITLE, program.pid, timeout)
        super().__init__(display, program)

    def open_table(self):
        self.click_control(*self.COMMAND4)
        return WineTable(self.display, self.program, timeout=START_TIMEOUT)


class WineTable(WineWindow, TableWindow):
    def __init__(self, display, program, timeout=START_TIMEOUT):
        find(display, TABLE_TITLE, program.pid, timeout)
        super().__init__(display, program)


def find(display, title, pid=None, timeout=START_TIMEOUT):
    """The X window of a visible window titled `title`, waited for. Wine makes and drops
    windows quickly while a program starts, which can make one xdotool search fail."""
    return poll(f"a window titled '{title}'",
                lambda: (display.visible_windows(title=title, pid=pid) or [None])[0], timeout=timeout)


def answer(display, program, title, timeout=20.0):
    """Waits for the message box titled `title` and presses its default button, OK, with
    Enter, sent with the pointer on the box; returns once the box is gone."""
    box = find(display, title, program.pid, timeout)
    display.xdo("mousemove", "--window", box, 10, 10)
    for _ in range(3):
        display.key("Return")
        try:
            poll(f"the box '{title}' to close",
                 lambda: box not in display.visible_windows(pid=program.pid), timeout=5)
            return
        except Failure:
            continue
    raise Failure(f"the box '{title}' did not close on Enter")


def settled(what, probe, timeout=10.0, pause=0.3):
    """What probe() returns once two calls `pause` seconds apart agree."""
    last = probe()
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        time.sleep(pause)
        now = probe()
        if now == last:
            return now
        last = now
    raise Failure(f"{what} did not settle within {timeout:g} s")


def cells(table, shot):
    """The insides of the fifteen cells, row by row, each as a tuple of pixel rows."""
    found = []
    for row in range(5):
        for column in range(3):
            left, top, width, height = table.cell(column, row)
            x0, y0 = table.screen_point(left, top)
            found.append(shot.region(x0 + 2, y0 + 2, x0 + px(width) - 2, y0 + px(height) - 2))
    return tuple(found)


def same_but_scrolled(a, b, most=4):
    """Whether two pictures of a cell show the same text, also when one is scrolled a few
    pixels sideways: a name wider than its cell is shown from its end while it is typed,
    and from its start once it is set by the load."""
    if a == b:
        return True
    width = len(a[0]) // 3
    for shift in range(-most, most + 1):
        lo, hi = max(0, -shift), min(width, width - shift)
        if all(ra[lo * 3:hi * 3] == rb[(lo + shift) * 3:(hi + shift) * 3] for ra, rb in zip(a, b)):
            return True
    return False


def ink(shot, box):
    """Dark pixels of a screen box (x0, y0, x1, y1)."""
    x0, y0, x1, y1 = box
    return [(x, y) for y in range(y0, y1) for x in range(x0, x1) if shot.is_dark(x, y)]


# ----------------------------------------------------------------------------- the road

class Road:
    """The steps of the road on one running program, with `cwd` as its current folder; the
    program object needs `pid`, and `wait_exit(timeout)` or else `alive()`."""

    def __init__(self, display, program, cwd, shots=None):
        self.display, self.program, self.cwd, self.shots = display, program, cwd, shots
        self.before = sorted(os.listdir(cwd))
        check(not [n for n in self.before if n.lower().endswith(".kq")],
              f"the program's folder must hold no .kq file to start with: {self.before}")
        self.main = self.table = None
        if shots:
            os.makedirs(shots, exist_ok=True)

    # -- helpers

    def screenshot(self):
        return self.display.screenshot()

    def keep(self, name, window=None, shot=None, box=None):
        """Saves a screenshot of a window (or a screen box) into the screenshot folder."""
        if not self.shots:
            return
        shot = shot or self.screenshot()
        path = os.path.join(self.shots, name)
        shot.save(path, crop=box or window.geometry())
        print(f"screenshot: {path}", flush=True)

    def files(self):
        return sorted(os.listdir(self.cwd))

    def new_files(self):
        return sorted(set(self.files()) - set(self.before))

    def read(self, name):
        with open(os.path.join(self.cwd, name), "rb") as f:
            return f.read()

    def unit_ink(self, shot):
        return [ink(shot, self.screen_box(*box)) for box in (VERTICAL_UNIT, HORIZONTAL_UNIT)]

    def screen_box(self, left, top, width, height):
        x0, y0 = self.main.screen_point(left, top)
        return x0, y0, x0 + px(width), y0 + px(height)

    # -- steps

    def start_up(self):
        self.main = WineMain(self.display, self.program, timeout=START_TIMEOUT)
        poll("a blank white paper", lambda: all(
            c == WHITE for c in self.main.paper_pixels(self.screenshot()).values()), timeout=20)
        self.keep("windows-main.png", self.main)

    def typing_and_saving(self):
        self.table = self.main.open_table()
        self.table.ensure_active()
        # The first name cell has the focus on opening; Enter walks name, x, y, next row.
        for name, x, y in POINTS:
            for text in (name, x, y):
                if text.isascii():
                    self.display.type(text)
                else:
                    paste(self.display, text)
                self.display.key("Return")
        self.table.expand()
        self.table.save()  # under the data name the window starts with: point
        answer(self.display, self.program, SAVED_TITLE)
        # The focus is on the save button now, so no caret blinks in a cell; the box's
        # place is painted again a moment after it has gone.
        self.typed_rows = settled("the cells after the box", lambda: cells(
            self.table, self.screenshot()))
        self.keep("windows-table.png", self.table)
        check(self.new_files() == [SAVED], f"the folder holds {self.files()}")
        data = self.read(SAVED)
        check(data == EXPECTED_FILE, f"{SAVED} holds {data!r}, expected {EXPECTED_FILE!r}")

    def clear_and_show_list(self):
        self.table.clear()
        poll("the cells to empty",
             lambda: cells(self.table, self.screenshot()) != self.typed_rows, timeout=5)
        self.table.show_list()

    def loaded(self):
        answer(self.display, self.program, LOAD_QUESTION_TITLE)
        poll("the file list to hide after the load",
             lambda: not self.table.list_visible(self.screenshot()), timeout=10)
        # The focus on a button, as after the save, so that no caret blinks in a cell.
        self.table.show_list()
        rows = settled("the cells after the load", lambda: cells(self.table, self.screenshot()))
        differ = [cell for cell, (now, typed) in enumerate(zip(rows, self.typed_rows))
                  if not same_but_scrolled(now, typed)]
        check(not differ, f"cells {differ} (row by row, name, x, y) after the load differ "
                          "from the cells as typed")

    def load_by_double_click(self):
        self.clear_and_show_list()
        self.table.open_entry(0)  # point.kq, the only file
        self.loaded()

    def load_by_enter(self):
        self.clear_and_show_list()
        entries = self.table.list_entries()
        check(len(entries) == 1, f"the file list shows {len(entries)} entries, not 1")
        x0, _ = self.table.screen_point(*self.table.FILE1[:2])
        wx, wy, _, _ = self.table.geometry()
        self.display.click(self.table.wid, x0 + 20 - wx, entries[0] - wy)  # select it
        self.display.key("Return")
        self.loaded()
        # The rows behind the cells: saved again, they give the same bytes.
        os.remove(os.path.join(self.cwd, SAVED))
        self.table.save()
        answer(self.display, self.program, SAVED_TITLE)
        data = self.read(SAVED)
        check(data == EXPECTED_FILE, f"after the load the table saves as {data!r}")

    def plotting(self):
        before = self.main.paper_pixels(self.screenshot())
        self.main.click_control(*self.main.COMMAND5)
        dots = [paper_of(float(x), float(y)) for _, x, y in POINTS]
        squares = {(px(tx) + dx, px(ty) + dy) for tx, ty in dots
                   for dx in (-1, 0, 1) for dy in (-1, 0, 1)}
        poll("the dots", lambda: all(self.main.paper_pixel(self.screenshot(), *p) == BLACK
                                     for p in squares), timeout=10)
        after = self.main.paper_pixels(self.screenshot())
        changed = {p for p in after if after[p] != before[p]}
        check(changed == squares, f"plotting changed {sorted(changed - squares)[:5]} beside "
                                  f"the 3-pixel dots, or missed {sorted(squares - changed)[:5]}")

    def unit_names(self):
        shown = self.unit_ink(self.screenshot())
        check(all(shown), "the unit captions show nothing before the dialog")
        self.main.choose_menu(self.main.MENU_SETTINGS)
        dialog = find(self.display, UNITS_TITLE, self.program.pid, timeout=20)
        _, _, w, h = self.display.geometry(dialog)
        check((w, h) == (px(UNITS_CLIENT[0]), px(UNITS_CLIENT[1])),
              f"the unit names dialog is {w}x{h}, not {px(UNITS_CLIENT[0])}x{px(UNITS_CLIENT[1])}")
        # The keyboard follows the pointer: onto the dialog, on its heading.
        self.display.click(dialog, px(UNITS_HEADING[0]) + 4, px(UNITS_HEADING[1]) + 4)
        self.keep("windows-units.png", box=self.display.geometry(dialog))
        # The first box has the focus; Enter goes to the second, whose Enter is OK.
        self.display.type(UNIT_NAMES[0])
        self.display.key("Return")
        paste(self.display, UNIT_NAMES[1])
        self.display.key("Return")
        poll("the dialog to hide on OK",
             lambda: dialog not in self.display.visible_windows(pid=self.program.pid), timeout=5)
        vertical, horizontal = poll("new unit captions", lambda: (
            lambda now: now if now[0] != shown[0] and now[1] != shown[1] else None)(
                self.unit_ink(self.screenshot())), timeout=5)
        # Two Latin letters against four full-width characters: each caption took its own box.
        width = [max(x for x, _ in v) - min(x for x, _ in v) for v in (vertical, horizontal)]
        check(vertical and horizontal and width[1] > 2 * width[0],
              f"the captions' ink is {width[0]} and {width[1]} pixels wide: "
              f"{UNIT_NAMES[0]!r} should be far narrower than {UNIT_NAMES[1]!r}")

    def quit_by_menu(self):
        self.main.choose_menu(self.main.MENU_QUIT, wait_closed=False)
        if hasattr(self.program, "wait_exit"):
            status = self.program.wait_exit(15)
            check(status is not None, "the program still runs 15 s after 終了")
            check(status == 0, f"the program ended with status {status}")
        else:
            poll("the program to end after 終了", lambda: not self.program.alive(), timeout=15)
        check(self.new_files() == [SAVED], f"the folder holds {self.files()} after quitting")


class Scenario(Road):
    """The whole road on a program that this starts under Wine, then its close box."""

    def __init__(self, exe, cwd, env, shots, log_folder, clipboard_reader=None):
        self.exe = exe
        self.clipboard_reader = clipboard_reader
        self.log_folder = log_folder
        self.logs = []
        self.desktop = None
        super().__init__(None, None, cwd, shots)
        self.display = Display()
        try:
            self.wine = Wine(self.display, env)
            locales = os.path.join(log_folder, "locale")
            os.mkdir(locales)
            self.wine.japanese(locales)
        except BaseException:
            self.display.close()
            raise

    def start(self):
        path = os.path.join(self.log_folder, f"program-{len(self.logs) + 1}.log")
        self.logs.append(path)
        with open(path, "ab") as log:
            self.program = WineProgram(self.wine, self.exe, self.cwd, log)
        return self.program

    def close(self):
        try:
            if self.program:
                self.program.end()
            self.wine.end_all()
        finally:
            self.display.close()

    def print_logs(self):
        for path in self.logs:
            with contextlib.suppress(OSError), open(path, "rb") as f:
                tail = f.read().decode("utf-8", "replace").splitlines()[-20:]
                if tail:
                    print(f"--- {os.path.basename(path)}\n" + "\n".join(tail), flush=True)

    def start_up(self):
        self.start()
        super().start_up()

    def clipboard_bitmap(self):
        """The Windows clipboard's bitmap as the helper reads it, or None where it holds none."""
        check(self.clipboard_reader, "no clipboard reader given (--clipboard-reader)")
        out = os.path.join(self.log_folder, "clipboard.bmp")
        with contextlib.suppress(FileNotFoundError):
            os.remove(out)
        result = subprocess.run(["wine", self.clipboard_reader, os.path.basename(out)],
                                cwd=self.log_folder, env=self.wine.env, capture_output=True,
                                timeout=60)
        check(result.returncode in (0, 1), f"the clipboard reader failed ({result.returncode})")
        if result.returncode == 1:
            return None
        with open(out, "rb") as f:
            return read_bmp(f.read())

    def copy_paper(self):
        """Ctrl+C with the focus on 表示, pressed last: the Windows clipboard holds a bitmap
        of the paper inside its frame (axes, grid, dots and names), with the pixels the
        screen shows."""
        check(self.clipboard_bitmap() is None, "a bitmap on the clipboard before Ctrl+C")
        for control in (self.main.COMMAND1, self.main.COMMAND2, self.main.COMMAND5,
                        self.main.OPTION1):
            self.main.click_control(*control)
        # Wine hands the keys to the window under the pointer: a bare spot of the main window.
        self.display.move(*self.main.screen_point(*self.main.bare_spot))
        x, y, w, h = self.main.geometry()
        before = settled("the main window", lambda: self.screenshot().region(x, y, x + w, y + h))
        screen = self.screenshot()
        self.display.key("ctrl+c")
        bitmap = poll("a bitmap on the clipboard", self.clipboard_bitmap, timeout=30, interval=0.5)
        n = self.main.paper_inner_size()
        check((bitmap.width, bitmap.height) == (n, n),
              f"the bitmap is {bitmap.width}x{bitmap.height}, the paper inside its frame {n}x{n}")
        ox, oy = self.main.paper_inner()
        shown = screen.region(ox, oy, ox + n, oy + n)
        wrong = [(i, j) for j, (a, b) in enumerate(zip(bitmap.region(0, 0, n, n), shown))
                 if a != b for i in range(n) if a[i * 3:i * 3 + 3] != b[i * 3:i * 3 + 3]]
        check(not wrong, f"{len(wrong)} pixels of the bitmap differ from the screen, first {wrong[:5]}")
        check(self.screenshot().region(x, y, x + w, y + h) == before,
              "the main window changed on the screen at Ctrl+C")
        if self.shots:
            bitmap.save(os.path.join(self.shots, "windows-paper-copy.png"))

    def quit_by_close_box(self):
        self.wine.end_all()
        self.wine.use_desktop(True)
        try:
            self.close_in_desktop()
        except Exception:
            self.keep("windows-failed-desktop.png", box=(0, 0, self.display.width,
                                                          self.display.height))
            raise
        finally:
            if self.desktop:
                stop(self.desktop)
            self.wine.end_all()
            self.wine.use_desktop(False)

    def close_in_desktop(self):
        # The desktop first, as on a real machine: a program whose window comes up while
        # Wine is still making the desktop may never become the active window.
        desktop_proc = spawn(["wine", "explorer", f"/desktop={DESKTOP[0]},{DESKTOP[1]}"],
                             env=self.wine.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.desktop = desktop_proc
        desktop = find(self.display, f"{DESKTOP[0]} - Wine desktop")
        poll("the desktop to paint", lambda: len(set(
            self.screenshot().region(0, 0, 64, 64))) == 1 and self.screenshot().pixel(0, 0) != BLACK,
            timeout=20)
        program = self.start()
        dx, dy, dw, dh = self.display.geometry(desktop)
        screen = lambda: self.screenshot()  # noqa: E731
        background = screen().pixel(dx + dw - 1, dy + dh - 1)

        def frames(shot):
            """Bounding box of what is not the desktop's background."""
            xs, ys = [], []
            plain = bytes(background) * dw
            for y in range(dy, dy + dh):
                row = shot.data[(y * shot.width + dx) * 3:(y * shot.width + dx + dw) * 3]
                if row == plain:
                    continue
                hits = [i for i in range(0, dw) if tuple(row[i * 3:i * 3 + 3]) != background]
                if hits:
                    xs += [dx + hits[0], dx + hits[-1]]
                    ys.append(y)
            return (min(xs), min(ys), max(xs), max(ys)) if xs else None

        client_w, client_h = px(MainWindow.client_twips[0]), px(MainWindow.client_twips[1])
        main = poll("the main window in the desktop", lambda: (
            lambda box: box if box and box[2] - box[0] + 1 > client_w else None)(
                frames(screen())), timeout=START_TIMEOUT)
        # Then painted: the paper's white square below the frame's caption and menu bar.
        x0, y0, x1, y1 = main
        border = (x1 - x0 + 1 - client_w) // 2
        client = (x1 - border - client_w + 1, y1 - border - client_h + 1)
        paper = (client[0] + px(120) + 4, client[1] + px(120) + 4)
        poll("the main window to paint", lambda: screen().pixel(*paper) == WHITE, timeout=20)
        # The table window opens beside it, so both have to close.
        # Clicked before Wine has made it the active window, it may never become so, and
        # takes no click from then on: wait until its menu title is drawn dark.
        menu_bar = self.main.menu_bar if self.main else 19
        menu_title = (client[0], client[1] - menu_bar, client[0] + 120, client[1])
        poll("the main window to become active in the desktop",
             lambda: ink(screen(), menu_title), timeout=20)
        # A click may come before the window takes input; another one only raises the table.
        button = (client[0] + px(6480 + 1455 / 2), client[1] + px(3720 + 495 / 2))
        for attempt in range(3):
            self.display.move(*button)
            self.display.xdo("click", 1)
            try:
                poll("the point table window in the desktop", lambda: (
                    lambda box: box and (box[2] > x1 or box[3] > y1))(frames(screen())),
                    timeout=7)
                break
            except Failure:
                if attempt == 2:
                    raise
        shot = screen()
        self.keep("windows-desktop.png", shot=shot, box=(dx, dy, dw, dh))

        # The close box: the last button on the caption's middle row, left of the frame.
        caption_y = (y0 + border + client[1] - menu_bar) // 2
        row = [shot.pixel(x, caption_y) for x in range(x0, x1 + 1)]
        caption = max(set(row), key=row.count)  # the caption's own colour, active or not
        runs, start = [], None
        for i, colour in enumerate(row + [caption]):
            if colour != caption and start is None:
                start = i
            if colour == caption and start is not None:
                runs.append((x0 + start, x0 + i - 1))
                start = None
        buttons = [r for r in runs if r[1] - r[0] >= 10 and r[0] > x0 + (x1 - x0) // 2]
        check(buttons, f"no button on the main window's caption at row {caption_y}: {runs}")
        close_x = (buttons[-1][0] + buttons[-1][1]) // 2
        self.display.move(close_x, caption_y)
        self.display.xdo("click", 1)
        status = program.wait_exit(15)
        check(status is not None, "the program still runs 15 s after its close box")
        check(status == 0, f"the program ended with status {status} by its close box")
        check(self.new_files() == [SAVED], f"the folder holds {self.files()} after the close box")


ROAD = [
    ("start-up", "start_up"),
    ("typing-and-saving", "typing_and_saving"),
    ("load-by-double-click", "load_by_double_click"),
    ("load-by-enter", "load_by_enter"),
    ("plotting", "plotting"),
    ("unit-names", "unit_names"),
    ("quit-by-menu", "quit_by_menu"),
]
# The copy needs the clipboard reader, which only the scenario is given.
_PLOTTED = [name for name, _ in ROAD].index("plotting") + 1
STEPS = (ROAD[:_PLOTTED] + [("copy-paper", "copy_paper")] + ROAD[_PLOTTED:]
         + [("quit-by-close-box", "quit_by_close_box")])


def run_steps(road, steps, on_failure=None):
    """Runs the named steps in order, one line each; raises Failure at the first failure,
    after a screenshot of the whole screen (when there is a screenshot folder)."""
    for name, method in steps:
        started = time.monotonic()
        try:
            getattr(road, method)()
        except Exception as error:
            text = str(error) if isinstance(error, Failure) else f"{type(error).__name__}: {error}"
            report(name, "FAIL", text)
            with contextlib.suppress(Exception):
                road.keep(f"windows-failed-{name}.png",
                          box=(0, 0, road.display.width, road.display.height))
            if on_failure:
                on_failure()
            raise Failure(f"{name}: {text}") from None
        report(name, "PASS", f"{time.monotonic() - started:.1f} s")


def drive(display, program, cwd, shots=None):
    """The road up to quitting by the menu, on a program that is already running (as its
    shortcut or a double click starts it) on `display`, with `cwd` as its current folder,
    which must hold no .kq file. `program` needs `pid`, and `wait_exit(timeout)` or else
    `alive()`. Prints one line per step and raises Failure at the first failure; ending the
    program and its Wine prefix is then the caller's."""
    run_steps(Road(display, program, cwd, shots), ROAD)


def scenario(exe, cwd, env=None, shots=None, steps=None, clipboard_reader=None):
    """Runs the road on `exe` (a Unix path) with `cwd` as its current folder, which must hold
    no .kq file, then its close box. `env` holds the WINEPREFIX of a prefix made with
    `wineboot -i`, in which nothing runs, and whatever else Wine runs with there (TMPDIR,
    which places the prefix's server); without one a private prefix is made and removed.
    `shots` is the folder for the screenshots; `steps` names the steps to run, in order (all
    by default); `clipboard_reader` is vantile_clipdib.exe, which the copy step needs. Prints one line per step and raises Failure at the first failure, after
    ending everything it started."""
    chosen = [(name, method) for name, method in STEPS if steps is None or name in steps]
    check(steps is None or len(chosen) == len(steps), f"unknown steps in {steps}")
    scratch = xdesk.scratch_folder("vantile-wine-")
    try:
        if env is None:
            env = dict(os.environ, WINEPREFIX=os.path.join(scratch, "prefix"),
                       TMPDIR=os.path.join(scratch, "tmp"), WINEDEBUG="-all",
                       WINEDLLOVERRIDES=WINE_OVERRIDES)
            os.mkdir(env["TMPDIR"])
            boot = subprocess.run(["wineboot", "-i"], env=dict(env, DISPLAY=""),
                                  capture_output=True, timeout=300)
            check(boot.returncode == 0, "wineboot -i failed: "
                                        + boot.stderr.decode("utf-8", "replace")[-400:])
            subprocess.run(["wineserver", "-w"], env=env, timeout=120)
        check("WINEPREFIX" in env, "scenario: env has no WINEPREFIX")
        run = Scenario(os.path.abspath(exe), cwd, env, shots, scratch,
                       clipboard_reader and os.path.abspath(clipboard_reader))
        try:
            run_steps(run, chosen, on_failure=run.print_logs)
        finally:
            run.close()
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--exe", required=True, help="the program, in its folder of DLLs")
    parser.add_argument("--clipboard-reader", required=True,
                        help="vantile_clipdib.exe, which reads the Windows clipboard's bitmap")
    parser.add_argument("--shots", help="folder for the screenshots")
    parser.add_argument("--step", action="append", dest="steps", help="run only these steps")
    args = parser.parse_args()
    xdesk.watchdog(600)
    xdesk.use_tools({})
    missing = [tool for tool in ("wine", "wineboot", "wineserver", "xclip", "localedef")
               if not shutil.which(tool)]
    if missing:
        report("setup", "FAIL", "missing tools: " + ", ".join(missing)
               + " (install them with scripts/install-deps windows)")
        return 1
    folder = xdesk.scratch_folder("vantile-wine-cwd-")
    status = 0
    try:
        scenario(args.exe, folder, shots=args.shots, steps=args.steps,
                 clipboard_reader=args.clipboard_reader)
    except Failure:
        status = 1
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    left = xdesk.end_leftovers()
    if left:
        report("no processes left behind", "FAIL", ", ".join(left))
        status = 1
    return status


if __name__ == "__main__":
    sys.exit(main())
