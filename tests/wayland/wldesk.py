"""A Wayland desktop of the test's own: weston with its X11 backend, nested in an Xvfb.

The program talks Wayland only (no DISPLAY in its environment); xdotool types and clicks
into weston's X window, and weston passes the input on to the program's surfaces, as it
would from a real keyboard and mouse. Pictures come from the Xvfb, which shows what weston
composited. Where the windows are, and which are on top, weston itself says through its
debug stream "scene-graph": a Wayland client cannot place its windows, so nothing else knows.

This is the X harness (xdesk) with the parts that differ: finding windows, their geometry,
the focus and the pointer. The program's windows (windows.py) work on either.
"""

import os
import re
import subprocess

import xdesk
from xdesk import Display, Failure, check, poll, spawn

# Kept beside the screen the compositor draws on: the pointer goes there and back, so that
# weston sees it enter its window at the exact place (it moves its own pointer by the
# differences between X motion events, which drift when they start from a stale place).
MARGIN = 40
# Qt's own title bar on Wayland (its default decoration): 30 pixels above the window's
# content and 3 on the other sides, all inside the surface that weston places.
DECORATION = (3, 30, 3, 3)  # left, top, right, bottom
BACKGROUND = (0x20, 0x40, 0x60)

TOOLS = {"weston": "weston", "weston-debug": "weston-debug"}

WESTON_INI = f"""\
[core]
idle-time=0
[shell]
panel-position=none
background-color=0xff{BACKGROUND[0]:02x}{BACKGROUND[1]:02x}{BACKGROUND[2]:02x}
locking=false
animation=none
close-animation=none
startup-animation=none
focus-animation=none
[input-method]
path=
"""


def use_tools(paths):
    for name, path in paths.items():
        if path:
            TOOLS[name] = path
    missing = [name for name, path in TOOLS.items()
               if not path or path.endswith("-NOTFOUND") or not xdesk.shutil.which(path)]
    check(not missing, "missing tools: " + ", ".join(missing)
          + " (install them with scripts/install-deps test)")


class View:
    """One surface as weston shows it: a top-level window or a popup menu."""

    def __init__(self, role, pid, surface, title, box, layer, order):
        self.role, self.pid, self.surface, self.title = role, pid, surface, title
        self.box = box  # (x0, y0, x1, y1) on the screen, decoration included
        self.layer, self.order = layer, order

    def content(self):
        """(x, y, width, height) of what the program draws inside Qt's title bar and frame."""
        x0, y0, x1, y1 = self.box
        left, top, right, bottom = DECORATION
        return x0 + left, y0 + top, x1 - x0 - left - right, y1 - y0 - top - bottom


_VIEW = re.compile(r"View \d+ \(role (\S+), PID (\d+), surface ID (\d+), (.*), 0x[0-9a-f]+\):")
_TITLE = re.compile(r"top-level window '(.*?)'(?: of |$)")
_POSITION = re.compile(r"position: \((-?\d+), (-?\d+)\) -> \((-?\d+), (-?\d+)\)")


def parse_scene(text):
    """The views of a scene-graph dump, topmost first."""
    views, layer, current = [], -1, None
    for line in text.splitlines():
        line = line.strip()
        if line.startswith("Layer "):
            layer += 1
            continue
        match = _VIEW.match(line)
        if match:
            title = _TITLE.match(match[4])
            current = [match[1], int(match[2]), int(match[3]), title[1] if title else None]
            continue
        match = _POSITION.match(line)
        if match and current is not None:
            box = tuple(int(v) for v in match.groups())
            views.append(View(*current, box, layer, len(views)))
            current = None
    return views


class Desk(Display):
    """Xvfb, and weston in it, for programs that are Wayland clients and nothing else."""

    def __init__(self, workspace, width=1280, height=1024, xwayland=False):
        super().__init__(width + MARGIN, height + MARGIN)
        self.x_env = self.env  # for xdotool and the screenshots
        self.screen = (width, height)
        self.socket = "vantile-wl"
        runtime = workspace.runtime_dir()
        self.xwayland_display = None
        self.weston_files = None
        config = os.path.join(workspace.root, "weston.ini")
        with open(config, "w", encoding="ascii") as f:
            f.write(WESTON_INI)
        self.weston_log = os.path.join(workspace.root, "weston.log")
        # --debug opens the scene-graph stream to clients; this compositor is the test's own.
        self.weston = spawn(
            [TOOLS["weston"], f"--config={config}", "--debug", "--backend=x11-backend.so",
             *(["--xwayland"] if xwayland else []),
             "--use-pixman", f"--socket={self.socket}", f"--width={width}",
             f"--height={height}", f"--log={self.weston_log}"],
            env=dict(self.x_env, XDG_RUNTIME_DIR=runtime),
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # What a program on a Wayland session has: the compositor's socket, and no X server.
        self.client_env = {k: v for k, v in self.x_env.items()
                           if k not in ("DISPLAY", "QT_QPA_PLATFORM")}
        self.client_env.update(WAYLAND_DISPLAY=self.socket, XDG_RUNTIME_DIR=runtime,
                               XDG_SESSION_TYPE="wayland")
        poll("weston to take clients",
             lambda: self.weston.poll() is not None or self._scene_text(), timeout=20)
        check(self.weston.poll() is None, f"weston ended at start:\n{self.log_tail()}")
        # Its socket and lock, which it removes as it ends; and those of Xwayland's display.
        self.weston_files = xdesk.Files([os.path.join(runtime, self.socket),
                                         os.path.join(runtime, self.socket + ".lock")])
        # xdotool cannot search by the title weston gives its window; its log names the id.
        found = poll("weston's X window",
                     lambda: re.search(r"x11 output \d+x\d+, window id (\d+)", self.log_text()))
        self.output_window = int(found[1])
        if xwayland:
            # Started when the first X client connects; the socket is there before.
            found = poll("Xwayland's display",
                         lambda: re.search(r"xserver listening on display (:\d+)",
                                           self.log_text()))
            self.xwayland_display = found[1]
            number = self.xwayland_display.lstrip(":")
            self.weston_files.add([f"/tmp/.X11-unix/X{number}", f"/tmp/.X{number}-lock"])
        # Keys go to the X window with the focus; without a window manager, give it to weston.
        self.xdo("windowfocus", "--sync", self.output_window)
        self._synced = False

    def close(self):
        xdesk.stop_server(self.weston, "weston", self.weston_files)
        super().close()

    def log_text(self):
        try:
            with open(self.weston_log, encoding="utf-8", errors="replace") as f:
                return f.read()
        except OSError:
            return ""

    def log_tail(self, lines=30):
        return "\n".join(self.log_text().splitlines()[-lines:]) or "(no weston log)"

    # -- the scene, from weston

    def _scene_text(self):
        try:
            result = subprocess.run([TOOLS["weston-debug"], "scene-graph"], env=self.client_env,
                                    capture_output=True, text=True, timeout=10)
        except subprocess.TimeoutExpired:
            return ""
        return result.stdout if "Output 0" in result.stdout else ""

    def views(self, pid=None):
        views = parse_scene(self._scene_text())
        return [v for v in views if v.role in ("xdg_toplevel", "xdg_popup")
                and (pid is None or v.pid == pid)]

    def all_views(self):
        """Every window weston shows with a title, Xwayland's included."""
        return [v for v in parse_scene(self._scene_text()) if v.title is not None]

    def view(self, surface):
        for v in self.views():
            if v.surface == surface:
                return v
        raise Failure(f"surface {surface} is not on the screen (closed?)")

    # -- what windows.py asks of a display; a window's id is its surface id

    def find_window(self, title, timeout=10.0, pid=None):
        def found():
            return [v.surface for v in self.views(pid) if v.title == title]
        return poll(f"a window titled '{title}'", found, timeout=timeout)[0]

    def visible_windows(self, title=None, pid=None):
        return [v.surface for v in self.views(pid) if title is None or v.title == title]

    def geometry(self, wid):
        """The content of the window, as an X server would give it: Qt draws the title bar."""
        view = self.view(wid)
        if view.role == "xdg_popup":
            x0, y0, x1, y1 = view.box
            return x0, y0, x1 - x0, y1 - y0
        return view.content()

    def focused(self):
        """The window with the keyboard: weston raises the window it activates to the top."""
        tops = [v for v in self.views() if v.role == "xdg_toplevel"]
        return min(tops, key=lambda v: v.order).surface if tops else None

    def activate(self, wid, title, click_bare):
        # The click that activates a window under weston also reaches the program.
        if self.focused() != wid:
            click_bare()
            poll(f"{title} to come to the top", lambda: self.focused() == wid, timeout=5)

    def _point(self, x, y):
        """Puts the pointer on a screen place, entering weston's window there."""
        if not self._synced:
            self.xdo("mousemove", self.screen[0] + MARGIN // 2, self.screen[1] + MARGIN // 2)
            self._synced = True
        self.xdo("mousemove", int(x), int(y))

    def click(self, wid, x, y, repeat=1):
        gx, gy, _, _ = self.geometry(wid)
        self._point(gx + x, gy + y)
        args = ["click"]
        if repeat > 1:
            args += ["--repeat", repeat, "--delay", 80]
        self.xdo(*args, 1)

    def click_screen(self, x, y):
        self._point(x, y)
        self.xdo("click", 1)

    def move(self, x, y):
        self._point(x, y)

    def choose_menu(self, wid, title, menu_bar, item, pid, min_band=5, wait_closed=True):
        clicked = super().choose_menu(wid, title, menu_bar, item, pid, min_band,
                                      wait_closed=False)
        if wait_closed:
            def popups():
                return [(v.surface, v.box) for v in self.views(pid) if v.role == "xdg_popup"]
            try:
                poll("the menu to close", lambda: not popups(), timeout=5)
            except Failure:
                raise Failure(f"the menu of {title} stays open: {popups()}") from None
        return clicked

    def move_window(self, wid, x, y):
        """Drags a window by its title bar, as a user would, until its corner (Qt's title
        bar included) is at x, y; a Wayland client cannot place its windows itself."""
        views = self.views()
        view = self.view(wid)
        x0, y0, x1, _ = view.box
        above = [v.box for v in views if v.order < view.order]
        # A place on the title bar, clear of the buttons and of the windows in front of it.
        row = y0 + DECORATION[1] // 2
        free = [gx for gx in range(x0 + 35, x1 - 90)
                if not any(b[0] <= gx < b[2] and b[1] <= row < b[3] for b in above)]
        check(free, f"the title bar of window {wid} is covered")
        grab = (free[len(free) // 2], row)
        self._point(*grab)
        self.xdo("mousedown", 1)
        steps = 8
        for i in range(1, steps + 1):
            self.xdo("mousemove", int(grab[0] + (x - x0) * i / steps),
                     int(grab[1] + (y - y0) * i / steps))
            xdesk.time.sleep(0.03)
        self.xdo("mouseup", 1)
        poll(f"window {wid} to move to {x},{y}",
             lambda: self.view(wid).box[:2] == (int(x), int(y)), timeout=5)

    def type(self, text):
        check(text.isascii(), "weston takes the keymap of its X server: ASCII only")
        self.xdo("type", "--delay", 20, "--", text)


class Client(xdesk.Program):
    """One run of the program on the desk, in a folder of its own, with its stderr apart."""

    def __init__(self, desk, binary, workspace, cwd, env=None):
        self.display = desk
        self.cwd = cwd
        full_env = dict(desk.client_env, LC_ALL="C.UTF-8", LANG="C.UTF-8")
        full_env.update(env or {})
        self.log = workspace.log()
        self.stderr_path = os.path.join(workspace.root, f"stderr-{len(workspace.logs)}.txt")
        with open(self.stderr_path, "wb") as err:
            self.proc = spawn([binary], cwd=cwd, env=full_env, stdout=self.log, stderr=err)
        self.pid = self.proc.pid

    def stderr(self):
        with open(self.stderr_path, "rb") as f:
            return f.read().decode("utf-8", "replace")
