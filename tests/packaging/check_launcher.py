"""The menu entry's launcher, libexec/vantile/vantile-open, once `cmake --install` has put it in
place: the folder it starts the program in, from the menu (the user's documents folder) and
for an opened file (the file's folder, whatever its name), and what it says, on stderr and in
a window, when it cannot start the program.

Each case runs the launcher with a PATH of its own: the few tools it uses, and stand-ins for
zenity and notify-send that write down what they were asked to show."""

import os
import shutil
import signal
import stat
import subprocess
import sys

import pkgcheck
from pkgcheck import check, run

# The usual tools a launcher calls; a case adds xdg-user-dir, zenity or notify-send.
TOOLS = ("od", "awk", "sed", "mkdir", "dirname")
# Each stand-in writes its arguments, one per NUL, to $VANTILE_TEST_WINDOW_LOG.
STAND_IN = """#!/bin/sh
{ printf '%s\\0' "${0##*/}" "$@"; } >> "$VANTILE_TEST_WINDOW_LOG"
"""
ESC, NEL = "\x1b", "\u0085"


class Setup:
    """A scratch home and the launcher's tools for one case."""

    def __init__(self, scratch, name, launcher, quitprobe):
        self.root = pkgcheck.fresh(os.path.join(scratch, name))
        self.home = pkgcheck.fresh(os.path.join(self.root, "home"))
        self.bin = pkgcheck.fresh(os.path.join(self.root, "bin"))
        self.window_log = os.path.join(self.root, "window.log")
        self.launcher, self.quitprobe = launcher, quitprobe
        for tool in TOOLS:
            os.symlink(shutil.which(tool), os.path.join(self.bin, tool))

    def tool(self, name, real=False):
        path = os.path.join(self.bin, name)
        if real:
            os.symlink(shutil.which(name), path)
        else:
            with open(path, "w", encoding="utf-8") as f:
                f.write(STAND_IN)
            os.chmod(path, 0o755)

    def documents_setting(self, value):
        """user-dirs.dirs as xdg-user-dirs-update writes it."""
        config = pkgcheck.fresh(os.path.join(self.home, ".config"))
        with open(os.path.join(config, "user-dirs.dirs"), "w", encoding="utf-8") as f:
            f.write(f'XDG_DOCUMENTS_DIR="{value}"\n')

    def env(self, **extra):
        env = pkgcheck.probe_env(self.quitprobe, HOME=self.home, PATH=self.bin,
                                 VANTILE_TEST_WINDOW_LOG=self.window_log)
        for name in ("XDG_CONFIG_HOME", "CDPATH", "OLDPWD"):
            env.pop(name, None)
        env.update(extra)
        return env

    def launch(self, args, cwd, **extra):
        """(status, stdout and stderr, the folder the program ran in or None, the windows
        asked for as lists of arguments)."""
        proc = subprocess.Popen([self.launcher, *args], cwd=cwd, env=self.env(**extra),
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                start_new_session=True)
        try:
            out, _ = proc.communicate(timeout=60)
        except subprocess.TimeoutExpired:
            os.killpg(proc.pid, signal.SIGKILL)
            proc.communicate()
            raise pkgcheck.Failure(f"the launcher with {args} did not end within 60 s")
        log = out.decode("utf-8", "replace")
        windows = []
        if os.path.exists(self.window_log):
            with open(self.window_log, "rb") as f:
                fields = f.read().decode("utf-8").split("\0")[:-1]
            os.remove(self.window_log)
            for field in fields:
                if field in ("zenity", "notify-send"):
                    windows.append([field])
                else:
                    windows[-1].append(field)
        return proc.returncode, log, pkgcheck.shown_folder(log), windows


def expect_started(result, folder, what):
    status, log, shown, windows = result
    check(shown is not None, f"{what}: no main window (status {status}):\n{log}")
    check(os.path.realpath(shown) == os.path.realpath(folder),
          f"{what}: the program ran in {shown!r}, not {folder!r}")
    check(status == 0, f"{what}: status {status} after 終了:\n{log}")
    check(not windows, f"{what}: a message window was asked for: {windows}")


def expect_refused(result, words, what):
    """Status 1, no program, and a message on stderr with these words and no control
    character (but the line ends)."""
    status, log, shown, windows = result
    check(shown is None, f"{what}: the program started in {shown!r}")
    check(status == 1, f"{what}: status {status}, not 1:\n{log}")
    check(log.startswith("vantile-open: ") and log.endswith("\n"), f"{what}: stderr {log!r}")
    controls = [c for c in log[:-1] if ord(c) < 32 or 127 <= ord(c) <= 159]
    check(not controls, f"{what}: the message holds raw controls {controls}: {log!r}")
    for word in words:
        check(word in log, f"{what}: the message lacks {word!r}: {log!r}")
    return log[len("vantile-open: "):-1], windows


# ----------------------------------------------------------------------------- the menu

# (case, xdg-user-dir on PATH, its documents setting or None, the folder expected below HOME)
MENU = [
    ("documents folder set", True, "$HOME/書類", "書類/Vantile"),
    ("documents folder not set", True, None, "Documents/Vantile"),
    ("no xdg-user-dir", False, None, "Documents/Vantile"),
]


def check_menu(scratch, launcher, quitprobe):
    for name, has_tool, setting, expected in MENU:
        setup = Setup(scratch, "menu", launcher, quitprobe)
        if has_tool:
            setup.tool("xdg-user-dir", real=True)
        if setting is not None:
            setup.documents_setting(setting)
        folder = os.path.join(setup.home, expected)
        elsewhere = pkgcheck.fresh(os.path.join(setup.root, "elsewhere"))
        expect_started(setup.launch([], elsewhere), folder, name)
        check(os.listdir(folder) == [], f"{name}: the new folder holds {os.listdir(folder)}")
        # The second start finds the folder and the point file saved there.
        with open(os.path.join(folder, "point.kq"), "wb") as f:
            f.write(b'"A",1,2\r\n')
        expect_started(setup.launch([], elsewhere), folder, name + ", again")
        check(os.listdir(folder) == ["point.kq"], f"{name}: the folder holds {os.listdir(folder)}")
        print(f"PASS menu, {name}: starts in ~/{expected}, made on the first start")

    setup = Setup(scratch, "menu", launcher, quitprobe)
    blocker = os.path.join(setup.home, "Documents", "Vantile")
    os.makedirs(os.path.dirname(blocker))
    with open(blocker, "wb") as f:
        f.write(b"not a folder")
    message, windows = expect_refused(setup.launch([], setup.root, DISPLAY=":0"),
                                      ["Documents/Vantile", "not a folder"], "a file named Vantile")
    with open(blocker, "rb") as f:
        check(f.read() == b"not a folder", "the file in the folder's place changed")
    print("PASS menu: a file where the folder should be is named, and left as it was")

    setup = Setup(scratch, "menu", launcher, quitprobe)
    expect_refused(setup.launch([], setup.root, HOME=""), ["HOME is not set"], "no HOME")
    print("PASS menu: without a home folder it says so")


def check_menu_entry(scratch, prefix, quitprobe):
    """The desktop entry itself, as a menu starts it: its Exec line with no file."""
    home = pkgcheck.fresh(os.path.join(scratch, "entry-home"))
    os.makedirs(os.path.join(home, ".config"))
    with open(os.path.join(home, ".config", "user-dirs.dirs"), "w", encoding="utf-8") as f:
        f.write('XDG_DOCUMENTS_DIR="$HOME/ドキュメント"\n')
    env = pkgcheck.probe_env(quitprobe, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                             XDG_DATA_DIRS=f"{prefix}/share:/usr/share", GIO_USE_VFS="local",
                             DBUS_SESSION_BUS_ADDRESS="unix:path=/dev/null/no-session-bus")
    env.pop("CDPATH", None)
    desktop = os.path.join(prefix, pkgcheck.DESKTOP_FILE)
    proc = subprocess.Popen(["gio", "launch", desktop], cwd=scratch, env=env,
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                            start_new_session=True)
    try:
        log, _ = proc.communicate(timeout=60)
    except subprocess.TimeoutExpired:
        os.killpg(proc.pid, signal.SIGKILL)
        proc.communicate()
        raise pkgcheck.Failure("the program started from the menu entry did not end within 60 s")
    folder = os.path.join(home, "ドキュメント", "Vantile")
    shown = pkgcheck.shown_folder(log)
    check(shown and os.path.realpath(shown) == os.path.realpath(folder),
          f"gio launch of the menu entry started the program in {shown!r}, not {folder}:\n{log}")
    print("PASS gio launch of the menu entry starts the program in ~/ドキュメント/Vantile")


# ----------------------------------------------------------------------------- a file

def check_file_folders(scratch, launcher, quitprobe):
    setup = Setup(scratch, "files", launcher, quitprobe)
    root = setup.root

    def folder_with_file(*parts):
        folder = os.path.join(root, *parts)
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "point.kq"), "wb") as f:
            f.write(b'"A",1,2\r\n')
        return folder

    # A folder whose name ends in a newline, beside its twin without one.
    newline = folder_with_file("点\n")
    folder_with_file("点")
    # A relative folder that CDPATH would find elsewhere too.
    relative = folder_with_file("work", "data")
    cdpath = pkgcheck.fresh(os.path.join(root, "cdpath"))
    folder_with_file("cdpath", "data")
    # A relative folder named "-", which `cd` reads as OLDPWD.
    dash = folder_with_file("work", "-")
    oldpwd = folder_with_file("oldpwd")
    # A folder starting with "-", which `cd` could read as an option.
    option = folder_with_file("work", "-P")

    cases = [
        ("a folder name ending in a newline", [os.path.join(newline, "point.kq")], root, {},
         newline),
        ("a relative path with CDPATH set", ["data/point.kq"], os.path.join(root, "work"),
         {"CDPATH": cdpath}, relative),
        ("a relative folder named -", ["-/point.kq"], os.path.join(root, "work"),
         {"OLDPWD": oldpwd}, dash),
        ("a relative folder named -P", ["-P/point.kq"], os.path.join(root, "work"), {}, option),
        ("a file in the current folder", ["point.kq"], relative, {}, relative),
        ("a path with a trailing slash", [relative + "/"], root, {}, root + "/work"),
    ]
    for name, args, cwd, env, expected in cases:
        expect_started(setup.launch(args, cwd, **env), expected, name)
        print(f"PASS file: {name}")


def check_messages(scratch, launcher, quitprobe):
    """A folder that cannot be entered, named with control characters: the message shows
    them as <U+XXXX>, on stderr and in the window of the tool that is there."""
    # Also a byte that is not UTF-8 (E9, as Latin-1 writes é).
    name = f"x{ESC}[31m\n{NEL}y\udce9z"
    shown = "x<U+001B>[31m<U+000A><U+0085>y<E9>z"
    # (case, the tools there, the one expected to show the message)
    cases = [
        ("zenity", ["zenity", "notify-send"], "zenity"),
        ("notify-send alone", ["notify-send"], "notify-send"),
        ("neither", [], None),
    ]
    for case, tools, used in cases:
        setup = Setup(scratch, "messages", launcher, quitprobe)
        for tool in tools:
            setup.tool(tool)
        missing = os.path.join(setup.root, name)
        message, windows = expect_refused(
            setup.launch([os.path.join(missing, "point.kq")], setup.root, DISPLAY=":0"),
            [shown, "cannot enter the folder"], f"message, {case}")
        if used is None:
            check(not windows, f"message, {case}: windows {windows}")
        else:
            check(len(windows) == 1 and windows[0][0] == used,
                  f"message, {case}: windows {windows}, expected one by {used}")
            argv = windows[0]
            ja, en = message.split(" / ", 1)
            if used == "zenity":
                check("--error" in argv and "--no-markup" in argv, f"zenity called as {argv}")
                text = [a for a in argv if a.startswith("--text=")]
                check(text == [f"--text={ja}\n{en}"], f"zenity's text {text}")
            else:
                check(argv[-1] == f"{ja}\n{en}".replace("<", "&lt;").replace(">", "&gt;"),
                      f"notify-send's text {argv[-1]!r}")
        print(f"PASS message with controls escaped, window: {case}")

    # Without a display there is no window to show.
    setup = Setup(scratch, "messages", launcher, quitprobe)
    setup.tool("zenity")
    _, windows = expect_refused(setup.launch([os.path.join(setup.root, "gone", "a.kq")],
                                             setup.root), ["cannot enter"], "no display")
    check(not windows, f"without a display, windows {windows}")
    print("PASS message without a display: stderr only")


def check_missing_program(scratch, prefix, quitprobe):
    """The launcher of a copy whose program is gone says so."""
    setup = Setup(scratch, "noprogram", None, quitprobe)
    with open(os.path.join(prefix, pkgcheck.LAUNCHER), encoding="utf-8") as f:
        text = f.read()
    gone = os.path.join(setup.root, "gone", "vantile")
    launcher = os.path.join(setup.root, "vantile-open")
    changed = text.replace(f'program="{prefix}/bin/vantile"', f'program="{gone}"')
    check(changed != text, f"the installed launcher does not name {prefix}/bin/vantile")
    with open(launcher, "w", encoding="utf-8") as f:
        f.write(changed)
    os.chmod(launcher, 0o755)
    setup.launcher = launcher
    expect_refused(setup.launch([], setup.root), [gone, "cannot be run"], "no program")
    print("PASS no program: named, status 1")


def checks(args):
    scratch = pkgcheck.fresh(args.scratch)
    prefix = os.path.join(scratch, "prefix")
    env = dict(os.environ)
    env.pop("DESTDIR", None)
    run([args.cmake, "--install", args.build_dir, "--prefix", prefix], env=env)
    launcher = os.path.join(prefix, pkgcheck.LAUNCHER)
    check(os.stat(launcher).st_mode & stat.S_IXOTH, f"{launcher} is not executable")
    quitprobe = os.path.abspath(args.quitprobe)
    check_menu_entry(scratch, prefix, quitprobe)
    check_menu(scratch, launcher, quitprobe)
    check_file_folders(scratch, launcher, quitprobe)
    check_messages(scratch, launcher, quitprobe)
    check_missing_program(scratch, prefix, quitprobe)


if __name__ == "__main__":
    sys.exit(pkgcheck.main(checks, "--cmake", "--build-dir", "--scratch", "--quitprobe"))
