"""The licences/ folder of a Windows package against what it has to hold: each third-party
part of Qt that its README.txt lists, with the licence files and copyright of that part's
qt_attribution.json in the Qt source that was built, word for word; the parts that the
configuration must and must not have, the first also found in the DLL that holds them;
Qt's own licence texts; the compiler runtime's notices as Debian ships them; and the source
of the Qt build named as its recipe says.

  check_all(files, source, recipe_path, version)   files: {name in the package: bytes}
"""

import json
import os
import re
import subprocess

from xdesk import check

# (attribution id, the DLL it is built into, bytes of its code found there, or None)
PRESENT = [
    ("freetype", "Qt6Gui.dll", b"FREETYPE_PROPERTIES"),
    ("harfbuzz-ng", "Qt6Gui.dll", None),
    ("libpng", "Qt6Gui.dll", b"libpng warning"),
    ("zlib", "Qt6Core.dll", b" inflate {Version} Copyright"),
    ("pcre2", "Qt6Core.dll", b"PCRE2_USE_OFFSET_LIMIT"),
    ("doubleconversion", "Qt6Core.dll", None),
    ("unicode-character-database", "Qt6Core.dll", None),
    ("unicode-cldr", "Qt6Core.dll", None),
    ("grayraster", "Qt6Gui.dll", None),
]
# (attribution id, why the shipped files have none of it, bytes of its code, or None)
ABSENT = [
    ("libjpeg", "JPEG is configured off", b"Not a JPEG file"),
    ("md4c", "Markdown is configured off", None),
    ("VulkanMemoryAllocator", "Vulkan is configured off", None),
    ("opengl-headers", "OpenGL is configured off", None),
    ("libpsl", "the network module is not built", None),
    ("libdbus-1-headers", "D-Bus is configured off", None),
    ("xcb-xinput", "X11 only", None),
    ("forkfd", "Unix only", None),
    ("qeventdispatcher_cf", "macOS only", None),
    ("valgrind", "QtTest is not shipped", None),
    ("catch2", "Qt's own tests", None),
    ("extra-cmake-modules", "build scripts only", None),
]
QT_TEXTS = ("LGPL-3.0-only", "GPL-3.0-only")
RUNTIME = ("libstdc++-6.dll", "libgcc_s_seh-1.dll", "libwinpthread-1.dll")
COMPILER = "x86_64-w64-mingw32-g++-posix"


def attributions(source):
    """{id: (folder, entry)} of every qt_attribution.json of the source tree."""
    found = {}
    for folder, _, names in os.walk(source):
        if "qt_attribution.json" in names:
            with open(os.path.join(folder, "qt_attribution.json"), encoding="utf-8") as f:
                data = json.loads(f.read(), strict=False)
            for entry in data if isinstance(data, list) else [data]:
                found[entry["Id"]] = (folder, entry)
    return found


def readme_text(files):
    raw = files["licenses/README.txt"]
    check(raw.startswith(b"\xef\xbb\xbf") and b"\r\n" in raw and b"\n\n" not in raw,
          "licenses/README.txt is not UTF-8 with a byte order mark and CR LF")
    return raw[3:].decode("utf-8").replace("\r\n", "\n")


def check_parts(files, source):
    text = readme_text(files)
    listed = set(re.findall(r"qt\\([\w.-]+)\.txt", text))
    present = {name[len("licenses/qt/"):-len(".txt")] for name in files
               if name.startswith("licenses/qt/")}
    check(listed == present, f"README.txt lists {sorted(listed - present)} without a file, "
                             f"and not {sorted(present - listed)}")
    known = attributions(source)
    unknown = sorted(listed - set(known))
    check(not unknown, f"no qt_attribution.json of the source has the ids {unknown}")
    for part in sorted(listed):
        folder, entry = known[part]
        notice = files[f"licenses/qt/{part}.txt"]
        check(entry["Name"].encode() in notice, f"qt/{part}.txt does not name {entry['Name']}")
        for line in entry.get("Copyright", "").strip().splitlines():
            check(line.strip().encode() in notice, f"qt/{part}.txt lacks the copyright {line!r}")
        names = list(entry.get("LicenseFiles") or
                     ([entry["LicenseFile"]] if "LicenseFile" in entry else []))
        for name in names + ([entry["CopyrightFile"]] if "CopyrightFile" in entry else []):
            with open(os.path.join(folder, name), "rb") as f:
                check(f.read() in notice, f"qt/{part}.txt lacks the text of {name}")
        licence = entry.get("LicenseId") or entry["License"]
        check(f": {licence}, qt\\{part}.txt" in text, f"README.txt does not give {part} as {licence}")

    dlls = {name: data for name, data in files.items() if name.endswith(".dll")}
    for part, dll, code in PRESENT:
        check(part in listed, f"{part} is in the build, and not in the notices")
        where = files[f"licenses/qt/{part}.txt"].decode("utf-8").split("\nIn: ", 1)[1].split("\n")[0]
        check(dll in where.split(", "), f"qt/{part}.txt says it is in {where}, not {dll}")
        if code:
            code = code.replace(b"{Version}", known[part][1].get("Version", "").encode())
            check(code in dlls[dll], f"{dll} holds no {code!r} of {part}")
    for part, why, code in ABSENT:
        check(part in known, f"the source has no attribution {part} any more")
        check(part not in listed, f"the notices list {part}, yet {why}")
        if code:
            holders = [name for name, data in dlls.items() if code in data]
            check(not holders, f"{holders} hold {code!r} of {part}, yet {why}")
    return listed


def check_qt_texts(files, source):
    for name in QT_TEXTS:
        with open(os.path.join(source, "LICENSES", f"{name}.txt"), "rb") as f:
            check(files.get(f"licenses/{name}.txt") == f.read(),
                  f"licenses/{name}.txt is not Qt's LICENSES/{name}.txt")


def check_runtime(files):
    """Debian's copyright file of each package that a runtime DLL comes from, and the GCC
    Runtime Library Exception as that file holds it."""
    shipped = {data for name, data in files.items() if name.startswith("licenses/runtime/")}
    for dll in RUNTIME:
        path = subprocess.run([COMPILER, f"-print-file-name={dll}"], capture_output=True,
                              text=True, check=True).stdout.strip()
        if not os.path.isabs(path):
            path = os.path.join("/usr/x86_64-w64-mingw32/lib", dll)
        owner = subprocess.run(["dpkg", "-S", os.path.realpath(path)], capture_output=True,
                               text=True)
        check(owner.returncode == 0, f"no Debian package holds {path}")
        package = owner.stdout.split(":", 1)[0]
        with open(f"/usr/share/doc/{package}/copyright", "rb") as f:
            check(f.read() in shipped, f"licenses/runtime/ lacks Debian's copyright of {package}")
    exception = files["licenses/runtime/GCC-RUNTIME-LIBRARY-EXCEPTION-3.1.txt"]
    check(exception.startswith(b"GCC RUNTIME LIBRARY EXCEPTION") and b"Version 3.1" in exception,
          "the runtime exception is not the GCC Runtime Library Exception 3.1")
    check(any(exception.strip() in data for data in shipped if data != exception),
          "the runtime exception is not the one of GCC's copyright file")


def check_source(files, recipe_path, version):
    """README.txt names the source file, the source package and every patch and flag."""
    text = readme_text(files)
    with open(recipe_path, encoding="utf-8") as f:
        recipe = f.read().splitlines()
    check(f"vantile-{version}-win64-source.tar.xz" in text, "README.txt names no source file")
    for line in recipe:
        word, _, rest = line.partition(" ")
        if word in ("qt6-base", "patch", "flag"):
            check(rest in text, f"README.txt does not give the {word} {rest}")


def check_all(files, source, recipe_path, version):
    listed = check_parts(files, source)
    check_qt_texts(files, source)
    check_runtime(files)
    check_source(files, recipe_path, version)
    return listed
