#!/usr/bin/env python3
"""The Windows packages as a user meets them, under Wine, each case in a fresh private Wine
prefix (set to Windows 10) with an X server of its own:

  installer  install silently for all users; the files, the Start menu shortcut, the .kq
             file type and the entry in the list of installed programs; start the program as
             the shortcut does and use it; install a later version over it, and the same one
             again (one entry each time); uninstall silently: nothing of it stays, the saved
             point file does.
  peruser    the same for this user alone (/CurrentUser): the user's own programs folder,
             Start menu and registry, nothing in the machine's; a .kq file opened through the
             registered command; an update; a silent uninstall that leaves nothing.
  filetype   a .kq file opened as the shell opens it (wine start) starts the program in the
             file's folder with the file in its list; uninstalling leaves .kq to a program
             that has taken it since.
  refusals   an older version over a newer one, and any version on Windows 7: refused with
             their exit status and a message, the installed copy untouched and working.
  running    the installer and the uninstaller while the program runs: refused silently
             with exit status 4, nothing replaced; the installer asks to retry, and goes on
             once the program has been closed.
  licences   the licence texts and notices in the zip, checked against the Qt source that
             was built and Debian's files, and the same in the installed folder; the
             installer's licence page.
  launcher   the shortcut's launcher refuses a file where its folder should be, and a file
             to open whose folder is missing.
  zip        unzip into a folder, start the program there as a double click does, use it:
             the point file is saved beside the program.

Wine runs every program with full administrator rights, so a user without them cannot be
shown; a per-user install is asked for with /CurrentUser, and the installer's manifest is
checked to ask Windows for no rights beyond the user's own. Wine reads file types only from
the machine's classes, so the per-user type is checked in the registry and its command run.

Every process started here (Xvfb, the Wine server and the processes of the prefix, the
program) is ended by its id, however the case ends.

  installer.py --case CASE --setup EXE --zip ZIP --version X.Y.Z --recipe JSON
               --make-packages PY --program EXE --qt-source SCRIPT
"""

import argparse
import json
import os
import re
import shutil
import signal
import struct
import subprocess
import sys
import time
import zipfile

sys.dont_write_bytecode = True  # keep the source tree clean
here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "e2e"))
sys.path.insert(0, here)

import xdesk  # noqa: E402
from xdesk import Display, Failure, Workspace, check, poll, px, report  # noqa: E402
import licences  # noqa: E402
from scenario import (EXPECTED_FILE, POINTS, BLACK, WineMain, answer, drive,  # noqa: E402
                      paper_of)
from windows import LOAD_QUESTION_TITLE  # noqa: E402

DISPLAY_NAME = "Vantile -グラフ用紙"
SHORTCUT = DISPLAY_NAME + ".lnk"
INSTALL_DIR = r"C:\Program Files\Vantile"
UNINSTALL = r"HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion\Uninstall"
UNINSTALL_32 = r"HKEY_LOCAL_MACHINE\Software\Wow6432Node\Microsoft\Windows\CurrentVersion\Uninstall"
# What the program needs beside it to run; the packages may hold more.
NEEDED = {"vantile.exe", "Qt6Core.dll", "Qt6Gui.dll", "Qt6Widgets.dll", "libstdc++-6.dll",
          "libgcc_s_seh-1.dll", "libwinpthread-1.dll", "platforms/qwindows.dll",
          "styles/qwindowsvistastyle.dll", "translations/qtbase_ja.qm"}
# Only in the installer: the Start menu entry's launcher and the uninstaller.
INSTALLER_ONLY = {"vantile-start.exe", "uninstall.exe"}
# The licences: the program's at the top, and the notices of everything in licenses/.
LICENCE_FILES = {"LICENSE.txt", "licenses/README.txt", "licenses/LICENSE.txt",
                 "licenses/LGPL-3.0-only.txt", "licenses/GPL-3.0-only.txt",
                 "licenses/runtime/GCC-RUNTIME-LIBRARY-EXCEPTION-3.1.txt",
                 "licenses/cp932-table-notice.txt"}
PROGID = "Vantile.kq"
TYPE_NAME = "点の座標データ"
# The installer's exit status for each refusal.
EXIT_OLD_WINDOWS, EXIT_RUNNING, EXIT_NEWER = 3, 4, 5


class Kind:
    """Where an install for all users, or for the one user, puts things."""

    def __init__(self, name, flags, root, menu):
        self.name, self.flags, self.root, self.menu = name, flags, root, menu

    def folder(self, prefix):
        if self.root == "HKEY_LOCAL_MACHINE":
            return INSTALL_DIR
        return rf"C:\users\{prefix.user}\AppData\Local\Programs\Vantile"

    def uninstall_key(self):
        return self.root + r"\Software\Microsoft\Windows\CurrentVersion\Uninstall"

    def classes(self):
        return self.root + r"\Software\Classes"


ALL_USERS = Kind("all users", [], "HKEY_LOCAL_MACHINE", 0)
THIS_USER = Kind("this user", ["/CurrentUser"], "HKEY_CURRENT_USER", 1)


# ----------------------------------------------------------------------------- file formats

def read_lnk(path):
    """The fields of a shell link (.lnk) that Windows uses to start it."""
    with open(path, "rb") as f:
        data = f.read()
    check(len(data) >= 0x4C and struct.unpack_from("<I", data)[0] == 0x4C, f"{path}: not a shell link")
    flags, = struct.unpack_from("<I", data, 0x14)
    icon_index, show = struct.unpack_from("<iI", data, 0x38)
    at = 0x4C
    if flags & 0x1:  # HasLinkTargetIDList
        at += 2 + struct.unpack_from("<H", data, at)[0]
    target = None
    if flags & 0x2:  # HasLinkInfo: the target's local path, in the system code page
        size, header, info_flags, _, base, _, suffix = struct.unpack_from("<7I", data, at)
        if info_flags & 0x1:
            def ansi(offset):
                end = data.index(b"\0", at + offset)
                return data[at + offset:end].decode("cp932")
            target = ansi(base) + ansi(suffix)
        at += size
    strings = {}
    unicode = bool(flags & 0x80)
    for bit, name in [(0x4, "description"), (0x8, "relative_path"), (0x10, "working_dir"),
                      (0x20, "arguments"), (0x40, "icon")]:
        if flags & bit:
            count, = struct.unpack_from("<H", data, at)
            width = 2 if unicode else 1
            raw = data[at + 2:at + 2 + count * width]
            # Wine counts a terminating NUL in some of them; Windows does not.
            strings[name] = raw.decode("utf-16-le" if unicode else "cp932").rstrip("\0")
            at += 2 + count * width
    return dict(target=target, icon_index=icon_index, show=show,
                expands_env=bool(flags & 0x200), **strings)


def read_reg_export(path):
    """{key: {value name: str or int}} of a .reg file that `reg export` wrote: strings and
    DWORDs; other kinds are kept as their raw text."""
    with open(path, "rb") as f:
        raw = f.read()
    text = raw.decode("utf-16") if raw[:2] in (b"\xff\xfe", b"\xfe\xff") else raw.decode("utf-8")
    keys, key, pending = {}, None, ""
    for line in text.splitlines():
        line = pending + line.strip()
        pending = ""
        if line.endswith("\\") and not line.endswith('"'):
            pending = line[:-1]
            continue
        if line.startswith("[") and line.endswith("]"):
            key = line[1:-1]
            keys[key] = {}
        elif key and "=" in line and line.startswith(('"', "@")):
            if line.startswith("@"):
                name, value = "", line[2:]
            else:
                end = 1
                while line[end] != '"':
                    end += 2 if line[end] == "\\" else 1
                name = line[1:end].replace('\\"', '"').replace("\\\\", "\\")
                value = line[end + 2:]
            if value.startswith('"'):
                value = value[1:-1].replace('\\"', '"').replace("\\\\", "\\")
            elif value.startswith("dword:"):
                value = int(value[6:], 16)
            keys[key][name] = value
    return keys


def version_string(exe, name):
    """A string of the program's version information (UTF-16 in the resource): the key, its
    padding, then the value."""
    with open(exe, "rb") as f:
        data = f.read()
    key = f"{name}\0".encode("utf-16-le")
    at = data.find(key)
    if at < 0:
        return None
    text = data[at + len(key):at + len(key) + 512].decode("utf-16-le", errors="replace")
    return text.lstrip("\0").split("\0", 1)[0]


def files_under(folder):
    """Every file below folder, relative, with / between the parts."""
    found = set()
    for root, _, names in os.walk(folder):
        for name in names:
            found.add(os.path.relpath(os.path.join(root, name), folder).replace(os.sep, "/"))
    return found


# ----------------------------------------------------------------------------- a Wine prefix

class Prefix:
    """A fresh Wine prefix of its own, under an X server of its own. Its Documents folder is
    the scratch home (Wine links the user's folders to HOME)."""

    def __init__(self, workspace, display):
        self.root = workspace.root
        self.home = os.path.join(self.root, "home")
        self.path = os.path.join(self.root, "prefix")
        os.mkdir(self.home)
        os.mkdir(os.path.join(self.root, "tmp"))
        # The Wine server keeps its socket under TMPDIR, so that goes with the rest.
        self.env = dict(display.env, HOME=self.home, WINEPREFIX=self.path, WINEDEBUG="-all",
                        TMPDIR=os.path.join(self.root, "tmp"), LC_ALL="C.UTF-8", LANG="C.UTF-8",
                        WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=d;mshtml=d")
        self.env.pop("WINEPATH", None)

    def boot(self):
        self.run(["wineboot", "-i"], timeout=120)
        users = [u for u in os.listdir(self.drive_c("users")) if u != "Public"]
        check(len(users) == 1, f"users of the new prefix: {users}")
        self.user = users[0]
        # Wine 8 says Windows 7 by default, which the installer refuses.
        self.windows_version("win10")

    def windows_version(self, version):
        self.wine("winecfg", "-v", version)

    def drive_c(self, *parts):
        return os.path.join(self.path, "drive_c", *parts)

    def unix(self, windows_path):
        check(windows_path[:3].upper() == "C:\\", f"{windows_path} is not on drive C")
        return self.drive_c(*windows_path[3:].split("\\"))

    def documents(self):
        return self.drive_c("users", self.user, "Documents")

    def start_menus(self):
        return [self.drive_c("ProgramData", "Microsoft", "Windows", "Start Menu"),
                self.drive_c("users", self.user, "AppData", "Roaming", "Microsoft", "Windows",
                             "Start Menu")]

    def start_menu_entries(self):
        return {os.path.join(menu, f) for menu in self.start_menus() for f in files_under(menu)}

    def run(self, argv, timeout=60, check_status=True, env=None):
        """Runs a command in the prefix to its end (xdesk.spawn: killed with the test). Its
        output goes to a file: a program it starts may hold a pipe open long after."""
        log = os.path.join(self.root, "command.log")
        with open(log, "wb") as out:
            proc = xdesk.spawn(argv, env=dict(self.env, **(env or {})), stdout=out,
                               stderr=subprocess.STDOUT)
        try:
            proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            xdesk.stop(proc)
            raise Failure(f"{' '.join(argv)} did not end within {timeout} s") from None
        xdesk.stop(proc)
        if check_status and proc.returncode != 0:
            with open(log, "rb") as f:
                out = f.read().decode("utf-8", "replace")[-1500:]
            raise Failure(f"{' '.join(argv)} ended with status {proc.returncode}: {out}")
        return proc.returncode

    def wine(self, *args, **kwargs):
        return self.run(["wine", *args], **kwargs)

    def spawn(self, *args):
        """Starts a Windows program of the prefix and returns at once (xdesk.spawn)."""
        log = open(os.path.join(self.root, "spawned.log"), "ab")
        return xdesk.spawn(["wine", *args], env=self.env, stdout=log, stderr=subprocess.STDOUT)

    def start(self, *args):
        """Opens a file as the shell does (wine start), with Wine's errors in the log."""
        return self.run(["wine", "start", *args], env={"WINEDEBUG": "err+all"})

    def settle(self):
        """Waits until every process of the prefix has ended and its server with them, as
        after an uninstaller that goes on in a copy of itself."""
        self.run(["wineserver", "-w"], timeout=120)

    def registry(self, key, must_exist=False):
        """The key and everything below it, read with reg export; {} when it is missing."""
        out = os.path.join(self.root, "export.reg")
        if os.path.exists(out):
            os.remove(out)
        status = self.wine("reg", "export", key, "Z:" + out.replace("/", "\\"), "/y",
                           check_status=must_exist)
        return read_reg_export(out) if status == 0 else {}

    def windows_path(self, path):
        """The Windows name of a Unix path (drive Z: is the root)."""
        return "Z:" + path.replace("/", "\\")

    def cwd_of(self, pid):
        """The current folder of a Wine program, which Wine keeps as its Unix process's."""
        return os.path.realpath(f"/proc/{pid}/cwd")

    def processes(self, name):
        """Ids of the running processes of this prefix whose program is `name`."""
        found = []
        for entry in os.listdir("/proc"):
            if not entry.isdigit():
                continue
            try:
                with open(f"/proc/{entry}/environ", "rb") as f:
                    environ = f.read().split(b"\0")
                with open(f"/proc/{entry}/cmdline", "rb") as f:
                    argv0 = f.read().split(b"\0")[0].decode("utf-8", "replace")
                with open(f"/proc/{entry}/stat", "rb") as f:
                    state = f.read().rsplit(b")", 1)[1].split()[0]
            except OSError:
                continue
            if state != b"Z" and f"WINEPREFIX={self.path}".encode() in environ \
                    and argv0.replace("/", "\\").rsplit("\\", 1)[-1].lower() == name.lower():
                found.append(int(entry))
        return found

    def close(self):
        """Ends every process of the prefix, and the server."""
        if os.path.isdir(self.path):
            subprocess.run(["wineserver", "-k"], env=self.env, stderr=subprocess.DEVNULL, timeout=30)
            subprocess.run(["wineserver", "-w"], env=self.env, stderr=subprocess.DEVNULL, timeout=30)


class Running:
    """A Windows program of the prefix that someone else started, known by its process id."""

    def __init__(self, prefix, name, timeout=60.0):
        found = poll(f"{name} to run", lambda: prefix.processes(name), timeout=timeout)
        check(len(found) == 1, f"{len(found)} processes of {name}: {found}")
        self.pid = found[0]
        self.prefix, self.name = prefix, name

    def alive(self):
        xdesk._reap()  # it may have ended as our orphan
        return self.pid in self.prefix.processes(self.name)

    def kill(self):
        if self.alive():
            try:
                os.kill(self.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            poll(f"{self.name} ({self.pid}) to end", lambda: not self.alive(), timeout=10)


# ----------------------------------------------------------------------------- the cases

class Session:
    def __init__(self, args):
        self.args = args
        with open(args.recipe, encoding="utf-8") as f:
            self.recipe = json.load(f)
        self.program = self.prefix = self.display = None
        self.workspace = Workspace()
        try:
            self.display = Display()
            self.prefix = Prefix(self.workspace, self.display)
            self.prefix.boot()
            self.menu_before = self.prefix.start_menu_entries()
        except BaseException:
            self.close()
            raise

    def close(self):
        try:
            if self.program:
                self.program.kill()
        finally:
            if self.prefix:
                self.prefix.close()
            if self.display:
                self.display.close()
            self.workspace.remove()

    def zip_files(self, path=None, version=None):
        """The files of a zip's one folder, {relative name: bytes}."""
        with zipfile.ZipFile(path or self.args.zip) as z:
            names = [n for n in z.namelist() if not n.endswith("/")]
            tops = {n.split("/", 1)[0] for n in z.namelist()}
            folder = f"vantile-{version or self.args.version}"
            check(tops == {folder}, f"the zip's top level is {sorted(tops)}, not {folder}")
            return {n.split("/", 1)[1]: z.read(n) for n in names}

    def check_stripped(self, folder, names):
        for name in sorted(names):
            if not name.endswith((".exe", ".dll")) or name == "uninstall.exe":
                continue
            out = subprocess.run([self.recipe["objdump"], "-h", os.path.join(folder, name)],
                                 capture_output=True, text=True, check=True).stdout
            debug = [word for word in out.split() if word.startswith(".debug")]
            check(not debug, f"{name} still has the sections {debug}")

    # -- installing and what it leaves

    def install(self, setup, kind=ALL_USERS, status=0, *more):
        found = self.prefix.wine(setup, "/S", *kind.flags, *more, timeout=120, check_status=False)
        check(found == status, f"{os.path.basename(setup)} /S {' '.join(kind.flags)} ended with "
                               f"status {found}, not {status}")

    def installed_files(self, kind=ALL_USERS):
        folder = self.prefix.unix(kind.folder(self.prefix))
        return files_under(folder) if os.path.isdir(folder) else set()

    def entries(self):
        """(key, values) of every entry in the lists of installed programs that names us."""
        found = []
        for root in (ALL_USERS.uninstall_key(), UNINSTALL_32, THIS_USER.uninstall_key()):
            for key, values in self.prefix.registry(root).items():
                if values.get("DisplayName") == DISPLAY_NAME or "vantile" in key.lower():
                    found.append((key, values))
        return found

    def check_entry(self, version, files, kind=ALL_USERS):
        entries = self.entries()
        check(len(entries) == 1, f"{len(entries)} entries in the lists of installed programs: "
                                 f"{[key for key, _ in entries]}")
        key, values = entries[0]
        check(key == kind.uninstall_key() + "\\Vantile", f"the entry is {key}")
        where = kind.folder(self.prefix)
        program = os.path.join(self.prefix.unix(where), "vantile.exe")
        uninstaller = f'"{where}\\uninstall.exe"'
        packed = sum(os.path.getsize(os.path.join(self.prefix.unix(where), f))
                     for f in files - {"uninstall.exe"})
        wanted = {
            "DisplayName": DISPLAY_NAME,
            "DisplayVersion": version,
            "DisplayIcon": where + r"\vantile.exe,0",
            "Publisher": version_string(program, "CompanyName"),
            "InstallLocation": where,
            "UninstallString": uninstaller,
            "QuietUninstallString": uninstaller + " /S",
            "NoModify": 1,
            "NoRepair": 1,
        }
        for name, value in wanted.items():
            check(values.get(name) == value, f"{name} is {values.get(name)!r}, not {value!r}")
        check(wanted["Publisher"], "the program's version information names no maker")
        # In KiB, of the files it unpacks (the uninstaller is written there, not packed).
        estimated = values.get("EstimatedSize")
        check(isinstance(estimated, int) and packed // 1024 <= estimated <= packed // 1024 + 1,
              f"EstimatedSize is {estimated!r}, the files take {packed // 1024} KiB")

    def check_installed(self, expected, kind=ALL_USERS):
        """The install folder holds exactly the package's files, byte for byte, and the two
        of the installer; the kind's Start menu exactly the one shortcut; the other kind's
        folder nothing."""
        files = self.installed_files(kind)
        check(files == set(expected) | INSTALLER_ONLY,
              f"{kind.folder(self.prefix)} holds more "
              f"{sorted(files - set(expected) - INSTALLER_ONLY)}, "
              f"lacks {sorted((set(expected) | INSTALLER_ONLY) - files)}")
        folder = self.prefix.unix(kind.folder(self.prefix))
        for name, data in expected.items():
            with open(os.path.join(folder, name), "rb") as f:
                check(f.read() == data, f"the installed {name} is not the package's")
        added = self.prefix.start_menu_entries() - self.menu_before
        check(added == {self.shortcut(kind)}, f"the Start menu gained {sorted(added)}")
        other = THIS_USER if kind is ALL_USERS else ALL_USERS
        check(not self.installed_files(other), f"{other.folder(self.prefix)} holds files too")
        return files

    def shortcut(self, kind):
        return os.path.join(self.prefix.start_menus()[kind.menu], "Programs", SHORTCUT)

    def check_shortcut(self, kind):
        where = kind.folder(self.prefix)
        link = read_lnk(self.shortcut(kind))
        check(link["target"] == where + r"\vantile-start.exe", f"the shortcut starts {link['target']}")
        check(link.get("icon") == where + r"\vantile.exe" and link["icon_index"] == 0,
              f"the shortcut's icon is {link.get('icon')!r}, number {link['icon_index']}")
        check(link.get("working_dir") == where, f"the shortcut starts in {link.get('working_dir')!r}")
        check(link.get("arguments", "") == "", f"the shortcut passes {link.get('arguments')!r}")
        check(link["show"] == 1, f"the shortcut's window state is {link['show']}, not normal")
        check(link.get("description") == "方眼紙に名前つきの点を打つ",
              f"the shortcut's comment is {link.get('description')!r}")

    def file_type(self, kind):
        """The .kq key and the program's type as the kind's classes hold them."""
        classes = kind.classes()
        return (self.prefix.registry(classes + r"\.kq"), self.prefix.registry(classes + "\\" + PROGID))

    def check_file_type(self, kind):
        where = kind.folder(self.prefix)
        extension, progid = self.file_type(kind)
        classes = kind.classes()
        check(extension.get(classes + r"\.kq", {}).get("") == PROGID,
              f".kq is {extension.get(classes + r'.kq')}, not {PROGID}")
        check(PROGID in extension.get(classes + r"\.kq\OpenWithProgids", {}),
              f".kq's OpenWithProgids: {extension}")
        wanted = {
            classes + "\\" + PROGID: TYPE_NAME,
            classes + "\\" + PROGID + r"\DefaultIcon": where + r"\vantile.exe,0",
            classes + "\\" + PROGID + r"\shell\open\command": f'"{where}\\vantile-start.exe" "%1"',
        }
        for key, value in wanted.items():
            check(progid.get(key, {}).get("") == value,
                  f"{key} is {progid.get(key, {}).get('')!r}, not {value!r}")
        other = THIS_USER if kind is ALL_USERS else ALL_USERS
        check(self.file_type(other) == ({}, {}), f"{other.classes()} holds the type too")

    def check_removed(self, kind, saved_folder, saved):
        """Nothing of the program stays, in the files, the Start menu or the registry; the
        user's point file does."""
        folder = self.prefix.unix(kind.folder(self.prefix))
        check(not os.path.exists(folder),
              f"{kind.folder(self.prefix)} stays, with {sorted(files_under(folder))}")
        check(self.prefix.start_menu_entries() == self.menu_before,
              f"the Start menu keeps {sorted(self.prefix.start_menu_entries() - self.menu_before)}")
        check(not self.entries(), "the list of installed programs still names it")
        for root in ("HKEY_LOCAL_MACHINE", "HKEY_CURRENT_USER"):
            keys = self.prefix.registry(root, must_exist=True)
            check(len(keys) > 50, f"{root} read as {len(keys)} keys")
            left = [key for key, values in keys.items()
                    if "vantile" in (key + repr(values)).lower() or "グラフ用紙" in repr(values)
                    or key.lower().endswith(r"\classes\.kq")]
            check(not left, f"the registry keeps {left}")
        with open(os.path.join(saved_folder, "point.kq"), "rb") as f:
            check(f.read() == saved, "the saved point.kq changed on removal")

    def uninstall_quietly(self):
        """As the system removes it: the entry's quiet uninstall command, which goes on in a
        copy of the uninstaller, waited for."""
        command = self.entries()[0][1]["QuietUninstallString"]
        program, _, arguments = command[1:].partition('" ')
        self.prefix.wine(program, *arguments.split())
        self.prefix.settle()

    def uninstall_in_place(self, kind):
        """The uninstaller run where it is, as an update runs it: `_?=FOLDER`, which takes
        the rest of the command line as it stands, so a batch file gives it unquoted."""
        where = kind.folder(self.prefix)
        with open(self.prefix.drive_c("uninstall-in-place.bat"), "w", encoding="ascii") as f:
            f.write(f'@"{where}\\uninstall.exe" /S _?={where}\r\n@exit /b %ERRORLEVEL%\r\n')
        return self.prefix.wine("cmd", "/c", "C:\\uninstall-in-place.bat", check_status=False)

    def start_from_menu(self, kind):
        """Starts the program as the Start menu does, and waits until its window is up."""
        menu = "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\" + SHORTCUT
        if kind is THIS_USER:
            menu = (f"C:\\users\\{self.prefix.user}\\AppData\\Roaming\\Microsoft\\Windows\\"
                    f"Start Menu\\Programs\\{SHORTCUT}")
        self.prefix.start(menu)
        self.program = Running(self.prefix, "vantile.exe")
        return WineMain(self.display, self.program)

    def quit(self, main):
        main.choose_menu(main.MENU_QUIT, wait_closed=False)
        poll("the program to end after 終了", lambda: not self.program.alive(), timeout=15)
        self.program = None

    def opened_in(self, folder):
        """The program started on point.kq of `folder`: it runs there, lists the file, loads
        it and plots its points; then it quits and the folder is as it was."""
        check(self.prefix.cwd_of(self.program.pid) == os.path.realpath(folder),
              f"the program runs in {self.prefix.cwd_of(self.program.pid)}, not {folder}")
        main = WineMain(self.display, self.program)
        table = main.open_table()
        table.ensure_active()
        table.expand()
        table.show_list()
        entries = table.list_entries()
        check(len(entries) == 1, f"the file list shows {len(entries)} entries, not point.kq alone")
        table.open_entry(0)
        answer(self.display, self.program, LOAD_QUESTION_TITLE)
        poll("the file list to hide after the load",
             lambda: not table.list_visible(self.display.screenshot()), timeout=10)
        main.click_control(*main.COMMAND5)
        dots = [paper_of(float(x), float(y)) for _, x, y in POINTS]
        poll("the loaded points on the paper", lambda: all(
            main.paper_pixel(self.display.screenshot(), px(tx), px(ty)) == BLACK
            for tx, ty in dots), timeout=10)
        self.quit(main)
        check(sorted(os.listdir(folder)) == ["point.kq"], f"the folder holds {os.listdir(folder)}")
        with open(os.path.join(folder, "point.kq"), "rb") as f:
            check(f.read() == EXPECTED_FILE, "point.kq changed")

    def point_folder(self, name):
        """A folder of the user's with a point file in it, named with a blank and Japanese."""
        folder = os.path.join(self.workspace.root, name)
        os.mkdir(folder)
        with open(os.path.join(folder, "point.kq"), "wb") as f:
            f.write(EXPECTED_FILE)
        return folder

    # -- the cases

    def installer(self):
        check(not self.entries(), "the new prefix already lists the program")
        expected = self.zip_files()
        check(NEEDED <= set(expected), f"the package lacks {sorted(NEEDED - set(expected))}")
        self.install(self.args.setup)
        files = self.check_installed(expected)
        self.check_stripped(self.prefix.unix(INSTALL_DIR), files)
        self.check_shortcut(ALL_USERS)
        self.check_entry(self.args.version, files)
        self.check_file_type(ALL_USERS)

        # Started as the Start menu starts it: the shell opens the link.
        folder = os.path.join(self.prefix.documents(), "Vantile")
        check(not os.path.exists(folder), "Documents\\Vantile is there before the first start")
        menu = "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\" + SHORTCUT
        self.prefix.start(menu)
        self.program = Running(self.prefix, "vantile.exe")
        check(os.path.isdir(folder), "the launcher did not make Documents\\Vantile")
        drive(self.display, self.program, folder)
        self.program = None
        with open(os.path.join(folder, "point.kq"), "rb") as f:
            saved = f.read()

        # A later version that no longer ships a file, over this one; then the same again.
        later = self.make_later_version()
        later_files = self.zip_files(later["zip"], later["version"])
        for _ in range(2):
            self.install(later["setup"])
            files = self.check_installed(later_files)
            self.check_entry(later["version"], files)
        check(os.path.isfile(os.path.join(folder, "point.kq")), "an update removed the saved point.kq")

        self.uninstall_quietly()
        self.check_removed(ALL_USERS, folder, saved)
        check(saved == EXPECTED_FILE, "the saved point.kq is not what was typed")

    def peruser(self):
        # What Windows is asked for: the user's own rights, raised only for an administrator.
        with open(self.args.setup, "rb") as f:
            manifest = f.read()
        found = re.search(rb'requestedExecutionLevel level="(\w+)"', manifest)
        check(found and found[1] == b"highestAvailable",
              f"the installer asks for {found[1] if found else 'no level'}, not highestAvailable")

        expected = self.zip_files()
        self.install(self.args.setup, THIS_USER)
        where = THIS_USER.folder(self.prefix)
        files = self.check_installed(expected, THIS_USER)
        self.check_shortcut(THIS_USER)
        self.check_entry(self.args.version, files, THIS_USER)
        self.check_file_type(THIS_USER)
        check(not self.prefix.registry(ALL_USERS.uninstall_key() + "\\Vantile"),
              "the machine's list of programs names it")

        # The user's shortcut starts it in the user's Documents\Vantile.
        documents = os.path.join(self.prefix.documents(), "Vantile")
        main = self.start_from_menu(THIS_USER)
        check(self.prefix.cwd_of(self.program.pid) == os.path.realpath(documents),
              f"the program runs in {self.prefix.cwd_of(self.program.pid)}, not {documents}")
        self.quit(main)

        # The type's open command, run elsewhere, on a file (Wine's shell reads only the
        # machine's classes, so the command is run as the shell would run it).
        folder = self.point_folder("点 データ")
        command = self.file_type(THIS_USER)[1][THIS_USER.classes() + "\\" + PROGID +
                                              r"\shell\open\command"][""]
        launcher = command.split('"')[1]
        check(command == f'"{launcher}" "%1"', f"the open command is {command!r}")
        self.prefix.run(["wine", "start", "/d", "C:\\windows", launcher,
                         self.prefix.windows_path(os.path.join(folder, "point.kq"))])
        self.program = Running(self.prefix, "vantile.exe")
        self.opened_in(folder)

        # An administrator (as Wine makes everyone) with only this user's copy updates it,
        # without being asked for the kind.
        later = self.make_later_version()
        later_files = self.zip_files(later["zip"], later["version"])
        self.install(later["setup"], ALL_USERS)
        files = self.check_installed(later_files, THIS_USER)
        self.check_entry(later["version"], files, THIS_USER)

        # The update's uninstall took the empty Documents\Vantile; a user's file keeps it.
        os.makedirs(documents, exist_ok=True)
        with open(os.path.join(documents, "point.kq"), "wb") as f:
            f.write(EXPECTED_FILE)
        self.uninstall_quietly()
        self.check_removed(THIS_USER, documents, EXPECTED_FILE)
        check(not os.path.exists(self.prefix.unix(where)), f"{where} stays")

    def filetype(self):
        self.install(self.args.setup)
        self.check_file_type(ALL_USERS)
        # As Explorer opens it: the shell, from another folder.
        folder = self.point_folder("点 データ")
        self.prefix.run(["wine", "start", "/d", "C:\\windows", "/unix",
                         os.path.join(folder, "point.kq")])
        self.program = Running(self.prefix, "vantile.exe")
        self.opened_in(folder)
        check(not os.path.exists(os.path.join(self.prefix.documents(), "Vantile")),
              "opening a file made Documents\\Vantile")

        # Another program takes .kq; the uninstaller leaves it that program's.
        classes = ALL_USERS.classes()
        self.prefix.wine("reg", "add", classes + r"\.kq", "/ve", "/d", "Other.kq", "/f")
        self.uninstall_quietly()
        extension, progid = self.file_type(ALL_USERS)
        check(extension.get(classes + r"\.kq", {}).get("") == "Other.kq",
              f".kq after the uninstall: {extension}")
        check(not progid, f"{PROGID} stays: {progid}")
        check(PROGID not in extension.get(classes + r"\.kq\OpenWithProgids", {}),
              f".kq still offers {PROGID}: {extension}")

    def check_working(self, kind, files):
        """The installed copy is the one of `files`, byte for byte, and starts."""
        self.check_installed(files, kind)
        self.quit(self.start_from_menu(kind))

    def refusals(self):
        later = self.make_later_version()
        later_files = self.zip_files(later["zip"], later["version"])
        self.install(later["setup"])

        # An older version over a newer one.
        self.install(self.args.setup, ALL_USERS, EXIT_NEWER)
        self.check_entry(later["version"], self.installed_files())
        self.check_working(ALL_USERS, later_files)
        # Shown: a message, then the same status.
        self.refused_with_box(self.args.setup, EXIT_NEWER)
        self.check_installed(later_files)

        # Windows 7, also for the version that may replace the installed one.
        self.prefix.windows_version("win7")
        self.install(later["setup"], ALL_USERS, EXIT_OLD_WINDOWS)
        self.install(later["setup"], THIS_USER, EXIT_OLD_WINDOWS)
        self.refused_with_box(later["setup"], EXIT_OLD_WINDOWS)
        self.check_entry(later["version"], self.installed_files())
        self.check_working(ALL_USERS, later_files)

    def refused_with_box(self, setup, status):
        """Run as a user runs it: a message box of the installer before any page, answered
        with Enter, and the refusal's status."""
        before = set(self.display.visible_windows())
        proc = self.prefix.spawn(setup)
        box = poll("the installer's message", lambda: sorted(
            set(self.display.visible_windows()) - before), timeout=60)
        check(len(box) == 1, f"the installer shows {len(box)} windows, not one message box")
        _, _, width, height = self.display.geometry(box[0])
        check(width < 700 and height < 300, f"a window of {width}x{height}, not a message box")
        self.display.xdo("mousemove", "--window", box[0], 10, 10)
        self.display.key("Return")
        try:
            found = proc.wait(timeout=30)
        except subprocess.TimeoutExpired:
            raise Failure("the installer did not end after its message") from None
        check(found == status, f"the installer ended with status {found}, not {status}")

    def running(self):
        expected = self.zip_files()
        self.install(self.args.setup)
        main = self.start_from_menu(ALL_USERS)
        folder = self.prefix.unix(INSTALL_DIR)
        # The installer keeps each file's time as packed; a file written anew has a new
        # inode and change time.
        stamp = lambda f: (os.stat(os.path.join(folder, f)).st_ino,  # noqa: E731
                           os.stat(os.path.join(folder, f)).st_ctime_ns)
        stamps = {f: stamp(f) for f in self.installed_files()}

        def unchanged(what):
            now = {f: stamp(f) for f in self.installed_files()}
            check(now == stamps, f"{what} changed {sorted(f for f in now if now[f] != stamps.get(f))}")
            check(self.program.alive(), f"the program ended during {what}")

        self.install(self.args.setup, ALL_USERS, EXIT_RUNNING)
        unchanged("the refused install")
        self.check_entry(self.args.version, self.installed_files())
        # The uninstaller run in place, as an update runs it, says so in its status.
        status = self.uninstall_in_place(ALL_USERS)
        check(status == EXIT_RUNNING, f"the uninstaller ended with status {status}, not 4")
        unchanged("the refused uninstall")
        self.check_file_type(ALL_USERS)

        # Run as a user runs it: through the licence and folder pages to the question; the
        # program closed, Retry goes on with the install.
        before = set(self.display.visible_windows())
        proc = self.prefix.spawn(self.args.setup)
        wizard = poll("the installer's window", lambda: sorted(
            set(self.display.visible_windows()) - before), timeout=60)[0]
        self.next_pages(wizard)
        question = poll("the question to close the program", lambda: sorted(
            set(self.display.visible_windows()) - before - {wizard}), timeout=30)
        unchanged("the question")
        self.quit(main)
        self.display.xdo("mousemove", "--window", question[0], 10, 10)
        self.display.key("Return")  # Retry, the default button
        found = self.finish(proc, wizard)
        check(found == 0, f"the installer ended with status {found} after Retry")
        check(stamp("vantile.exe") != stamps["vantile.exe"],
              "vantile.exe was not installed again after Retry")
        self.check_installed(expected)
        self.check_entry(self.args.version, self.installed_files())

    def make_later_version(self):
        """The packages of a later version, made as make windows-package makes them, from the
        zip's files without Qt's Japanese texts (a file that this version no longer ships)."""
        parts = self.args.version.split(".")
        version = ".".join(parts[:-1] + [str(int(parts[-1]) + 1)])
        dist = os.path.join(self.workspace.root, "later-dist")
        for name, data in self.zip_files().items():
            if name == "translations/qtbase_ja.qm":
                continue
            os.makedirs(os.path.dirname(os.path.join(dist, name)), exist_ok=True)
            with open(os.path.join(dist, name), "wb") as f:
                f.write(data)
        out = os.path.join(self.workspace.root, "later")
        self.prefix.run([sys.executable, self.args.make_packages, "--recipe", self.args.recipe,
                         "--dist", dist, "--version", version, "--stage", out + "-stage",
                         "--out", out], timeout=240)
        return dict(version=version, setup=os.path.join(out, f"vantile-{version}-win64-setup.exe"),
                    zip=os.path.join(out, f"vantile-{version}-win64.zip"))

    # -- the licences

    def licences(self):
        files = self.zip_files()
        check(LICENCE_FILES <= set(files), f"the zip lacks {sorted(LICENCE_FILES - set(files))}")
        root = os.path.normpath(os.path.join(here, "..", ".."))
        with open(os.path.join(root, "LICENSE"), "rb") as f:
            licence = f.read()
        check(files["LICENSE.txt"] == licence == files["licenses/LICENSE.txt"],
              "LICENSE.txt is not the project's LICENSE")
        source = os.path.join(self.workspace.root, "qt-source")
        self.prefix.run([self.args.qt_source, "--unpack", source], timeout=240)
        licences.check_all(files, source, self.args.qt_recipe, self.args.version)
        report("licences in the zip", "PASS", "checked against the Qt source and Debian's files")

        # The installer: its first page shows the licence; the installed folder has it all.
        before = set(self.display.visible_windows())
        proc = self.prefix.spawn(self.args.setup)
        wizard = poll("the installer's window", lambda: sorted(
            set(self.display.visible_windows()) - before), timeout=60)[0]
        text = poll("the licence on the first page", lambda: (lambda t: t if all(
            w in t for w in ("MIT License", "Copyright (c) 2026 Vantile developers")) else None)(
                self.read_text(wizard)), timeout=20)
        check("Permission is hereby granted" in text, f"the licence page reads {text!r}")
        self.next_pages(wizard)
        found = self.finish(proc, wizard)
        check(found == 0, f"the installer ended with status {found}")
        self.check_installed(files)

    def next_pages(self, wizard):
        """Enter on the licence page (同意する) and on the folder page (インストール)."""
        for _ in ("licence", "folder"):
            before = self.display.screenshot().region(*self.box(wizard))
            self.display.xdo("mousemove", "--window", wizard, 5, 5)
            self.display.key("Return")
            poll("the installer's next page", lambda: self.display.screenshot().region(
                *self.box(wizard)) != before, timeout=20)
            time.sleep(0.3)

    def finish(self, proc, wizard):
        """Waits for the install to be done (its last step writes the entry), then closes
        the installer with Enter (閉じる); returns its status."""
        poll("the install to be done", self.entries, timeout=60)
        for _ in range(5):
            time.sleep(1)
            self.display.xdo("mousemove", "--window", wizard, 5, 5)
            self.display.key("Return")
            try:
                return proc.wait(timeout=5)
            except subprocess.TimeoutExpired:
                continue
        raise Failure("the installer did not close on Enter after the install")

    def box(self, window):
        x, y, w, h = self.display.geometry(window)
        return x, y, x + w, y + h

    def read_text(self, window):
        """The text of a window as OCR reads it from a screenshot, enlarged three times."""
        x, y, w, h = self.display.geometry(window)
        shot = os.path.join(self.workspace.root, "page.png")
        self.display.screenshot().save(shot, crop=(x, y, w, h))
        subprocess.run(["convert", shot, "-scale", "300%", shot], check=True, timeout=30)
        result = subprocess.run(["tesseract", shot, "-", "-l", "eng"], capture_output=True,
                                text=True, timeout=60)
        return " ".join(result.stdout.split())

    # -- the launchers' refusals

    def launcher(self):
        self.install(self.args.setup)
        blocker = os.path.join(self.prefix.documents(), "Vantile")
        with open(blocker, "wb") as f:
            f.write(b"not a folder")
        menu = "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\" + SHORTCUT
        self.prefix.start(menu)
        self.refused_by_launcher()
        with open(blocker, "rb") as f:
            check(f.read() == b"not a folder", "the file in the folder's place changed")

        # A file to open in a folder that is not there.
        self.prefix.start(INSTALL_DIR + r"\vantile-start.exe",
                          self.prefix.windows_path(os.path.join(self.workspace.root, "gone", "a.kq")))
        self.refused_by_launcher()

    def refused_by_launcher(self):
        launcher = Running(self.prefix, "vantile-start.exe", timeout=30)
        box = self.display.find_window(DISPLAY_NAME, timeout=60, pid=launcher.pid)
        _, _, width, _ = self.display.geometry(box)
        check(width < 500, f"a window {width} pixels wide, not the launcher's message")
        check(not self.prefix.processes("vantile.exe"), "the program started anyway")
        answer(self.display, launcher, DISPLAY_NAME)
        poll("the launcher to end after its message", lambda: not launcher.alive(), timeout=15)
        check(not self.prefix.processes("vantile.exe"), "the program started after the message")

    # -- the zip

    def zip(self):
        files = self.zip_files()
        check(NEEDED <= set(files), f"the zip lacks {sorted(NEEDED - set(files))}")
        check(not INSTALLER_ONLY & set(files), f"the zip holds {sorted(INSTALLER_ONLY & set(files))}")
        # Somewhere a user unpacks it: a folder with a blank and Japanese in its name.
        where = os.path.join(self.workspace.root, "ダウンロード 済み")
        os.mkdir(where)
        subprocess.run(["unzip", "-q", self.args.zip, "-d", where], check=True, timeout=60)
        folder = os.path.join(where, f"vantile-{self.args.version}")
        check(files_under(folder) == set(files), "unzip gives other files than the zip lists")
        self.check_stripped(folder, files)
        # As a double click in a file window: the program starts in its own folder.
        self.prefix.start("/unix", os.path.join(folder, "vantile.exe"))
        self.program = Running(self.prefix, "vantile.exe")
        drive(self.display, self.program, folder)
        self.program = None
        check(files_under(folder) == set(files) | {"point.kq"},
              f"the folder gained {sorted(files_under(folder) - set(files))}")


CASES = {"installer": Session.installer, "peruser": Session.peruser,
         "filetype": Session.filetype, "refusals": Session.refusals,
         "running": Session.running, "licences": Session.licences,
         "launcher": Session.launcher, "zip": Session.zip}


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--case", choices=sorted(CASES), required=True)
    parser.add_argument("--setup", required=True)
    parser.add_argument("--zip", required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--recipe", required=True)
    parser.add_argument("--make-packages", required=True)
    parser.add_argument("--program", required=True, help="the build's vantile.exe")
    parser.add_argument("--qt-source", required=True, help="scripts/qt-source")
    parser.add_argument("--qt-recipe", required=True, help="the Qt build's vantile-recipe.txt")
    args = parser.parse_args()
    for package in (args.setup, args.zip):
        if not os.path.isfile(package):
            report(args.case, "FAIL", f"{package} is missing (make windows-package)")
            return 1
        if os.path.getmtime(package) < os.path.getmtime(args.program):
            report(args.case, "FAIL", f"{package} is older than {args.program} (make windows-package)")
            return 1
    xdesk.watchdog(280)
    try:
        session = Session(args)
    except Failure as error:
        report("setup", "FAIL", str(error))
        xdesk.kill_all()
        return 1
    return xdesk.run_steps(session, [(args.case, CASES[args.case])])


if __name__ == "__main__":
    sys.exit(main())
