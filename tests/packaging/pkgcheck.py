"""What an installed copy of the program must look like, wherever it was installed."""

import argparse
import glob
import gzip
import os
import re
import shutil
import stat
import struct
import subprocess
import xml.etree.ElementTree as ET

ICON_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)
SCALABLE_ICON = "share/icons/hicolor/scalable/apps/vantile.svg"
# The software-centre component id; the desktop entry and the metadata are named after it.
APP_ID = "invalid.vantile.vantile"
DESKTOP_FILE = f"share/applications/{APP_ID}.desktop"
METAINFO_FILE = f"share/metainfo/{APP_ID}.metainfo.xml"
MANUAL_PAGE = "share/man/man1/vantile.1.gz"  # English, also for the C locale
MANUAL_PAGE_JA = "share/man/ja/man1/vantile.1.gz"
MIME_FILE = "share/mime/packages/vantile.xml"
MIME_TYPE = "application/x-vantile-points"
LAUNCHER = "libexec/vantile/vantile-open"
CHANGELOG = "share/doc/vantile/changelog.gz"
COPYRIGHT = "share/doc/vantile/copyright"

# Paths below the installation prefix; nothing else may be installed.
EXPECTED_FILES = {
    "bin/vantile",
    LAUNCHER,
    DESKTOP_FILE,
    METAINFO_FILE,
    MANUAL_PAGE,
    MANUAL_PAGE_JA,
    MIME_FILE,
    SCALABLE_ICON,
    CHANGELOG,
    COPYRIGHT,
    *(f"share/icons/hicolor/{n}x{n}/apps/vantile.png" for n in ICON_SIZES),
}

DESKTOP_KEYS = {
    "Type": "Application",
    "Name": "Vantile -グラフ用紙",
    "Icon": "vantile",
    "MimeType": MIME_TYPE + ";",
    "Terminal": "false",
    "Categories": "Education;Math;",
    # Desktops match the window to this entry by the program's name, not by the file name.
    "StartupWMClass": "vantile",
}


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def main(checks, *options):
    """Runs checks(args), the given options all required: 0, or 1 with the first failure."""
    parser = argparse.ArgumentParser()
    for option in options:
        parser.add_argument(option, required=True)
    args = parser.parse_args()
    try:
        checks(args)
    except Failure as error:
        print(f"FAIL {error}")
        return 1
    return 0


def fresh(path):
    shutil.rmtree(path, ignore_errors=True)
    os.makedirs(path)
    return path


def run(argv, timeout=120, **kwargs):
    """stdout of a command that must succeed."""
    result = subprocess.run(argv, capture_output=True, text=True, timeout=timeout, **kwargs)
    check(result.returncode == 0,
          f"{' '.join(argv)} failed ({result.returncode}):\n{result.stdout}{result.stderr}")
    return result.stdout


def the_deb(folder):
    """The one package the build step left in folder."""
    debs = glob.glob(os.path.join(folder, "*.deb"))
    check(len(debs) == 1, f"expected one .deb in {folder}, found {debs}")
    return debs[0]


def control_field(deb, name):
    return run(["dpkg-deb", "-f", deb, name]).strip()


def unpack(deb, root):
    fresh(root)
    run(["dpkg", "-x", deb, root])
    return root


def read_gzip_9n(path):
    """The text of a file compressed as `gzip -9n` does: best compression, and neither a
    file name nor a time stamp in the header, so that the bytes depend on the text alone."""
    with open(path, "rb") as f:
        data = f.read()
    check(data[:3] == b"\x1f\x8b\x08", f"{path} is not gzip")
    flags, mtime, xfl = data[3], struct.unpack("<I", data[4:8])[0], data[8]
    check(not flags & 0x08, f"{path} holds a file name (gzip without -n)")
    check(mtime == 0, f"{path} holds a time stamp (gzip without -n)")
    check(xfl == 2, f"{path} is not compressed with -9 (extra flags {xfl})")
    return gzip.decompress(data)


def files_under(root):
    """Relative paths of every non-directory entry below root."""
    found = set()
    for dirpath, _, names in os.walk(root):
        for name in names:
            found.add(os.path.relpath(os.path.join(dirpath, name), root))
    return found


def check_tree(root, prefix):
    """Exactly the expected files exist below root, all of them under root/prefix."""
    prefix = prefix.strip("/")
    expected = {os.path.join(prefix, f) if prefix else f for f in EXPECTED_FILES}
    found = files_under(root)
    check(found == expected,
          f"installed files differ: missing {sorted(expected - found)}, "
          f"unexpected {sorted(found - expected)}")


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    check(head[:8] == b"\x89PNG\r\n\x1a\n" and head[12:16] == b"IHDR", f"{path} is not a PNG")
    return struct.unpack(">II", head[16:24])


def parse_desktop(path):
    """The [Desktop Entry] group as a dict; fails on lines a desktop file may not hold."""
    with open(path, "rb") as f:
        raw = f.read()
    try:
        text = raw.decode("utf-8")
    except UnicodeDecodeError as error:
        raise Failure(f"{path} is not UTF-8: {error}") from None
    check(text.endswith("\n"), f"{path} does not end with a newline")
    group, entry = None, {}
    for number, line in enumerate(text.split("\n")[:-1], 1):
        if not line or line.startswith("#"):
            continue
        if line.startswith("[") and line.endswith("]"):
            check(group is not None or line == "[Desktop Entry]",
                  f"{path}:{number}: the first group must be [Desktop Entry]")
            group = line[1:-1]
            continue
        check(group is not None, f"{path}:{number}: key before the first group")
        check("=" in line, f"{path}:{number}: not a key=value line: {line!r}")
        key, value = line.split("=", 1)
        check(key == key.strip() and key, f"{path}:{number}: bad key {key!r}")
        if group == "Desktop Entry":
            check(key not in entry, f"{path}:{number}: {key} given twice")
            entry[key] = value
    return entry


def check_desktop(path, launcher):
    """The entry's keys; Exec runs the launcher, as installed, on the one file opened."""
    entry = parse_desktop(path)
    for key, value in {**DESKTOP_KEYS, "Exec": f"{launcher} %f"}.items():
        check(entry.get(key) == value,
              f"desktop entry {key}: expected {value!r}, found {entry.get(key)!r}")
    validator = shutil.which("desktop-file-validate")
    if validator:
        result = subprocess.run([validator, path], capture_output=True, text=True, timeout=30)
        check(result.returncode == 0 and not result.stdout.strip(),
              f"desktop-file-validate: {result.stdout}{result.stderr}")
    else:
        print("desktop-file-validate not installed; checked the entry by hand only")


def rgba(path, scale=1):
    """The pixels of an image as RGBA bytes, optionally enlarged by pixel repetition."""
    # ImageMagick's own, where a wrapper of it may stand first on the PATH.
    argv = ["/usr/bin/convert" if os.path.exists("/usr/bin/convert") else "convert", path]
    if scale != 1:
        argv += ["-scale", f"{scale * 100}%"]
    result = subprocess.run(argv + ["-depth", "8", "rgba:-"], capture_output=True, timeout=60)
    check(result.returncode == 0, f"convert {path}: {result.stderr.decode(errors='replace')}")
    return result.stdout


def check_icons(base):
    """Each size is a PNG of that size, drawn for it: none is a smaller one enlarged."""
    path = lambda n: os.path.join(base, f"share/icons/hicolor/{n}x{n}/apps/vantile.png")
    for n in ICON_SIZES:
        check(png_size(path(n)) == (n, n), f"{path(n)} is {png_size(path(n))}, expected {n}x{n}")
    for big in ICON_SIZES:
        for small in ICON_SIZES:
            if small < big and big % small == 0:
                check(rgba(path(big)) != rgba(path(small), big // small),
                      f"the {big}x{big} icon is the {small}x{small} one enlarged")
    svg = ET.parse(os.path.join(base, SCALABLE_ICON)).getroot()
    check(svg.tag == "{http://www.w3.org/2000/svg}svg" and svg.get("viewBox"),
          f"{SCALABLE_ICON} is not an SVG picture with a viewBox")


def check_install(root, prefix):
    """The whole installation below root/prefix: files, modes, icons and the desktop entry.
    The installed files name each other by where they end up: prefix, or root itself."""
    check_tree(root, prefix)
    base = os.path.join(root, prefix.strip("/"))
    final = prefix.rstrip("/") if prefix else root
    programs = {"bin/vantile", LAUNCHER}
    binary = os.path.join(base, "bin/vantile")
    for rel in programs:
        mode = os.stat(os.path.join(base, rel)).st_mode
        check(stat.S_ISREG(mode) and mode & 0o111 == 0o111, f"{rel} is not executable by all")
    with open(binary, "rb") as f:
        check(f.read(4) == b"\x7fELF", f"{binary} is not an ELF program")
    with open(os.path.join(base, LAUNCHER), encoding="utf-8") as f:
        launcher = f.read()
    check(f'program="{final}/bin/vantile"\n' in launcher and 'exec "$program"' in launcher,
          f"{LAUNCHER} does not start {final}/bin/vantile:\n{launcher}")
    check_icons(base)
    for rel in EXPECTED_FILES - programs:
        mode = os.stat(os.path.join(base, rel)).st_mode
        check(mode & 0o444 == 0o444 and not mode & 0o111,
              f"{rel} has mode {oct(mode & 0o777)}; data files are 0644")
    check_desktop(os.path.join(base, DESKTOP_FILE), f"{final}/{LAUNCHER}")


def probe_env(quitprobe, **extra):
    """The environment for one start-up and quit through the probe, without a display."""
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen", LC_ALL="C.UTF-8", LANG="C.UTF-8",
               LD_PRELOAD=quitprobe)
    for name in ("DISPLAY", "WAYLAND_DISPLAY", "QT_SCALE_FACTOR"):
        env.pop(name, None)
    env.update(extra)
    return env


def shown_folder(log):
    """The folder the probe saw the program run in, or None if its window never came up."""
    # A folder's name may hold newlines.
    found = re.search(r"quitprobe: main window shown in (.*?), choosing 終了\n", log, re.S)
    return found[1] if found else None
