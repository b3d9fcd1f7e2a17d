#!/usr/bin/env python3
"""Typing Japanese through a real input method (mozc under ibus or fcitx5) into the real
windows, in an X server of its own.

The keys are X key events from xdotool; the input method turns them into compositions, as a
user's keyboard would. What the program made of them is read from the saved file, from the
clipboard and from the screen. mozc refuses to run as root, so as root the session bus, the
input method and the program run as the unprivileged user 65534, with a home of their own."""

import argparse
import os
import shutil
import signal
import subprocess
import sys
import time

sys.dont_write_bytecode = True  # keep the source tree clean
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))

import xdesk  # noqa: E402
from xdesk import Display, Failure, Program, Workspace, check, poll, px, report  # noqa: E402
from windows import SAVE_FAILED_TITLE, SAVED_TITLE, MainWindow, answer_box  # noqa: E402

USER = 65534
UNITS_TITLE = "各種設定"

# The file the session below must save, byte for byte (code page 932, CR LF): a name per
# row of what was typed, then x and y.
EXPECTED_FILE = (
    '"天",1.5,2\r\n'      # てん, Space, Enter; 1.5 and 2 with the input method on
    '"まい",-2,-0.5\r\n'  # −２ and −０．５ (U+2212)
    '"ほし",0.5,2\r\n'    # stored when the main window took over; 。５ (U+3002)
    '"きた",0,0\r\n'      # left composed by a click into the x cell beside it
    '"にし",3,4\r\n'      # a click elsewhere in the cell while composing し
    '"なみ～",5,6\r\n'    # typed 〜 (U+301C): 81 60, which Python's table gives for ～
    '"",7,8\r\n'          # けす cancelled with Escape, then the cell was left
    '"おわり",9,10\r\n'
    '"西",1.5,-2\r\n'    # に, a wheel turn over the x cell, し, Space; keypad digits
    '"南",11,12\r\n'     # みな, lock and system keys, み, Space
).encode("cp932")


def user_prefix():
    """argv prefix that runs a command as the unprivileged user, when running as root."""
    if os.geteuid() != 0:
        return []
    setpriv = shutil.which("setpriv")
    check(setpriv, "running as root and setpriv (util-linux) is missing")
    return [setpriv, f"--reuid={USER}", f"--regid={USER}", "--clear-groups", "--"]


def end_pids(pids, grace=xdesk.GRACE):
    """SIGTERM to each process, then SIGKILL to those still running after `grace` seconds."""
    def running():
        live = {pid for pid, state, _ in xdesk.descendants() if state != "Z"}
        return [pid for pid in pids if pid in live]

    for sig in (signal.SIGTERM, signal.SIGKILL):
        for pid in running():
            try:
                os.kill(pid, sig)
            except ProcessLookupError:
                pass
        deadline = time.monotonic() + grace
        while running() and time.monotonic() < deadline:
            time.sleep(0.05)
            xdesk._reap()


class InputMethod:
    """A session bus and an input method framework of their own, for one user's home.

    With xim, fcitx5 serves X input method clients too (Wine's programs), composing in
    their own windows (on-the-spot); ibus-daemon always does, through its XIM helper."""

    def __init__(self, framework, display, workspace, xim=False):
        self.framework = framework
        self.xim = xim
        self.display = display
        self.prefix = user_prefix()
        self.home = workspace.folder("home", mode=0o700)
        self.config = os.path.join(self.home, ".config")
        self.runtime = os.path.join(self.home, "run")
        os.makedirs(self.config)
        os.mkdir(self.runtime, 0o700)
        self.bus = os.path.join(self.runtime, "bus")
        self.env = dict(display.env, HOME=self.home, XDG_CONFIG_HOME=self.config,
                        XDG_RUNTIME_DIR=self.runtime, DBUS_SESSION_BUS_ADDRESS=f"unix:path={self.bus}",
                        NO_AT_BRIDGE="1", GTK_A11Y="none", LC_ALL="C.UTF-8", LANG="C.UTF-8")
        self.daemon_pid = None
        self.write_config()
        self.own(self.home)
        self.bus_proc = xdesk.spawn(
            [*self.prefix, "dbus-daemon", "--session", "--nofork", f"--address=unix:path={self.bus}"],
            env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        poll("the session bus", lambda: os.path.exists(self.bus), timeout=10)
        self.bus_files = xdesk.Files([self.bus])
        if framework == "ibus":
            self.start_ibus()
        else:
            self.start_fcitx5()

    def own(self, path):
        if os.geteuid() != 0:
            return
        for dirpath, dirnames, filenames in os.walk(path):
            for name in [dirpath, *(os.path.join(dirpath, n) for n in dirnames + filenames)]:
                os.chown(name, USER, USER)

    def write_config(self):
        files = {
            # Hiragana from the first key, as a Japanese user's setup has it.
            "mozc/ibus_config.textproto": (
                'engines {\n  name: "mozc-jp"\n  longname: "Mozc"\n  layout: "default"\n'
                '  layout_variant: ""\n  layout_option: ""\n  rank: 80\n}\n'
                'active_on_launch: True\n'),
            # mozc as the input method that is on, shared by every window.
            "fcitx5/profile": (
                "[Groups/0]\nName=Default\nDefault Layout=us\nDefaultIM=mozc\n\n"
                "[Groups/0/Items/0]\nName=keyboard-us\nLayout=\n\n"
                "[Groups/0/Items/1]\nName=mozc\nLayout=\n\n[GroupOrder]\n0=Default\n"),
            "fcitx5/config": "[Behavior]\nShareInputState=All\n",
        }
        if self.xim:
            # Without it fcitx5 offers XIM clients only styles in which the program never
            # sees the composition, just the finished text.
            files["fcitx5/conf/xim.conf"] = "UseOnTheSpot=True\n"
        for name, text in files.items():
            path = os.path.join(self.config, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)

    def run(self, *argv, timeout=10):
        return subprocess.run([*self.prefix, *argv], env=self.env, capture_output=True,
                              text=True, timeout=timeout)

    def start_ibus(self):
        # -d: the daemon forks away; its id is read from the file it writes.
        self.run("ibus-daemon", "-drx", timeout=20)
        folder = os.path.join(self.config, "ibus", "bus")

        def daemon_pid():
            for name in os.listdir(folder) if os.path.isdir(folder) else []:
                with open(os.path.join(folder, name), encoding="utf-8") as f:
                    for line in f:
                        if line.startswith("IBUS_DAEMON_PID="):
                            return int(line.split("=", 1)[1])
            return None

        self.daemon_pid = poll("ibus-daemon to write its address", daemon_pid, timeout=15)

        self.select_mozc()

    def select_mozc(self):
        """Makes mozc-jp the engine, as a user switches to it. On a slow machine ibus may fall
        back to its keyboard engine once the engine's process was slow to start."""
        def engine_is_mozc():
            # Selecting the engine may exit 1 and still work; `ibus engine` tells.
            if self.run("ibus", "engine").stdout.strip() == "mozc-jp":
                return True
            self.run("ibus", "engine", "mozc-jp")
            return self.run("ibus", "engine").stdout.strip() == "mozc-jp"

        poll("ibus to select mozc-jp", engine_is_mozc, timeout=20, interval=0.3)

    def start_fcitx5(self):
        self.fcitx = xdesk.spawn(
            [*self.prefix, "fcitx5", "--disable=all",
             "--enable=dbus,dbusfrontend,keyboard,mozc,xcb" + (",xim" if self.xim else "")],
            env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        poll("fcitx5 to answer on the bus",
             lambda: self.run("fcitx5-remote").returncode == 0, timeout=20, interval=0.3)

    def program_env(self):
        return {"HOME": self.home, "XDG_CONFIG_HOME": self.config,
                "XDG_RUNTIME_DIR": self.runtime, "DBUS_SESSION_BUS_ADDRESS": f"unix:path={self.bus}",
                "QT_IM_MODULE": "ibus" if self.framework == "ibus" else "fcitx",
                "NO_AT_BRIDGE": "1"}

    def wait_active(self):
        """fcitx5 is on once the program has a box in focus; ibus is on from the start, with
        mozc as its engine."""
        if self.framework != "fcitx5":
            self.select_mozc()
            return

        def on():
            # 0: no box of the program has the focus yet; 1: there is one, mozc is off.
            state = self.run("fcitx5-remote").stdout.strip()
            if state == "1":
                self.run("fcitx5-remote", "-o")
            return state == "2"

        poll("fcitx5 to be on for the program", on, timeout=10, interval=0.2)

    def close(self):
        """Ends the daemon by its id, then whatever its helpers forked away, all of which
        run as the session's user below this test; the bus goes last. Each gets SIGTERM
        first, and SIGKILL if it is still there after a grace period."""
        if self.daemon_pid:
            end_pids([self.daemon_pid])
        if self.framework == "fcitx5":
            xdesk.stop(self.fcitx)
        mine = USER if os.geteuid() == 0 else os.geteuid()
        tracked = xdesk.tracked_pids()  # the X server, the bus, the program: ended by their own
        helpers = []
        for pid, state, _ in xdesk.descendants():
            if state == "Z" or pid in tracked:
                continue
            try:
                if os.stat(f"/proc/{pid}").st_uid == mine:
                    helpers.append(pid)
            except FileNotFoundError:
                pass
        end_pids(helpers)
        xdesk.stop_server(self.bus_proc, "the session bus", self.bus_files)


class UnitsDialog:
    """The unit names dialog: no menu bar, placed where it was moved."""

    TEXT1 = (240, 1680, 2055, 375)
    TEXT2 = (240, 2760, 2055, 375)
    BARE = (1800, 1200)

    def __init__(self, display, program):
        self.display = display
        self.wid = display.find_window(UNITS_TITLE, pid=program.pid)

    def click(self, tx, ty):
        self.display.activate(self.wid, UNITS_TITLE,
                              lambda: self.display.click(self.wid, px(self.BARE[0]), px(self.BARE[1])))
        self.display.click(self.wid, px(tx), px(ty))

    def click_box(self, box):
        left, top, width, height = box
        self.click(left + width / 2, top + height / 2)


def middle(box):
    left, top, width, height = box
    return left + width / 2, top + height / 2


class Session:
    def __init__(self, args):
        self.args = args
        self.workspace = Workspace()
        self.display = Display()
        self.im = None
        self.program = None

    def close(self):
        if self.im:
            self.im.close()
        self.display.close()
        self.workspace.remove()

    def keep_screenshot(self):
        if self.args.shots:
            path = os.path.join(self.args.shots, f"ime-{self.args.framework}-failed.png")
            self.display.screenshot().save(path)
            print(f"screenshot: {path}", flush=True)

    # ------------------------------------------------------------------ typing helpers

    def settle(self, window, box):
        """Waits until what a box shows has stopped changing: the input method answers
        each key on its own time, and a click must not overtake the last key."""
        state = {"last": None, "same": 0}

        def steady():
            shot = window.client_shot(self.display.screenshot(), *box)
            state["same"] = state["same"] + 1 if shot == state["last"] else 0
            state["last"] = shot
            return state["same"] >= 2

        poll("the box to show what was typed", steady, timeout=10, interval=0.1)

    def type_into(self, window, box, keys):
        """Types romaji or digits; the input method composes them."""
        before = window.client_shot(self.display.screenshot(), *box)
        self.display.xdo("type", "--delay", 40, "--", keys)
        poll("the composition to show",
             lambda: window.client_shot(self.display.screenshot(), *box) != before, timeout=10)
        self.settle(window, box)

    def key(self, window, box, *keys):
        self.display.key(*keys)
        self.settle(window, box)

    def keys_into(self, window, box, *keys):
        """Presses keys one after another, as type_into types; for keys that are not text."""
        before = window.client_shot(self.display.screenshot(), *box)
        self.display.xdo("key", "--delay", 40, *keys)
        poll("the composition to show",
             lambda: window.client_shot(self.display.screenshot(), *box) != before, timeout=10)
        self.settle(window, box)

    def read_clipboard(self):
        out = subprocess.run(["xclip", "-o", "-selection", "clipboard"], env=self.display.env,
                             capture_output=True, timeout=5)
        return out.stdout.decode("utf-8", "replace") if out.returncode == 0 else None

    def clipboard_of(self, window, box):
        """The code points a box holds: select all, copy, read the clipboard. A marker put
        there first tells a fresh copy from an old one."""
        marker = f"vantile-ime-{time.monotonic_ns()}"
        feeder = xdesk.spawn(["xclip", "-quiet", "-i", "-selection", "clipboard"],
                             stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL, env=self.display.env)
        try:
            feeder.stdin.write(marker.encode())
            feeder.stdin.close()
            poll("the marker on the clipboard", lambda: self.read_clipboard() == marker, timeout=5)
            window.click_control(*box)
            self.display.key("ctrl+a")
            self.display.key("ctrl+c")
            return poll("the copied text (is the box empty?)",
                        lambda: (lambda t: t if t not in (None, marker) else None)(
                            self.read_clipboard()), timeout=5)
        finally:
            xdesk.stop(feeder)

    # ------------------------------------------------------------------ steps

    def start_up(self):
        self.im = InputMethod(self.args.framework, self.display, self.workspace)
        self.folder = self.workspace.folder("data")
        self.im.own(self.folder)
        self.program = Program(self.display, self.workspace.reachable(self.args.binary),
                               self.workspace, self.folder, env=self.im.program_env(),
                               argv_prefix=self.im.prefix)
        self.main = MainWindow(self.display, self.program)
        self.table = self.main.open_table()
        mx, my, mw, _ = self.main.geometry()
        self.display.move_window(self.table.wid, mx + mw + 20, my)
        self.table.ensure_active()
        self.table.click_control(*self.table.cell(0, 0))
        self.im.wait_active()
        self.wait_composing()

    def wait_composing(self):
        """Waits until a key composes: a key is typed and cancelled. When ibus-daemon rewrites
        its address after the program connected, Qt's plugin connects again but tells ibus
        of the focus only at the next focus change, and until then keys arrive as text. So
        the key is taken back, and the focus leaves the box and comes back."""
        box = self.cell(0, 0)
        empty = self.ink(self.table, box)
        deadline = time.monotonic() + 20
        while True:
            self.type_into(self.table, box, "a")
            self.key(self.table, box, "Escape")
            if self.ink(self.table, box) <= empty + 10:
                return
            self.key(self.table, box, "BackSpace")
            check(time.monotonic() < deadline, "mozc does not compose: keys arrive as text")
            self.table.click_control(*self.cell(1, 0))
            self.table.click_control(*box)
            self.im.wait_active()

    def ink(self, window, box):
        """The dark pixels inside a box, the fewest seen over a blink of the text cursor."""
        left, top, width, height = box
        x0, y0 = window.screen_point(left, top)
        counts = []
        end = time.monotonic() + 1.2
        while time.monotonic() < end:
            shot = self.display.screenshot()
            counts.append(sum(shot.is_dark(x, y) for y in range(y0 + 3, y0 + px(height) - 3)
                              for x in range(x0 + 3, x0 + px(width) - 3)))
        return min(counts)

    def cell(self, column, row):
        return self.table.cell(column, row)

    def enter_cell(self, column, row, keys, convert=False):
        """Composes in the cell that has the focus, confirms with Enter, moves on with Enter."""
        box = self.cell(column, row)
        self.type_into(self.table, box, keys)
        if convert:
            self.key(self.table, box, "space")
        self.key(self.table, box, "Return")  # taken by the input method: it confirms
        self.key(self.table, box, "Return")  # the Enter chain

    def converted_name_and_numbers(self):
        # Row 0: てん converted with Space; 1.5 and 2 typed with the input method on.
        self.enter_cell(0, 0, "ten", convert=True)
        self.enter_cell(1, 0, "1.5")
        self.enter_cell(2, 0, "2")
        # Row 1: minus signs as mozc writes them.
        self.enter_cell(0, 1, "mai")
        self.enter_cell(1, 1, "-2")
        self.enter_cell(2, 1, "-0.5")

    def table_to_main_window(self):
        # Row 2: composed, then a click into the main window's vertical per-tick box.
        self.type_into(self.table, self.cell(0, 2), "hosi")
        text2 = (840, 6600, 975, 390)
        # Straight into the box, as a user would: this click also activates the window.
        self.display.click(self.main.wid, *self.main.client_point(*middle(text2)))
        poll("the main window to take the keyboard",
             lambda: self.display.focused() == self.main.wid, timeout=5)
        self.main.click_control(*text2)
        held = self.clipboard_of(self.main, text2)
        check(held == "1.0", f"the per-tick box holds {held!r}, not its 1.0")
        self.table.click_control(*self.cell(1, 2))
        self.im.wait_active()
        self.enter_cell(1, 2, ".5")
        self.enter_cell(2, 2, "2")

    def next_cell_and_same_cell(self):
        # Row 3: composed, then a click into the x cell beside it, which keeps its 0. (mozc's
        # list of suggestions covers the cell below, as it would a user's click.)
        self.type_into(self.table, self.cell(0, 3), "kita")
        self.table.click_control(*self.cell(1, 3))
        self.settle(self.table, self.cell(1, 3))
        held = self.clipboard_of(self.table, self.cell(1, 3))
        check(held == "0", f"the x cell beside the composition holds {held!r}, not 0")
        self.table.click_control(*self.cell(0, 4))
        # Row 4: に confirmed, し composed, then a click at the start of the same cell.
        self.type_into(self.table, self.cell(0, 4), "ni")
        self.key(self.table, self.cell(0, 4), "Return")
        self.type_into(self.table, self.cell(0, 4), "si")
        left, top, _, height = self.cell(0, 4)
        self.table.click_at(left + 30, top + height / 2)
        self.settle(self.table, self.cell(0, 4))
        held = self.clipboard_of(self.table, self.cell(0, 4))
        check(held == "にし", f"the name cell holds {held!r} after a click inside it, not にし")
        self.display.key("End")
        self.key(self.table, self.cell(0, 4), "Return")  # to x
        self.enter_cell(1, 4, "3")
        self.enter_cell(2, 4, "4")  # the bottom row: the view scrolls by one

    def wave_dash_escape_and_wheel(self):
        # Row 5 in the bottom cells: a name with 〜.
        self.enter_cell(0, 4, "nami~")
        self.enter_cell(1, 4, "5")
        self.enter_cell(2, 4, "6")
        # Row 6: けす cancelled with Escape, then the cell is left.
        self.type_into(self.table, self.cell(0, 4), "kesu")
        self.key(self.table, self.cell(0, 4), "Escape")
        self.table.click_control(*self.cell(1, 4))
        self.enter_cell(1, 4, "7")
        self.enter_cell(2, 4, "8")
        # Row 7.
        self.enter_cell(0, 4, "owari")
        self.enter_cell(1, 4, "9")
        self.enter_cell(2, 4, "10")
        # Row 8 composed, then the wheel over the scroll bar: the fill shows rows 1 to 5.
        self.type_into(self.table, self.cell(0, 4), "gomi")
        x, y = self.table.client_point(3600 + 127, 480 + 900)
        self.display.xdo("mousemove", "--window", self.table.wid, x, y, "click", 4)
        self.settle(self.table, self.cell(0, 4))
        self.table.click_control(*self.cell(1, 0))

    def wheel_over_a_cell_and_keys_that_are_not_text(self):
        # The wheel once down over the scroll bar: rows 4 to 8.
        x, y = self.table.client_point(3600 + 127, 480 + 900)
        self.display.xdo("mousemove", "--window", self.table.wid, x, y, "click", 5)
        self.table.click_control(*self.cell(0, 4))
        # Row 8: に composed, the wheel once over the x cell, which scrolls nothing; then し.
        # The composition stays whole, so mozc converts にし, not し alone.
        name = self.cell(0, 4)
        self.type_into(self.table, name, "ni")
        x, y = self.table.client_point(*middle(self.cell(1, 4)))
        self.display.xdo("mousemove", "--window", self.table.wid, x, y, "click", 5)
        self.settle(self.table, name)
        self.type_into(self.table, name, "si")
        self.key(self.table, name, "space")
        self.key(self.table, name, "Return")
        self.key(self.table, name, "Return")
        # Keypad digits: xdotool presses NumLock around each, and under ibus NumLock passes
        # through the input method in the middle of the composition. The keypad gives half
        # width under both frameworks.
        for column, keys, want in ((1, ("KP_1", "KP_Decimal", "KP_5"), "1.5"),
                                   (2, ("KP_Subtract", "KP_2"), "-2")):
            box = self.cell(column, 4)
            self.keys_into(self.table, box, *keys)
            self.key(self.table, box, "Return")  # confirms
            held = self.clipboard_of(self.table, box)
            check(held == want, f"{' '.join(keys)} gave {held!r}, not {want}")
            self.display.key("End")
            self.key(self.table, box, "Return")
        # Row 9 (the view scrolled by one): lock and system keys while みな is composed.
        self.type_into(self.table, name, "mina")
        for key in ("Scroll_Lock", "Pause", "Print", "Menu"):
            self.display.key(key)
        self.settle(self.table, name)
        self.type_into(self.table, name, "mi")
        self.key(self.table, name, "space")
        self.key(self.table, name, "Return")
        self.key(self.table, name, "Return")
        self.enter_cell(1, 4, "11")
        self.enter_cell(2, 4, "12")

    def per_tick_box(self):
        # ４ composed in the horizontal per-tick box, then a press on the paper.
        text1 = (4200, 6600, 975, 390)
        self.main.click_control(*text1)
        self.display.key("ctrl+a")
        self.type_into(self.main, text1, "4")
        ox, oy = self.main.paper_inner()
        origin = (200, 200)  # paper pixels
        self.display.xdo("mousemove", ox + origin[0], oy + origin[1], "click", 1)
        poll("the axes through the pressed point",
             lambda: self.main.paper_pixel(self.display.screenshot(), origin[0], origin[1] - 10) == (0, 0, 0))
        self.main.click_control(*MainWindow.COMMAND5)  # 点を打つ
        # Row 0 is (1.5, 2): 1.5 × 100/4 twips right of the origin, 200 up; a dot is 3 pixels.
        want = (px(origin[0] * 15 + 1.5 * 25), px(origin[1] * 15 - 200) - 1)
        wrong = (px(origin[0] * 15 + 1.5 * 100), want[1])
        shot = poll("the dot of row 0 at the scale of ４",
                    lambda: (lambda s: s if self.main.paper_pixel(s, *want) == (0, 0, 0) else None)(
                        self.display.screenshot()), timeout=5)
        check(self.main.paper_pixel(shot, *wrong) != (0, 0, 0),
              "a dot where the scale of 1.0 would put row 0")
        held = self.clipboard_of(self.main, text1)
        check(held == "４", f"the per-tick box holds {held!r}, not ４")

    def units_dialog(self):
        self.main.choose_menu(MainWindow.MENU_SETTINGS)
        dialog = UnitsDialog(self.display, self.program)
        mx, my, _, mh = self.main.geometry()
        self.display.move_window(dialog.wid, mx, my + mh + 20)
        dialog.click_box(UnitsDialog.TEXT1)
        self.im.wait_active()

        plain = _Plain(self.display, dialog.wid)
        # せんち converted, Enter confirms (the dialog stays), Enter moves to the other box.
        self.type_into(plain, UnitsDialog.TEXT1, "senti")
        self.key(plain, UnitsDialog.TEXT1, "space")
        self.key(plain, UnitsDialog.TEXT1, "Return")
        check(dialog.wid in self.display.visible_windows(pid=self.program.pid),
              "the Enter that confirms the conversion closed the dialog")
        self.key(plain, UnitsDialog.TEXT1, "Return")
        self.type_into(plain, UnitsDialog.TEXT2, "byou")
        self.key(plain, UnitsDialog.TEXT2, "Return")
        check(dialog.wid in self.display.visible_windows(pid=self.program.pid),
              "the Enter that confirms びょう closed the dialog")
        self.display.key("Return")  # OK
        poll("the dialog to hide after Enter in its second box",
             lambda: dialog.wid not in self.display.visible_windows(pid=self.program.pid), timeout=5)
        # Shown again, it keeps the texts; the first holds the converted word, not せんち.
        self.main.choose_menu(MainWindow.MENU_SETTINGS)
        poll("the dialog to show again",
             lambda: dialog.wid in self.display.visible_windows(pid=self.program.pid), timeout=5)
        first = self.clipboard_of(plain, UnitsDialog.TEXT1)
        check(first and first != "せんち" and "ｓ" not in first,
              f"the vertical unit box holds {first!r}, not a converted せんち")
        second = self.clipboard_of(plain, UnitsDialog.TEXT2)
        check(second == "びょう", f"the horizontal unit box holds {second!r}, not びょう")

    def save(self):
        self.table.expand()
        self.table.save()
        boxes = (SAVED_TITLE, SAVE_FAILED_TITLE)
        title = poll("a box after the save", lambda: next(
            (t for t in boxes if self.display.visible_windows(title=t, pid=self.program.pid)),
            None), timeout=10)
        answer_box(self.display, self.program, title)
        check(title == SAVED_TITLE, "the save was refused (a name holds 〜, U+301C, which "
                                    "code page 932 writes as 81 60)")
        data = self.program.read("point.kq")
        if data != EXPECTED_FILE:
            want = EXPECTED_FILE.split(b"\r\n")
            got = data.split(b"\r\n")
            rows = [f"row {i}: {g.decode('cp932', 'replace')!r} ({g.hex(' ')}), "
                    f"expected {w.decode('cp932', 'replace')!r} ({w.hex(' ')})"
                    for i, (g, w) in enumerate(zip(got, want)) if g != w]
            raise Failure("point.kq differs: " + "; ".join(rows or [f"{data!r}"]))

    def context_menu(self):
        """A right click into a cell: the text box's own menu speaks Japanese."""
        before = set(self.display.visible_windows(pid=self.program.pid))
        self.table.ensure_active()
        x, y = self.table.client_point(*middle(self.cell(0, 0)))
        self.display.xdo("mousemove", "--window", self.table.wid, x, y, "click", 3)
        menu = poll("the text box menu", lambda: next(
            iter(set(self.display.visible_windows(pid=self.program.pid)) - before), None),
            timeout=5)
        shot = poll("the menu to paint", lambda: (lambda s: s if any(
            s.is_dark(mx, my) for mx, my in self.menu_points(menu)) else None)(
                self.display.screenshot()), timeout=5)
        path = os.path.join(self.workspace.root, "menu.png")
        shot.save(path, crop=self.display.geometry(menu))
        self.display.key("Escape")
        poll("the menu to close",
             lambda: menu not in self.display.visible_windows(pid=self.program.pid), timeout=5)
        # Read three times enlarged, as the OCR reads small print best.
        subprocess.run([xdesk.TOOLS["convert"], path, "-resize", "300%", path], check=True,
                       timeout=30)
        text = subprocess.run(["tesseract", path, "-", "-l", "jpn+eng", "--psm", "6"],
                              capture_output=True, text=True, timeout=60).stdout
        print("menu as read: " + " | ".join(line for line in text.splitlines() if line.strip()),
              flush=True)
        words = {w.strip("().&").lower() for w in text.replace("(", " ").split()}
        english = sorted(words & {"undo", "redo", "cut", "copy", "paste", "delete", "select"})
        check(not english, f"the menu has English items {english}: {text!r}")
        check(any(word in text.replace(" ", "") for word in ("コピー", "貼り付け", "削除", "選択")),
              f"no Japanese item read from the menu: {text!r}")

    def menu_points(self, menu):
        x, y, w, h = self.display.geometry(menu)
        return [(x + i, y + j) for i in range(4, w - 4, 3) for j in range(4, h - 4, 3)]

    def quitting(self):
        self.main.choose_menu(MainWindow.MENU_QUIT, wait_closed=False)
        check(self.program.wait_exit(10) == 0, "the program did not end cleanly on 終了")


class _Plain:
    """A window without a menu bar, for the box helpers."""

    def __init__(self, display, wid):
        self.display, self.wid = display, wid

    def client_shot(self, shot, left, top, width, height):
        x, y, _, _ = self.display.geometry(self.wid)
        return shot.region(x + px(left), y + px(top), x + px(left) + px(width),
                           y + px(top) + px(height))

    def click_control(self, left, top, width, height):
        self.display.click(self.wid, px(left + width / 2), px(top + height / 2))


STEPS = [
    ("start-up", Session.start_up),
    ("converted name, numbers and minus signs", Session.converted_name_and_numbers),
    ("composition, then a click into the main window", Session.table_to_main_window),
    ("composition, then a click into the next cell or the same cell",
     Session.next_cell_and_same_cell),
    ("wave dash, Escape and the wheel", Session.wave_dash_escape_and_wheel),
    ("a wheel turn over a cell, keypad digits, lock and system keys",
     Session.wheel_over_a_cell_and_keys_that_are_not_text),
    ("per-tick box, then a press on the paper", Session.per_tick_box),
    ("unit names dialog: Enter during conversion", Session.units_dialog),
    ("save: the bytes of the file", Session.save),
    ("right click: the text box menu in Japanese", Session.context_menu),
    ("quitting", Session.quitting),
]


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--binary", required=True)
    parser.add_argument("--framework", choices=("ibus", "fcitx5"), default="ibus")
    parser.add_argument("--shots", help="folder for a screenshot when a step fails")
    for tool in xdesk.TOOLS:
        parser.add_argument(f"--{tool.lower()}", dest=tool, default=None)
    args = parser.parse_args()
    args.binary = os.path.abspath(args.binary)
    xdesk.watchdog(280)
    try:
        xdesk.use_tools({tool: getattr(args, tool) for tool in xdesk.TOOLS})
        for tool in ("dbus-daemon", "xclip", "setpriv", "tesseract") + (
                ("ibus-daemon", "ibus") if args.framework == "ibus" else ("fcitx5", "fcitx5-remote")):
            check(shutil.which(tool), f"missing {tool} (install it with scripts/install-deps)")
        session = Session(args)
    except Failure as error:
        report("setup", "FAIL", str(error))
        return 1
    return xdesk.run_steps(session, STEPS, on_failure=session.keep_screenshot)


if __name__ == "__main__":
    sys.exit(main())
