#!/usr/bin/env python3
"""The Windows packages as a user meets them, under Wine, each case in a fresh private Wine
prefix with an X server of its own:

  installer  install silently; the files, the Start menu shortcut and the entry in the list
             of installed programs; start the program as the shortcut does and use it;
             install a later version over it, and the same one again (one entry each time);
             uninstall silently: nothing of it stays, the saved point file does.
  launcher   the shortcut's launcher refuses a file where its folder should be.
  zip        unzip into a folder, start the program there as a double click does, use it:
             the point file is saved beside the program.

Every process started here (Xvfb, the Wine server and the processes of the prefix, the
program) is ended by its id, however the case ends.

  installer.py --case CASE --setup EXE --zip ZIP --version X.Y.Z --recipe JSON
"""

import argparse
import json
import os
import shutil
import signal
import struct
import subprocess
import sys
import zipfile

sys.dont_write_bytecode = True  # keep the source tree clean
here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "e2e"))
sys.path.insert(0, here)

import xdesk  # noqa: E402
from xdesk import Display, Failure, Workspace, check, poll, report  # noqa: E402
from scenario import EXPECTED_FILE, answer, drive  # noqa: E402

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

    # -- the installer

    def install(self, setup):
        self.prefix.wine(setup, "/S", timeout=120)

    def installed_files(self):
        return files_under(self.prefix.unix(INSTALL_DIR))

    def entries(self):
        """(key, values) of every entry in the list of installed programs that names us."""
        found = []
        for root in (UNINSTALL, UNINSTALL_32):
            for key, values in self.prefix.registry(root).items():
                if values.get("DisplayName") == DISPLAY_NAME or "vantile" in key.lower():
                    found.append((key, values))
        return found

    def check_entry(self, version, files):
        entries = self.entries()
        check(len(entries) == 1, f"{len(entries)} entries in the list of installed programs: "
                                 f"{[key for key, _ in entries]}")
        key, values = entries[0]
        check(key == UNINSTALL + "\\Vantile", f"the entry is {key}")
        program = os.path.join(self.prefix.unix(INSTALL_DIR), "vantile.exe")
        uninstaller = f'"{INSTALL_DIR}\\uninstall.exe"'
        packed = sum(os.path.getsize(os.path.join(self.prefix.unix(INSTALL_DIR), f))
                     for f in files - {"uninstall.exe"})
        wanted = {
            "DisplayName": DISPLAY_NAME,
            "DisplayVersion": version,
            "DisplayIcon": INSTALL_DIR + r"\vantile.exe,0",
            "Publisher": version_string(program, "CompanyName"),
            "InstallLocation": INSTALL_DIR,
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

    def check_installed(self, expected):
        """Program Files holds exactly the package's files, byte for byte, and the two of the
        installer; and the Start menu exactly the one shortcut."""
        files = self.installed_files()
        check(files == set(expected) | INSTALLER_ONLY,
              f"Program Files holds more {sorted(files - set(expected) - INSTALLER_ONLY)}, "
              f"lacks {sorted((set(expected) | INSTALLER_ONLY) - files)}")
        folder = self.prefix.unix(INSTALL_DIR)
        for name, data in expected.items():
            with open(os.path.join(folder, name), "rb") as f:
                check(f.read() == data, f"the installed {name} is not the package's")
        added = self.prefix.start_menu_entries() - self.menu_before
        shortcut = os.path.join(self.prefix.start_menus()[0], "Programs", SHORTCUT)
        check(added == {shortcut}, f"the Start menu gained {sorted(added)}")
        return files

    def installer(self):
        self.menu_before = self.prefix.start_menu_entries()
        check(not self.entries(), "the new prefix already lists the program")
        expected = self.zip_files()
        check(NEEDED <= set(expected), f"the package lacks {sorted(NEEDED - set(expected))}")
        self.install(self.args.setup)
        files = self.check_installed(expected)
        self.check_stripped(self.prefix.unix(INSTALL_DIR), files)

        # The shortcut: the launcher, with the program's icon, in the folder it is installed in.
        link = read_lnk(os.path.join(self.prefix.start_menus()[0], "Programs", SHORTCUT))
        check(link["target"] == INSTALL_DIR + r"\vantile-start.exe", f"the shortcut starts {link['target']}")
        check(link.get("icon") == INSTALL_DIR + r"\vantile.exe" and link["icon_index"] == 0,
              f"the shortcut's icon is {link.get('icon')!r}, number {link['icon_index']}")
        check(link.get("working_dir") == INSTALL_DIR, f"the shortcut starts in {link.get('working_dir')!r}")
        check(link.get("arguments", "") == "", f"the shortcut passes {link.get('arguments')!r}")
        check(link["show"] == 1, f"the shortcut's window state is {link['show']}, not normal")
        check(link.get("description") == "方眼紙に名前つきの点を打つ",
              f"the shortcut's comment is {link.get('description')!r}")
        self.check_entry(self.args.version, files)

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

        # Removed silently, as the system does it: the quiet uninstall command of the entry.
        command = self.entries()[0][1]["QuietUninstallString"]
        program, _, arguments = command[1:].partition('" ')
        self.prefix.wine(program, *arguments.split())
        self.prefix.settle()
        check(not os.path.exists(self.prefix.unix(INSTALL_DIR)),
              f"Program Files\\Vantile stays, with {sorted(files_under(self.prefix.unix(INSTALL_DIR)))}")
        check(self.prefix.start_menu_entries() == self.menu_before,
              f"the Start menu keeps {sorted(self.prefix.start_menu_entries() - self.menu_before)}")
        check(not self.entries(), "the list of installed programs still names it")
        for root in ("HKEY_LOCAL_MACHINE", "HKEY_CURRENT_USER"):
            keys = self.prefix.registry(root, must_exist=True)
            check(len(keys) > 50, f"{root} read as {len(keys)} keys")
            left = [key for key, values in keys.items()
                    if "vantile" in (key + repr(values)).lower() or "グラフ用紙" in repr(values)]
            check(not left, f"the registry keeps {left}")
        with open(os.path.join(folder, "point.kq"), "rb") as f:
            check(f.read() == saved == EXPECTED_FILE, "the saved point.kq changed on removal")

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

    # -- the launcher's refusal

    def launcher(self):
        self.install(self.args.setup)
        blocker = os.path.join(self.prefix.documents(), "Vantile")
        with open(blocker, "wb") as f:
            f.write(b"not a folder")
        menu = "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\" + SHORTCUT
        self.prefix.start(menu)
        launcher = Running(self.prefix, "vantile-start.exe", timeout=30)
        box = self.display.find_window(DISPLAY_NAME, timeout=60, pid=launcher.pid)
        _, _, width, _ = self.display.geometry(box)
        check(width < 500, f"a window {width} pixels wide, not the launcher's message")
        check(not self.prefix.processes("vantile.exe"), "the program started anyway")
        with open(blocker, "rb") as f:
            check(f.read() == b"not a folder", "the file in the folder's place changed")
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


CASES = {"installer": Session.installer, "launcher": Session.launcher, "zip": Session.zip}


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
