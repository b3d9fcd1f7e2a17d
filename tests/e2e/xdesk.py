"""Drives the real program in an X server of its own, through xdotool only.

Results are read from screenshots and from files; nothing here talks to the program
another way. Every wait is a bounded poll on something observable, and every process
started here is ended when the test ends, however it ends: first with SIGTERM, so that X
servers, compositors and buses remove their sockets and lock files, then with SIGKILL
after a grace period.
"""

import ctypes
import math
import os
import select
import shutil
import signal
import struct
import subprocess
import tempfile
import time
import traceback

TWIPS_PER_PIXEL = 15.0  # at the 96 DPI the X server is started with


class Failure(Exception):
    """A check that did not hold; the message says what was expected and seen."""


def check(condition, message):
    if not condition:
        raise Failure(message)


def poll(what, probe, timeout=10.0, interval=0.05):
    """Calls probe until it returns something truthy and returns that; fails after timeout."""
    deadline = time.monotonic() + timeout
    while True:
        value = probe()
        if value:
            return value
        if time.monotonic() >= deadline:
            raise Failure(f"timed out after {timeout:g} s waiting for {what}")
        time.sleep(interval)


def never(what, probe, period=0.5, interval=0.05):
    """Fails if probe turns truthy at any poll during `period` seconds."""
    deadline = time.monotonic() + period
    while time.monotonic() < deadline:
        check(not probe(), f"{what} happened")
        time.sleep(interval)


def px(twips):
    """Twips to logical pixels with the program's own rounding (nearest, half up)."""
    return math.floor(twips / TWIPS_PER_PIXEL + 0.5)


# ----------------------------------------------------------------------------- tools

TOOLS = {"Xvfb": "Xvfb", "xdotool": "xdotool", "import": "import", "convert": "convert"}


def use_tools(paths):
    """Takes the tool paths CMake found; fails clearly when one is missing."""
    for name, path in paths.items():
        if path:
            TOOLS[name] = path
    missing = [name for name, path in TOOLS.items()
               if not path or path.endswith("-NOTFOUND") or not shutil.which(path)]
    check(not missing, "missing tools: " + ", ".join(missing)
          + " (install them with scripts/install-deps)")


# ----------------------------------------------------------------------------- processes

_live = []  # Popen objects whose process groups must not outlive the test
_folders = []  # scratch folders to remove however the test ends
_unclean = []  # what did not end on SIGTERM, or left its files behind: reported as leaks
GRACE = 10.0  # seconds between SIGTERM and SIGKILL


def scratch_folder(prefix):
    """A private folder in /tmp itself, whatever TMPDIR says: socket paths are limited to
    108 bytes, so none may depend on where the tests run from."""
    return tempfile.mkdtemp(prefix=prefix, dir="/tmp")


# As a subreaper this process inherits whatever its children leave running when they exit
# (daemons that fork away, a session bus that a program autolaunched), so the whole of what
# a test started stays in its own process tree, where it can be checked and ended; processes
# of other tests on the machine are never looked at.
_PR_SET_CHILD_SUBREAPER = 36
try:
    ctypes.CDLL(None, use_errno=True).prctl(_PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0)
except (OSError, AttributeError):
    pass


def _process_table():
    """{pid: (parent pid, state letter, name)} of every process that can be read."""
    table = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat", "rb") as f:
                stat = f.read().decode("utf-8", "replace")
        except OSError:
            continue
        # The name may hold blanks and parentheses; the fields after the last ")" are fixed.
        fields = stat[stat.rindex(")") + 2:].split()
        table[int(entry)] = (int(fields[1]), fields[0], stat[stat.index("(") + 1:stat.rindex(")")])
    return table


def descendants():
    """(pid, state, name) of every process below this one."""
    table = _process_table()
    children = {}
    for pid, (ppid, _, _) in table.items():
        children.setdefault(ppid, []).append(pid)
    found, todo = [], [os.getpid()]
    while todo:
        for child in children.get(todo.pop(), []):
            found.append((child, table[child][1], table[child][2]))
            todo.append(child)
    return found


def started():
    """The processes started with spawn() that have not been stopped yet, oldest first."""
    return list(_live)


def tracked_pids():
    """Ids of the processes started with spawn() that have not been stopped yet."""
    return {proc.pid for proc in _live}


def _reap():
    """Waits for the orphans that ended here; the Popen objects wait for their own."""
    tracked = {proc.pid for proc in _live}
    for pid, state, _ in descendants():
        if state == "Z" and pid not in tracked:
            try:
                os.waitpid(pid, os.WNOHANG)
            except ChildProcessError:
                pass


def _running_below():
    _reap()
    return [(pid, name) for pid, state, name in descendants() if state != "Z"]


def _signal_below(sig):
    for pid, _ in _running_below():
        try:
            os.kill(pid, sig)
        except ProcessLookupError:
            pass


def _kill_below(grace=GRACE):
    """SIGTERM to everything below, then SIGKILL to what still runs after `grace` seconds."""
    _signal_below(signal.SIGTERM)
    deadline = time.monotonic() + grace
    while _running_below() and time.monotonic() < deadline:
        time.sleep(0.05)
    _signal_below(signal.SIGKILL)


def end_leftovers(timeout=5.0):
    """Ends whatever still runs below this test once it has stopped what it started.

    Returns "name (pid)" of each such process: anything here is a leak, such as a session
    bus that a program autolaunched, or a daemon that forked away from its starter."""
    left = _running_below()
    _kill_below()
    if left:
        poll("the left-over processes to end", lambda: not _running_below(), timeout=timeout)
    unclean = list(_unclean)
    _unclean.clear()
    return [f"{name} ({pid})" for pid, name in left] + unclean


def _signal_group(proc, sig):
    try:
        os.killpg(proc.pid, sig)
    except ProcessLookupError:
        pass


def _end(procs, grace=GRACE):
    """Ends the process groups of procs: SIGTERM to all, SIGKILL to those that still run
    after `grace` seconds. Returns the procs that needed SIGKILL."""
    running = [proc for proc in procs if proc.poll() is None]
    for proc in running:
        _signal_group(proc, signal.SIGTERM)
    deadline = time.monotonic() + grace
    killed = []
    for proc in running:
        try:
            proc.wait(timeout=max(0.0, deadline - time.monotonic()))
        except subprocess.TimeoutExpired:
            _signal_group(proc, signal.SIGKILL)
            killed.append(proc)
    for proc in killed:
        try:
            proc.wait(timeout=5)
        except subprocess.TimeoutExpired:
            pass
    return killed


def _kill_all(grace=GRACE):
    _end(list(reversed(_live)), grace)
    _live.clear()


def _remove_folders():
    for folder in list(_folders):
        folder.remove()


def _on_signal(signum, _frame):
    _kill_all(grace=2.0)
    _kill_below(grace=2.0)
    _remove_folders()
    os._exit(128 + signum)


for _sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
    signal.signal(_sig, _on_signal)


kill_all = _kill_all


def watchdog(seconds):
    """Ends the whole test, and everything it started, if it runs longer than this."""
    def expire(_signum, _frame):
        print(f"FAIL watchdog: the test ran longer than {seconds} s", flush=True)
        _kill_all(grace=2.0)
        _kill_below(grace=2.0)
        _remove_folders()
        os._exit(1)
    signal.signal(signal.SIGALRM, expire)
    signal.alarm(seconds)


def spawn(argv, **kwargs):
    """Starts a process in its own group so that it and its children can be killed together."""
    proc = subprocess.Popen(argv, start_new_session=True, **kwargs)
    _live.append(proc)
    return proc


def stop(proc, grace=GRACE):
    """Ends a process that spawn() started, and its group: SIGTERM, then SIGKILL after
    `grace` seconds. Returns whether it needed SIGKILL."""
    if proc in _live:
        _live.remove(proc)
    return bool(_end([proc], grace))


class Files:
    """Files that a server made (its socket and lock), told from files of the same names that
    another server makes later: once a server has ended, another may take its display
    number or its socket name. A file is known by its inode and its change time."""

    def __init__(self, paths):
        self.marks = {}
        self.add(paths)

    def add(self, paths):
        for path in paths:
            try:
                st = os.lstat(path)
            except OSError:
                continue
            self.marks[path] = (st.st_dev, st.st_ino, st.st_ctime_ns)

    def still_there(self):
        """Those of the files that are still there, the same files."""
        found = []
        for path, mark in self.marks.items():
            try:
                st = os.lstat(path)
            except OSError:
                continue
            if (st.st_dev, st.st_ino, st.st_ctime_ns) == mark:
                found.append(path)
        return found


def stop_server(proc, name, files=None, grace=GRACE):
    """Ends a server that spawn() started (an X server, a compositor, a bus) as stop() does,
    then checks that it removed its socket and lock files (a Files). A server that needed
    SIGKILL, or left a file, is reported by end_leftovers() as a leak. The files of a server
    that needed SIGKILL are removed here, so that no stale socket stays behind."""
    killed = stop(proc, grace)
    if killed:
        _unclean.append(f"{name} ({proc.pid}) did not end on SIGTERM within {grace:g} s")
    left = files.still_there() if files else []
    if left:
        _unclean.append(f"{name} left {', '.join(left)}")
    for path in left if killed else []:
        try:
            os.unlink(path)
        except OSError:
            pass


def report(name, outcome, detail=""):
    print(f"{outcome} {name}" + (f": {detail}" if detail else ""), flush=True)


def run_cases(cases, on_failure=None):
    """Runs (name, function) pairs in order, one line each; returns the exit status.

    Each case cleans up after itself; whatever it left running is killed here.
    """
    failed = 0
    for name, case in cases:
        error_text = None
        try:
            case()
        except Failure as error:
            error_text = str(error)
        except Exception as error:  # a broken harness step is a failure too, not a crash
            error_text = f"{type(error).__name__}: {error}"
            traceback.print_exc()
        finally:
            if error_text and on_failure:
                on_failure()
            _kill_all()
        left = end_leftovers()
        if left and not error_text:
            error_text = "left running after the case: " + ", ".join(left)
        if error_text:
            failed += 1
            report(name, "FAIL", error_text)
        else:
            report(name, "PASS")
    print(f"{len(cases) - failed} passed, {failed} failed", flush=True)
    return 1 if failed else 0


def run_steps(session, steps, on_failure=None):
    """Runs (name, step) pairs on one session in order, one line each, and skips the rest
    after the first failure; then ends the session and every process. Returns the exit status.
    """
    failed = None
    try:
        for name, step in steps:
            if failed:
                report(name, "SKIP", f"after {failed} failed")
                continue
            started = time.monotonic()
            try:
                step(session)
                report(name, "PASS", f"{time.monotonic() - started:.1f} s")
            except Exception as error:  # a broken harness step fails the test, not crashes it
                failed = name
                text = str(error) if isinstance(error, Failure) else f"{type(error).__name__}: {error}"
                report(name, "FAIL", text)
                if on_failure:
                    on_failure()
        if failed:
            session.workspace.print_logs()
    finally:
        session.close()
        _kill_all()
    left = end_leftovers()
    if left:
        report("no processes left behind", "FAIL", ", ".join(left))
        return 1
    return 1 if failed else 0


class Workspace:
    """A scratch folder for one test: program folders and logs, removed at the end."""

    def __init__(self):
        self.root = scratch_folder("vantile-e2e-")
        os.chmod(self.root, 0o755)  # a program run as another user must reach its folder
        self.logs = []
        self._count = 0
        _folders.append(self)

    def folder(self, name="cwd", mode=0o755):
        self._count += 1
        path = os.path.join(self.root, f"{self._count:02d}-{name}")
        os.mkdir(path)
        os.chmod(path, mode)
        return path

    def reachable(self, path):
        """A program or library that another user is to run, copied where that user can
        read it: the build tree may lie in a folder that only its owner may enter, such as a
        clone in /root. Kept where it is when the test runs as that user anyway."""
        if os.geteuid() != 0:
            return path
        folder = os.path.join(self.root, "bin")
        os.makedirs(folder, mode=0o755, exist_ok=True)
        copy = os.path.join(folder, os.path.basename(path))
        if not os.path.exists(copy):
            shutil.copy2(path, copy)
            os.chmod(copy, 0o755)
        return copy

    def runtime_dir(self):
        path = os.path.join(self.root, "runtime")
        if not os.path.isdir(path):
            os.mkdir(path, 0o700)
        return path

    def log(self):
        path = os.path.join(self.root, f"program-{len(self.logs) + 1}.log")
        self.logs.append(path)
        return open(path, "ab")

    def print_logs(self, lines=40, last=3):
        for path in self.logs[-last:]:
            try:
                with open(path, "rb") as f:
                    tail = f.read().decode("utf-8", "replace").splitlines()[-lines:]
            except OSError:
                continue
            if tail:
                print(f"--- {os.path.basename(path)}", flush=True)
                print("\n".join(tail), flush=True)

    def remove(self):
        if self in _folders:
            _folders.remove(self)
        for dirpath, dirnames, _ in os.walk(self.root):
            for d in dirnames:  # read-only folders must become writable to be removed
                os.chmod(os.path.join(dirpath, d), 0o755)
        shutil.rmtree(self.root, ignore_errors=True)


# ----------------------------------------------------------------------------- folder events

class FolderWatch:
    """The changes of one folder as the kernel reports them (inotify), for waits that block
    until something happens there instead of polling for it.

    Each event is (seconds since the watch began, mask, name); a file without a name yet
    (O_TMPFILE) is reported under a name of the form "#inode"."""

    OPEN, MODIFY, CLOSE_WRITE, CREATE, MOVED_TO, ISDIR = 0x20, 0x02, 0x08, 0x100, 0x80, 0x40000000
    _MASK = OPEN | MODIFY | CLOSE_WRITE | CREATE | MOVED_TO

    def __init__(self, folder):
        self._libc = ctypes.CDLL(None, use_errno=True)
        self.fd = self._libc.inotify_init1(os.O_NONBLOCK | os.O_CLOEXEC)
        check(self.fd >= 0, f"inotify_init1 failed: {os.strerror(ctypes.get_errno())}")
        if self._libc.inotify_add_watch(self.fd, os.fsencode(folder), self._MASK) < 0:
            error = ctypes.get_errno()
            os.close(self.fd)
            raise Failure(f"cannot watch {folder}: {os.strerror(error)}")
        self.start = time.monotonic()
        self.events = []

    def close(self):
        if self.fd >= 0:
            os.close(self.fd)
            self.fd = -1

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.close()

    def _read(self):
        now = time.monotonic() - self.start
        try:
            data = os.read(self.fd, 65536)
        except BlockingIOError:
            return
        pos = 0
        while pos + 16 <= len(data):
            _, mask, _, length = struct.unpack_from("iIII", data, pos)
            name = data[pos + 16:pos + 16 + length].rstrip(b"\0").decode("utf-8", "surrogateescape")
            self.events.append((now, mask, name))
            pos += 16 + length

    def drain(self):
        """Takes in what has happened so far, without waiting."""
        self._read()
        return self.events

    def wait(self, what, probe, timeout=30.0):
        """Blocks until probe(events so far) is truthy and returns it; fails after timeout."""
        deadline = time.monotonic() + timeout
        while True:
            self._read()
            found = probe(self.events)
            if found:
                return found
            left = deadline - time.monotonic()
            if left <= 0:
                raise Failure(f"timed out after {timeout:g} s waiting for {what}")
            select.select([self.fd], [], [], left)

    @classmethod
    def first(cls, events, mask, keep=lambda name: True):
        """The time of the first event with a bit of mask on an entry (not the folder
        itself) whose name passes keep; None when there is none yet."""
        for at, bits, name in events:
            if bits & mask and not bits & cls.ISDIR and name and keep(name):
                return at
        return None


# ----------------------------------------------------------------------------- X server

class Display:
    """An Xvfb of its own, on a free display number chosen by the server itself."""

    def __init__(self, width=1280, height=1024, terminate=False):
        read_end, write_end = os.pipe()
        # -ac: a program run under another user id may connect without our cookie. With
        # `terminate` the server ends when its last client leaves, as a kiosk's or a lone
        # xinit's does; otherwise it keeps running and keeps its state.
        self.proc = spawn(
            [TOOLS["Xvfb"], "-displayfd", str(write_end), "-screen", "0",
             f"{width}x{height}x24", "-dpi", "96", "-nolisten", "tcp", "-ac",
             "-terminate" if terminate else "-noreset"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        with os.fdopen(read_end, "rb") as pipe:
            # Xvfb writes the number once it accepts connections; EOF means it died.
            while not number.endswith(b"\n"):
                chunk = pipe.read(1)
                if not chunk:
                    break
                number += chunk
        check(number.strip().isdigit(), "Xvfb did not start")
        self.number = int(number)
        self.name = f":{self.number}"
        # The server has made its socket before it writes its number. With -displayfd it
        # takes no lock file; a lock of that number that is there is another's, and stale.
        socket, lock = self.files()
        self.server_files = Files([socket] + ([lock] if self._holds(lock) else []))
        self.env = dict(os.environ, DISPLAY=self.name)
        for variable in ("WAYLAND_DISPLAY", "XAUTHORITY", "QT_SCALE_FACTOR"):
            self.env.pop(variable, None)
        # No session bus: without an address a program under X autolaunches a bus daemon
        # that outlives the test. A path that cannot exist (below a file) makes it do
        # without one; a test that needs a bus starts its own and passes its address.
        self.env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=/dev/null/no-session-bus"
        self.width, self.height = width, height

    def files(self):
        """The socket and the lock file that the server made for its display."""
        return [f"/tmp/.X11-unix/X{self.number}", f"/tmp/.X{self.number}-lock"]

    def _holds(self, lock):
        try:
            with open(lock, "rb") as f:
                return int(f.read().strip() or b"0") == self.proc.pid
        except (OSError, ValueError):
            return False

    def left_files(self):
        """Those of its files that this server left behind."""
        return self.server_files.still_there()

    def close(self):
        stop_server(self.proc, f"Xvfb {self.name}", self.server_files)

    # -- xdotool

    def xdo(self, *args, timeout=15):
        return subprocess.run([TOOLS["xdotool"], *map(str, args)], env=self.env,
                              capture_output=True, text=True, timeout=timeout)

    def find_window(self, title, timeout=10.0, pid=None):
        """Waits for a visible window whose whole title is `title` and returns its id."""
        # --all: by default xdotool joins the conditions with "or".
        args = ["search", "--all", "--sync", "--onlyvisible", "--name", f"^{title}$"]
        if pid is not None:
            args[2:2] = ["--pid", pid]
        try:
            result = self.xdo(*args, timeout=timeout)
        except subprocess.TimeoutExpired:
            raise Failure(f"no window titled '{title}' appeared within {timeout:g} s") from None
        ids = result.stdout.split()
        check(ids, f"no window titled '{title}'")
        return int(ids[0])

    def visible_windows(self, title=None, pid=None):
        args = ["search", "--all", "--onlyvisible"]
        if pid is not None:
            args += ["--pid", pid]
        args += ["--name", f"^{title}$" if title is not None else ""]
        return [int(w) for w in self.xdo(*args).stdout.split()]

    def geometry(self, wid):
        """(x, y, width, height) of a window on the screen, from the X server."""
        out = self.xdo("getwindowgeometry", "--shell", wid).stdout
        values = dict(line.split("=", 1) for line in out.split() if "=" in line)
        check(all(k in values for k in ("X", "Y", "WIDTH", "HEIGHT")),
              f"window {wid} has no geometry (gone?)")
        return tuple(int(values[k]) for k in ("X", "Y", "WIDTH", "HEIGHT"))

    def focused(self):
        out = self.xdo("getwindowfocus", "-f").stdout.strip()
        return int(out) if out.isdigit() else None

    def click(self, wid, x, y, repeat=1):
        args = ["mousemove", "--window", wid, int(x), int(y), "click"]
        if repeat > 1:
            args += ["--repeat", repeat, "--delay", 80]
        args.append(1)
        self.xdo(*args)

    def move(self, x, y):
        self.xdo("mousemove", int(x), int(y))

    def activate(self, wid, title, click_bare):
        """Without a window manager the first click on an inactive window only activates it.
        click_bare() spends that click on bare client area; then wait for the keyboard."""
        if self.focused() == wid:
            return
        for _ in range(3):
            click_bare()
            try:
                poll(f"{title} to become active", lambda: self.focused() == wid, timeout=2)
                return
            except Failure:
                continue
        raise Failure(f"{title} does not become active")

    def choose_menu(self, wid, title, menu_bar, item, pid, min_band=5, wait_closed=True):
        """Opens the only menu of window wid, whose menu bar is menu_bar pixels high, and
        clicks its item number `item` (separators skipped), reading the places from the
        screen. Returns the moment of the click on the item."""
        before = set(self.visible_windows(pid=pid))
        shot = self.screenshot()
        x0, y0, w, _ = self.geometry(wid)
        # The menu title is the first run of dark text in the menu bar.
        columns = [x for x in range(x0, x0 + w)
                   if any(shot.is_dark(x, y) for y in range(y0, y0 + menu_bar))]
        check(columns, f"{title}: no menu title in the menu bar")
        end = columns[0]
        while end + 1 in columns or end + 2 in columns or end + 3 in columns:
            end += 1
        self.click(wid, (columns[0] + end) // 2 - x0, menu_bar // 2)

        def popup():
            fresh = set(self.visible_windows(pid=pid)) - before
            return sorted(fresh)[0] if fresh else None

        menu = poll(f"the menu of {title} to open", popup, timeout=5)
        mx, my, mw, mh = self.geometry(menu)

        def item_rows():
            # Each item is a band of rows holding dark text; a separator is a light line.
            s = self.screenshot()
            rows = {y for y in range(my, my + mh)
                    if any(s.is_dark(x, y) for x in range(mx, mx + mw))}
            bands, start = [], None
            for y in range(my, my + mh + 1):
                inside = y in rows
                if inside and start is None:
                    start = y
                if not inside and start is not None:
                    if y - start >= min_band:
                        bands.append((start + y) // 2)
                    start = None
            return bands if len(bands) > item else None

        bands = poll(f"the items of the menu of {title}", item_rows, timeout=5)
        clicked = time.monotonic()
        self.click(menu, mw // 2, bands[item] - my)
        if wait_closed:
            poll("the menu to close", lambda: menu not in self.visible_windows(pid=pid),
                 timeout=5)
        return clicked

    def move_window(self, wid, x, y):
        """Moves a top-level window, as a user would drag it; waits until it is there."""
        self.xdo("windowmove", wid, int(x), int(y))
        poll(f"window {wid} to move to {x},{y}",
             lambda: self.geometry(wid)[:2] == (int(x), int(y)), timeout=5)

    def type(self, text):
        self.bind_keysyms(text)
        self.xdo("type", "--delay", 20, "--", text)

    def key(self, *keys):
        self.xdo("key", *keys)

    def screenshot(self):
        data = subprocess.run([TOOLS["import"], "-window", "root", "-depth", "8", "ppm:-"],
                              env=self.env, capture_output=True, timeout=30, check=True).stdout
        return Shot.from_ppm(data)

    def bind_keysyms(self, text):
        """Gives each non-ASCII character of `text` a keycode of its own before typing it.

        xdotool otherwise rebinds one spare keycode per character and unbinds it right
        after the key; a client that reads the keymap late sees the wrong symbol. With the
        symbols bound for good, xdotool finds them in the map and only presses keys.
        """
        chars = sorted({c for c in text if ord(c) > 0x7F} - getattr(self, "_bound", set()))
        if not chars:
            return
        x11 = ctypes.CDLL("libX11.so.6")
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XGetKeyboardMapping.restype = ctypes.POINTER(ctypes.c_ulong)
        x11.XGetKeyboardMapping.argtypes = [ctypes.c_void_p, ctypes.c_ubyte, ctypes.c_int,
                                            ctypes.POINTER(ctypes.c_int)]
        x11.XChangeKeyboardMapping.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int,
                                               ctypes.POINTER(ctypes.c_ulong), ctypes.c_int]
        x11.XDisplayKeycodes.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int),
                                         ctypes.POINTER(ctypes.c_int)]
        x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        x11.XFree.argtypes = [ctypes.c_void_p]
        x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        dpy = x11.XOpenDisplay(self.name.encode())
        check(dpy, f"cannot open {self.name} to bind keys")
        try:
            lo, hi = ctypes.c_int(), ctypes.c_int()
            x11.XDisplayKeycodes(dpy, ctypes.byref(lo), ctypes.byref(hi))
            count = hi.value - lo.value + 1
            per = ctypes.c_int()
            table = x11.XGetKeyboardMapping(dpy, lo.value, count, ctypes.byref(per))
            free = [lo.value + i for i in range(count)
                    if all(table[i * per.value + j] == 0 for j in range(per.value))]
            x11.XFree(table)
            check(len(free) >= len(chars), "not enough spare keycodes for the text")
            for keycode, char in zip(free, chars):
                keysym = 0x01000000 | ord(char)
                syms = (ctypes.c_ulong * 2)(keysym, keysym)
                x11.XChangeKeyboardMapping(dpy, keycode, 2, syms, 1)
            x11.XSync(dpy, 0)
        finally:
            x11.XCloseDisplay(dpy)
        self._bound = getattr(self, "_bound", set()) | set(chars)


class Shot:
    """A screenshot in memory, RGB, read from a binary PPM."""

    def __init__(self, width, height, data):
        self.width, self.height, self.data = width, height, data

    @classmethod
    def from_ppm(cls, blob):
        fields, pos = [], 0
        while len(fields) < 4:
            while blob[pos:pos + 1].isspace():
                pos += 1
            if blob[pos:pos + 1] == b"#":
                pos = blob.index(b"\n", pos) + 1
                continue
            end = pos
            while not blob[end:end + 1].isspace():
                end += 1
            fields.append(blob[pos:end])
            pos = end
        check(fields[0] == b"P6" and fields[3] == b"255", "screenshot is not an 8-bit PPM")
        width, height = int(fields[1]), int(fields[2])
        return cls(width, height, blob[pos + 1:pos + 1 + width * height * 3])

    def pixel(self, x, y):
        if not (0 <= x < self.width and 0 <= y < self.height):
            return None
        i = (y * self.width + x) * 3
        return tuple(self.data[i:i + 3])

    def is_black(self, x, y):
        return self.pixel(x, y) == (0, 0, 0)

    def is_dark(self, x, y):
        p = self.pixel(x, y)
        return p is not None and sum(p) < 3 * 110

    def region(self, x0, y0, x1, y1):
        """Pixels of the half-open box, as a tuple of rows (for equality checks)."""
        return tuple(self.data[(y * self.width + x0) * 3:(y * self.width + x1) * 3]
                     for y in range(y0, y1))

    def find(self, colour, x0, y0, x1, y1):
        """Pixels of the half-open box that have exactly `colour`."""
        return [(x, y) for y in range(y0, y1) for x in range(x0, x1)
                if self.pixel(x, y) == colour]

    def save(self, path, crop=None):
        """Writes a PNG, optionally cropped to (x, y, width, height)."""
        header = f"P6 {self.width} {self.height} 255\n".encode()
        args = [TOOLS["convert"], "ppm:-"]
        if crop:
            x, y, w, h = crop
            args += ["-crop", f"{w}x{h}+{x}+{y}", "+repage"]
        os.makedirs(os.path.dirname(path) or ".", exist_ok=True)
        subprocess.run(args + [path], input=header + self.data, check=True, timeout=30)


# ----------------------------------------------------------------------------- the program

class Spawned:
    """A process this harness started, as self.proc: its exit, waited for a while."""

    def wait_exit(self, timeout):
        try:
            return self.proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            return None

    def alive(self):
        return self.proc.poll() is None


class Program(Spawned):
    """One run of the program in a folder of its own, under a Display."""

    def __init__(self, display, binary, workspace, cwd, env=None, argv_prefix=(),
                 preexec_fn=None):
        self.display = display
        self.cwd = cwd
        full_env = dict(display.env, QT_QPA_PLATFORM="xcb", LC_ALL="C.UTF-8", LANG="C.UTF-8",
                        XDG_RUNTIME_DIR=workspace.runtime_dir())
        full_env.update(env or {})
        self.log = workspace.log()
        self.proc = spawn([*argv_prefix, binary], cwd=self.cwd, env=full_env,
                          stdout=self.log, stderr=self.log, preexec_fn=preexec_fn)
        self.pid = self.proc.pid

    def kill(self, sig=signal.SIGKILL):
        if self.alive():
            try:
                os.killpg(self.proc.pid, sig)
            except ProcessLookupError:
                pass
        self.proc.wait(timeout=10)
        stop(self.proc)

    def files(self):
        return sorted(os.listdir(self.cwd))

    def read(self, name):
        with open(os.path.join(self.cwd, name), "rb") as f:
            return f.read()
