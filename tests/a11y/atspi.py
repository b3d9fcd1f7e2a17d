#!/usr/bin/env python3
"""The program as a screen reader's tools meet it: a real AT-SPI client (pyatspi) talks to
the real binary under an X server, a private session bus and an accessibility bus of their
own. The client walks the three windows, then works the program through the action and
text interfaces only: it types a point, saves it, loads the file with Enter, and shows and
hides the point names.

The runner (this file without --client) starts and ends every process; the client runs in
a process of its own, so that a call stuck inside the accessibility library cannot keep
the runner from cleaning up. Every process started here carries a marker in its
environment; at the end each one is ended by its id, and the test fails if any is left.
"""

import argparse
import os
import signal
import subprocess
import sys
import time
import uuid

sys.dont_write_bytecode = True  # keep the source tree clean
HERE = os.path.dirname(os.path.abspath(__file__))

MAIN_TITLE = "Vantile -グラフ用紙"
TABLE_TITLE = "点の座標データ"
UNITS_TITLE = "各種設定"
MARKER = "VANTILE_ATSPI_RUN"

# What a user meets as a control, by AT-SPI role name. Containers need no name, and a
# label's name is its caption: one without a caption (the origin label before the axes are
# drawn) shows nothing to name.
CONTROL_ROLES = {"push button", "radio button", "check box", "toggle button", "text",
                 "entry", "password text", "list", "list item", "scroll bar", "slider",
                 "spin button", "combo box", "menu item", "check menu item",
                 "radio menu item", "page tab", "table cell", "link", "icon"}


# ============================================================================ the runner

def marked_processes(token, own):
    """Ids of the live processes whose environment carries this run's marker."""
    needle = f"{MARKER}={token}".encode()
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit() or int(entry) in own:
            continue
        try:
            with open(f"/proc/{entry}/environ", "rb") as f:
                if needle in f.read().split(b"\0"):
                    found.append(int(entry))
        except OSError:  # gone meanwhile, or a zombie
            continue
    return found


def describe(pid):
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as f:
            return f"{pid} " + f.read().replace(b"\0", b" ").decode(errors="replace").strip()
    except OSError:
        return str(pid)


def end_marked(token, own):
    """Ends every process of this run by its id: TERM, then KILL what is still there.
    Returns the ones that are still alive afterwards."""
    for sig, grace in ((signal.SIGTERM, 3.0), (signal.SIGKILL, 5.0)):
        pids = marked_processes(token, own)
        for pid in pids:
            try:
                os.kill(pid, sig)
            except ProcessLookupError:
                pass
        deadline = time.monotonic() + grace
        while marked_processes(token, own) and time.monotonic() < deadline:
            time.sleep(0.05)
    return marked_processes(token, own)


def run(args):
    import xdesk
    from xdesk import Display, Failure, Program, Workspace, check, poll, spawn

    token = uuid.uuid4().hex
    # Set before anything starts, so that every process below inherits it, also those
    # the buses start on their own.
    os.environ[MARKER] = token
    own = {os.getpid()}
    xdesk.use_tools({"Xvfb": args.xvfb})
    for name, path in (("dbus-daemon", args.dbus_daemon),
                       ("at-spi-bus-launcher", args.bus_launcher),
                       ("python3 with pyatspi", args.client_python)):
        check(path and not path.endswith("-NOTFOUND") and os.access(path, os.X_OK),
              f"missing {name} (install the packages with scripts/install-deps)")

    workspace = Workspace()
    status = 1
    leaked = []
    # The servers, last started first ended: each with SIGTERM, then its files are checked.
    servers = []

    def cleanup():
        # The program and the client first, while their servers still run.
        for proc in [p for p in xdesk.started() if p not in [srv for _, srv, _ in servers]]:
            xdesk.stop(proc)
        for name, proc, files in reversed(servers):
            xdesk.stop_server(proc, name, files)
        xdesk.kill_all()
        leaked.extend(end_marked(token, own))
        leaked.extend(xdesk.end_leftovers())
        workspace.remove()

    def expire(_signum, _frame):
        print("FAIL watchdog: the test ran too long", flush=True)
        cleanup()
        os._exit(1)

    signal.signal(signal.SIGALRM, expire)
    signal.alarm(args.timeout)
    try:
        display = Display()
        servers.append(("Xvfb " + display.name, display.proc, display.server_files))
        runtime = workspace.runtime_dir()
        socket = os.path.join(workspace.root, "session-bus")
        env = dict(display.env, DBUS_SESSION_BUS_ADDRESS=f"unix:path={socket}",
                   XDG_RUNTIME_DIR=runtime)
        env.pop("AT_SPI_BUS_ADDRESS", None)
        bus_log = workspace.log()
        bus = spawn([args.dbus_daemon, "--session", "--nofork", f"--address=unix:path={socket}"],
                    env=env, stdout=bus_log, stderr=bus_log)
        poll("the session bus", lambda: os.path.exists(socket), timeout=10)
        servers.append(("the session bus", bus, xdesk.Files([socket])))
        launcher = spawn([args.bus_launcher, "--launch-immediately", "--a11y=1"], env=env,
                         stdout=bus_log, stderr=bus_log)
        # The launcher puts the accessibility bus's socket there once the bus runs.
        sockets = os.path.join(runtime, "at-spi")
        bus_files = xdesk.Files([])
        servers.append(("the accessibility bus", launcher, bus_files))
        poll("the accessibility bus",
             lambda: os.path.isdir(sockets) and os.listdir(sockets), timeout=10)
        bus_files.add(os.path.join(sockets, n) for n in os.listdir(sockets))

        folder = workspace.folder("program")
        program = Program(display, args.binary, workspace, folder,
                          env={"DBUS_SESSION_BUS_ADDRESS": env["DBUS_SESSION_BUS_ADDRESS"],
                               "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
                               "QT_ACCESSIBILITY": "1"})
        display.find_window(MAIN_TITLE, timeout=20, pid=program.pid)

        client_log = os.path.join(workspace.root, "client.log")
        with open(client_log, "wb") as out:
            client = spawn([args.client_python, os.path.abspath(__file__), "--client",
                            "--pid", str(program.pid), "--folder", folder],
                           env=env, stdout=out, stderr=subprocess.STDOUT)
            try:
                code = client.wait(timeout=args.timeout - 30)
            except subprocess.TimeoutExpired:
                code = None
        with open(client_log, "rb") as f:
            sys.stdout.write(f.read().decode("utf-8", "replace"))
        check(code is not None, "the AT-SPI client did not finish in time")
        check(program.alive(), "the program ended during the test")
        status = 0 if code == 0 else 1
        if status:
            workspace.print_logs()
    except Failure as error:
        print(f"FAIL {error}", flush=True)
        workspace.print_logs()
    except Exception as error:  # a broken harness step fails the test; cleanup still runs
        print(f"FAIL {type(error).__name__}: {error}", flush=True)
        workspace.print_logs()
    finally:
        signal.alarm(0)
        cleanup()
    if leaked:
        print("FAIL left behind: " + "; ".join(describe(p) if isinstance(p, int) else p
                                               for p in leaked), flush=True)
        status = 1
    else:
        print("PASS no process, socket or lock file of this run is left", flush=True)
    return status


# ============================================================================ the client

class Client:
    """The AT-SPI side: finds the program's objects and works them through the action and
    text interfaces, as assistive technology would."""

    def __init__(self, pid, folder):
        import pyatspi
        self.at = pyatspi
        self.pid = pid
        self.folder = folder
        self.failures = 0

    # -- reporting

    def check(self, condition, message):
        if not condition:
            raise AssertionError(message)

    def case(self, name, function):
        try:
            function()
            print(f"PASS {name}", flush=True)
        except Exception as error:  # one failed step is reported, the rest still run
            self.failures += 1
            print(f"FAIL {name}: {type(error).__name__}: {error}", flush=True)
            raise

    def poll(self, what, probe, timeout=10.0):
        deadline = time.monotonic() + timeout
        while True:
            try:
                value = probe()
            except Exception:  # objects come and go while the program works
                value = None
            if value:
                return value
            if time.monotonic() >= deadline:
                raise AssertionError(f"timed out after {timeout:g} s waiting for {what}")
            time.sleep(0.1)

    # -- the tree

    def app(self):
        desktop = self.at.Registry.getDesktop(0)
        for app in desktop:
            if app is not None and app.get_process_id() == self.pid:
                return app
        return None

    def window(self, title, role=None):
        app = self.app()
        if app is None:
            return None
        for window in app:
            if window is not None and window.name == title and (
                    role is None or window.getRoleName() == role):
                return window
        return None

    def walk(self, node, inside_menu=False):
        """(object, inside a menu) pairs of a subtree, depth first."""
        yield node, inside_menu
        menu = inside_menu or node.getRoleName() in ("menu bar", "popup menu", "menu")
        for child in node:
            if child is not None:
                yield from self.walk(child, menu)

    def find(self, root, role, name=None, showing=True):
        for node, _ in self.walk(root):
            if node.getRoleName() != role or (name is not None and node.name != name):
                continue
            if showing and not self.showing(node):
                continue
            return node
        return None

    def need(self, root, role, name=None, showing=True):
        return self.poll(f"a {role} named {name!r}",
                         lambda: self.find(root, role, name, showing))

    def menu_item(self, window, name):
        # The items of a closed menu are not showing, yet their actions work.
        return self.need(window, "menu item", name, showing=False)

    def showing(self, node):
        return node.getState().contains(self.at.STATE_SHOWING)

    def nameless(self, window):
        """Controls that a user meets without a name: shown ones, and every menu item."""
        missing = []
        for node, inside_menu in self.walk(window):
            role = node.getRoleName()
            if role not in CONTROL_ROLES:
                continue
            if not (self.showing(node) or (inside_menu and role.endswith("menu item"))):
                continue
            if not (node.name or "").strip():
                parent = node.parent
                missing.append(f"{role} in {parent.getRoleName() if parent else '?'} "
                               f"{(parent.name if parent else '')!r}")
        return missing

    # -- the interfaces

    def act(self, node, action):
        actions = node.queryAction()
        names = [actions.getName(i) for i in range(actions.nActions)]
        self.check(action in names, f"{node.getRoleName()} {node.name!r} has no action "
                                    f"{action!r}, only {names}")
        self.check(actions.doAction(names.index(action)),
                   f"{action} on {node.getRoleName()} {node.name!r} was refused")

    def press(self, root, role, name):
        self.act(self.need(root, role, name), "Press")

    def text(self, node):
        return node.queryText().getText(0, -1)

    def set_text(self, node, value):
        self.check(node.queryEditableText().setTextContents(value),
                   f"setting the text of {node.name!r} was refused")
        self.poll(f"{node.name!r} to read {value!r}", lambda: self.text(node) == value,
                  timeout=5)

    def focus(self, node):
        self.act(node, "SetFocus")
        self.poll(f"{node.getRoleName()} {node.name!r} to have the focus",
                  lambda: node.getState().contains(self.at.STATE_FOCUSED), timeout=5)

    def answer_box(self, title, button="OK"):
        box = self.poll(f"the box {title!r}",
                        lambda: self.window(title) if self.window(title)
                        and self.showing(self.window(title)) else None)
        texts = [node.name for node, _ in self.walk(box) if node.getRoleName() == "label"]
        self.press(box, "push button", button)
        self.poll(f"the box {title!r} to close",
                  lambda: not (self.window(title) and self.showing(self.window(title))),
                  timeout=5)
        return texts

    # -- the steps

    def run(self):
        steps = [("the program on the accessibility bus", self.connect),
                 ("the main window: every control named", self.main_window),
                 ("the unit names dialog: a dialog, every control named", self.units_dialog),
                 # Opening the table window last makes it the active one, where the
                 # focus actions below take effect.
                 ("the table window: every control named, the line a separator",
                  self.table_window),
                 ("typing a point and saving it", self.type_and_save),
                 ("selecting the file and loading it with Enter", self.load_with_enter),
                 ("showing and hiding the point names", self.options)]
        passed = 0
        for name, step in steps:
            try:
                self.case(name, step)
                passed += 1
            except Exception:
                break  # later steps build on this one
        print(f"{passed} of {len(steps)} steps passed", flush=True)
        return 1 if self.failures else 0

    def connect(self):
        self.main = self.poll("the main window on the accessibility bus",
                              lambda: self.window(MAIN_TITLE, "frame"), timeout=20)

    def main_window(self):
        missing = self.nameless(self.main)
        self.check(not missing, "nameless controls: " + ", ".join(missing))
        paper = self.need(self.main, "filler", "グラフ用紙")
        self.check("軸：なし" in (paper.description or "") and "打った点：0 個"
                   in paper.description and "Ctrl+C" in paper.description,
                   f"the paper's description is {paper.description!r}")

    def table_window(self):
        self.press(self.main, "push button", "点の設定")
        self.table = self.poll("the table window", lambda: self.window(TABLE_TITLE, "frame"))
        self.act(self.menu_item(self.table, "データのセーブ・ロード"), "Press")
        self.press(self.table, "push button", "データを読み出す")
        self.need(self.table, "list", "読み出すファイルの一覧")
        missing = self.nameless(self.table)
        self.check(not missing, "nameless controls: " + ", ".join(missing))
        lines = [node for node, inside_menu in self.walk(self.table)
                 if not inside_menu and node.getRoleName() == "separator"]
        self.check(len(lines) == 1, f"{len(lines)} separators outside the menus, expected "
                                    "the dividing line alone")
        box = lines[0].queryComponent().getExtents(self.at.DESKTOP_COORDS)
        self.check(box.width > 100 and box.height <= 4,
                   f"the separator is {box.width} × {box.height}, not the dividing line")
        fillers = [node for node, _ in self.walk(self.table)
                   if node.getRoleName() == "filler" and node.childCount == 0]
        self.check(not fillers, f"{len(fillers)} empty fillers in the table window")

    def units_dialog(self):
        self.act(self.menu_item(self.main, UNITS_TITLE), "Press")
        dialog = self.poll("the unit names dialog", lambda: self.window(UNITS_TITLE))
        self.check(dialog.getRoleName() == "dialog",
                   f"the unit names dialog has the role {dialog.getRoleName()!r}")
        missing = self.nameless(dialog)
        self.check(not missing, "nameless controls: " + ", ".join(missing))
        self.press(dialog, "push button", "Cancel")
        self.poll("the dialog to hide", lambda: not self.showing(dialog), timeout=5)

    def type_and_save(self):
        name = self.need(self.table, "text", "点の名前 1")
        x = self.need(self.table, "text", "横軸の座標 1")
        y = self.need(self.table, "text", "縦軸の座標 1")
        # A cell is stored when it loses the focus, as it is for a user.
        for cell, value, following in ((name, "点A", x), (x, "2.5", y),
                                       (y, "3", self.need(self.table, "text", "点の名前 2"))):
            self.focus(cell)
            self.set_text(cell, value)
            self.focus(following)
        data_name = self.need(self.table, "text", "保存するデータの名前")
        self.set_text(data_name, "a11y")
        self.press(self.table, "push button", "データを保存する")
        texts = self.answer_box("保存完了！")
        self.check("ファイル名「a11y」で、保存しました" in texts, f"the box said {texts}")
        with open(os.path.join(self.folder, "a11y.kq"), "rb") as f:
            saved = f.read()
        expected = b'"' + "点A".encode("cp932") + b'",2.5,3\r\n'
        self.check(saved == expected, f"saved {saved!r}, expected {expected!r}")

    def load_with_enter(self):
        # Something else in the table and the data name, for the load to replace.
        name = self.need(self.table, "text", "点の名前 1")
        self.focus(name)
        self.set_text(name, "消える")
        self.focus(self.need(self.table, "text", "横軸の座標 1"))
        self.set_text(self.need(self.table, "text", "保存するデータの名前"), "other")

        files = self.need(self.table, "list", "読み出すファイルの一覧")
        entry = self.poll("the entry a11y.kq", lambda: self.find(files, "list item", "a11y.kq")
                          or self.find(files, "table cell", "a11y.kq"))
        self.act(entry, "Toggle")
        self.poll("the entry to be selected",
                  lambda: entry.getState().contains(self.at.STATE_SELECTED), timeout=5)
        self.check(files.queryComponent().grabFocus(), "the file list refuses the focus")
        self.poll("the file list to have the focus",
                  lambda: files.getState().contains(self.at.STATE_FOCUSED)
                  or entry.getState().contains(self.at.STATE_FOCUSED), timeout=5)
        self.at.Registry.generateKeyboardEvent(0xFF0D, None, self.at.KEY_SYM)  # Return
        texts = self.answer_box("ファイルの読み出し")
        self.check("ファイルa11y.kqを読み出します" in texts, f"the question said {texts}")
        self.poll("the file list to hide after the load", lambda: not self.showing(files))
        self.poll("the loaded name in the first name cell",
                  lambda: self.text(self.need(self.table, "text", "点の名前 1")) == "点A")
        self.check(self.text(self.need(self.table, "text", "保存するデータの名前")) == "a11y",
                   "the data name is not the loaded file's")

    def options(self):
        self.press(self.main, "push button", "点を打つ")
        paper = self.need(self.main, "filler", "グラフ用紙")
        self.poll("the paper's description to count the point",
                  lambda: "打った点：1 個" in (paper.description or ""), timeout=5)

        def label_shown():
            return self.find(paper, "label", "点A") is not None

        self.check(not label_shown(), "the point's name shows before 表示")
        show = self.need(self.main, "radio button", "表示")
        hide = self.need(self.main, "radio button", "消去")
        self.act(show, "Toggle")
        self.poll("the point's name to show after 表示", label_shown, timeout=5)
        self.act(hide, "Toggle")
        self.poll("the point's name to hide after 消去", lambda: not label_shown(), timeout=5)
        self.act(hide, "Toggle")  # the selected option, chosen again
        self.check(hide.getState().contains(self.at.STATE_CHECKED), "消去 is not selected")
        self.act(show, "Toggle")
        self.poll("the point's name to show again", label_shown, timeout=5)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--client", action="store_true")
    parser.add_argument("--pid", type=int)
    parser.add_argument("--folder")
    parser.add_argument("--binary")
    parser.add_argument("--xvfb")
    parser.add_argument("--dbus-daemon")
    parser.add_argument("--bus-launcher")
    parser.add_argument("--client-python")
    parser.add_argument("--timeout", type=int, default=150)
    args = parser.parse_args()
    if args.client:
        return Client(args.pid, args.folder).run()
    sys.path.insert(0, os.path.join(HERE, os.pardir, "e2e"))
    return run(args)


if __name__ == "__main__":
    sys.exit(main())
