"""The file type of the point files, as a desktop sees it once `cmake --install` has put the
files in place: the MIME database names it, and opening a file through the desktop entry, as
a launcher does, starts the program in that file's folder."""

import os
import signal
import subprocess
import sys
import xml.etree.ElementTree as ET

import pkgcheck
from pkgcheck import check, run

XML_LANG = "{http://www.w3.org/XML/1998/namespace}lang"
# The first record of a point file, in code page 932: "点A",2.5,3
RECORD = b'"\x93\x5fA",2.5,3\r\n'


def desktop_env(scratch, prefix):
    """The variables of a desktop session's view of the data folders, with the installed tree first and no
    user folder of its own. GNOME's, so that xdg-mime asks GIO, which reads the MIME
    database, rather than `file`, which knows nothing of the program."""
    home = pkgcheck.fresh(os.path.join(scratch, "home"))
    return dict(XDG_DATA_DIRS=f"{prefix}/share:/usr/share", XDG_DATA_HOME=f"{home}/.local/share",
               XDG_CONFIG_HOME=f"{home}/.config", XDG_CURRENT_DESKTOP="GNOME", HOME=home,
               GIO_USE_VFS="local",
               # No session bus: GIO must not start one that outlives the test.
               DBUS_SESSION_BUS_ADDRESS="unix:path=/dev/null/no-session-bus")


def check_definition(prefix):
    """The type's own file: the glob, both comments and the program's icon."""
    root = ET.parse(os.path.join(prefix, pkgcheck.MIME_FILE)).getroot()
    ns = {"m": "http://www.freedesktop.org/standards/shared-mime-info"}
    types = root.findall("m:mime-type", ns)
    check([t.get("type") for t in types] == [pkgcheck.MIME_TYPE], f"types {types}")
    kind = types[0]
    check([g.get("pattern") for g in kind.findall("m:glob", ns)] == ["*.kq"], "glob is not *.kq")
    comments = {c.get(XML_LANG): c.text for c in kind.findall("m:comment", ns)}
    check(comments == {None: "Vantile point table", "ja": "点の座標データ"},
          f"comments {comments}")
    icons = [i.get("name") for i in kind.findall("m:icon", ns)]
    check(icons == ["vantile"], f"icons {icons}")


def checks(args):
    scratch = pkgcheck.fresh(args.scratch)
    prefix = os.path.join(scratch, "prefix")
    env = dict(os.environ)
    env.pop("DESTDIR", None)
    run([args.cmake, "--install", args.build_dir, "--prefix", prefix], env=env)
    check_definition(prefix)
    print("PASS the type: *.kq, Japanese and English comments, the program's icon")

    # What the packages' triggers do on Debian: compile the type definitions into the MIME
    # database, and index the desktop entries by the types they open.
    run(["update-mime-database", os.path.join(prefix, "share/mime")])
    run(["update-desktop-database", os.path.join(prefix, "share/applications")])
    variables = desktop_env(scratch, prefix)
    session = {k: v for k, v in os.environ.items() if not k.startswith("XDG_")}
    session.update(variables)
    folder = pkgcheck.fresh(os.path.join(scratch, "点 データ"))
    point_file = os.path.join(folder, "point.kq")
    with open(point_file, "wb") as f:
        f.write(RECORD)
    kind = run(["xdg-mime", "query", "filetype", point_file], env=session).strip()
    check(kind == pkgcheck.MIME_TYPE, f"xdg-mime query filetype says {kind!r}")
    print(f"PASS xdg-mime query filetype: {kind}")
    desktop = os.path.join(prefix, pkgcheck.DESKTOP_FILE)
    default = run(["gio", "mime", pkgcheck.MIME_TYPE], env=session)
    check(os.path.basename(desktop) in default,
          f"no application opens {pkgcheck.MIME_TYPE}:\n{default}")
    print("PASS the desktop entry opens the type")

    # Opening the file as a launcher does: the entry's Exec line, the file put in for %f.
    cwd = pkgcheck.fresh(os.path.join(scratch, "elsewhere"))
    launch = pkgcheck.probe_env(os.path.abspath(args.quitprobe), **variables)
    # gio returns at once; the program it starts holds the pipes until it ends. Its own group
    # lets the test end it, should it not quit.
    proc = subprocess.Popen(["gio", "launch", desktop, point_file], cwd=cwd, env=launch,
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                            start_new_session=True)
    try:
        log, _ = proc.communicate(timeout=60)
    except subprocess.TimeoutExpired:
        os.killpg(proc.pid, signal.SIGKILL)
        proc.communicate()
        raise pkgcheck.Failure("the program opened with gio launch did not end within 60 s")
    shown = pkgcheck.shown_folder(log)
    check(shown, f"gio launch ended with {proc.returncode}, no main window:\n{log}")
    check(os.path.realpath(shown) == os.path.realpath(folder),
          f"opening {point_file} started the program in {shown}")
    print(f"PASS gio launch of the entry on a .kq starts the program in the file's folder")


if __name__ == "__main__":
    sys.exit(pkgcheck.main(checks, "--cmake", "--build-dir", "--scratch", "--quitprobe"))
