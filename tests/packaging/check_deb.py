"""The Debian package from CPack: its control fields, its files once unpacked with dpkg -x,
and one start-up and quit of the program it installs."""

import os
import re
import subprocess
import sys

import pkgcheck
from pkgcheck import check, run

# What the binary cannot show by linking: the platform plugins for X11 and for Wayland, the
# font, Qt's Japanese texts.
UNLINKED_DEPENDS = {"qt6-qpa-plugins", "qt6-wayland", "fonts-ipafont-gothic",
                    "qt6-translations-l10n"}
# Typing Japanese: a framework that reaches a Qt 6 program; the engine is the user's choice.
RELATIONS = {
    "Recommends": [{"ibus", "fcitx5-frontend-qt6"}],
    "Suggests": [{"ibus-mozc", "fcitx5-mozc"}],
}


def relations(field):
    """A relation field as a list of (alternative names, version constraints) per item."""
    items = []
    for item in filter(None, (i.strip() for i in field.split(","))):
        names, versions = set(), []
        for alternative in item.split("|"):
            name, _, version = alternative.strip().partition("(")
            names.add(name.strip())
            versions.append(version.rstrip(")").strip())
        items.append((names, versions))
    return items


def linked_packages(binary):
    """The packages that hold the shared libraries the binary needs directly."""
    needed = re.findall(r"\(NEEDED\)\s+Shared library: \[(.+?)\]",
                        run(["readelf", "-d", binary]))
    check(needed, f"{binary} needs no shared library at all?")
    resolved = dict(re.findall(r"^\s*(\S+) => (\S+)", run(["ldd", binary]), re.M))
    packages = set()
    for soname in needed:
        check(soname in resolved, f"ldd does not resolve {soname}")
        packages.add(owning_package(resolved[soname]))
    return packages


def owning_package(path):
    # With /lib merged into /usr/lib, dpkg knows a library under only one of the two names.
    real = os.path.realpath(path)
    for candidate in dict.fromkeys([path, real, *(p.removeprefix("/usr") for p in (path, real)),
                                    *("/usr" + p for p in (path, real))]):
        result = subprocess.run(["dpkg", "-S", candidate], capture_output=True, text=True)
        if result.returncode == 0:
            return result.stdout.split(":")[0].strip()
    raise pkgcheck.Failure(f"no package holds {path}")


def check_control(deb, binary):
    field = lambda name: pkgcheck.control_field(deb, name)
    check(field("Package") == "vantile", f"Package is {field('Package')!r}")
    arch = run(["dpkg", "--print-architecture"]).strip()
    check(field("Architecture") == arch, f"Architecture {field('Architecture')!r}, not {arch}")
    check(field("Version"), "no Version")
    check(field("Section") == "math", f"Section is {field('Section')!r}")
    maintainer = field("Maintainer")
    check("<" in maintainer and "@" in maintainer and maintainer.endswith(">"),
          f"Maintainer {maintainer!r} is not 'name <address>'")
    description = field("Description").split("\n")
    check(description[0] and len(description) > 1, "Description lacks a summary and body")

    depends = relations(field("Depends"))
    check(all(len(names) == 1 for names, _ in depends), f"Depends has alternatives: {depends}")
    versions = {next(iter(names)): v[0] for names, v in depends}
    linked = linked_packages(binary)
    print(f"the binary links libraries from {sorted(linked)}")
    expected = linked | UNLINKED_DEPENDS
    check(set(versions) == expected,
          f"Depends: missing {sorted(expected - set(versions))}, "
          f"unexpected {sorted(set(versions) - expected)}")
    # Built against a library, the package needs at least that version of it.
    unversioned = sorted(p for p in linked if not versions[p].startswith(">="))
    check(not unversioned, f"Depends on linked {unversioned} without a minimum version")
    for name, wanted in RELATIONS.items():
        found = [names for names, _ in relations(field(name))]
        check(found == wanted, f"{name}: {found}, expected {wanted}")


def check_listing(deb):
    """Owned by root, 0755 for the programs and folders, 0644 for the rest."""
    for line in run(["dpkg-deb", "-c", deb]).splitlines():
        mode, owner, _size, _date, _time, path = line.split(None, 5)
        check(owner == "root/root", f"{path} is owned by {owner}")
        if mode.startswith("d") or path.endswith(("/bin/vantile", "/" + pkgcheck.LAUNCHER)):
            check(mode[1:] == "rwxr-xr-x", f"{path} has mode {mode}")
        else:
            check(mode == "-rw-r--r--", f"{path} has mode {mode}")


def start_and_quit(binary, quitprobe, folder):
    """Starts the installed program offscreen in an empty folder; it must quit through its
    menu item "終了" with status 0 and leave the folder empty."""
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen", LC_ALL="C.UTF-8", LANG="C.UTF-8",
               LD_PRELOAD=quitprobe)
    for name in ("DISPLAY", "WAYLAND_DISPLAY", "QT_SCALE_FACTOR"):
        env.pop(name, None)
    try:
        result = subprocess.run([binary], cwd=folder, env=env, capture_output=True,
                                text=True, timeout=60)
    except subprocess.TimeoutExpired:
        raise pkgcheck.Failure("the installed program did not end within 60 s") from None
    log = result.stdout + result.stderr
    check(result.returncode != 97, f"the probe gave up:\n{log}")
    check("quitprobe: main window shown" in log, f"the main window never came up:\n{log}")
    check(result.returncode == 0, f"exit status {result.returncode} after 終了:\n{log}")
    check(not os.listdir(folder), f"the program left files behind: {os.listdir(folder)}")


def checks(args):
    scratch = pkgcheck.fresh(args.scratch)
    deb = pkgcheck.the_deb(args.deb_dir)
    root = pkgcheck.unpack(deb, os.path.join(scratch, "root"))
    binary = os.path.join(root, "usr/bin/vantile")
    check_control(deb, binary)
    print("PASS control fields")
    check_listing(deb)
    print("PASS file owners and modes")
    pkgcheck.check_install(root, "/usr")
    print("PASS unpacked files")
    folder = pkgcheck.fresh(os.path.join(scratch, "cwd"))
    start_and_quit(binary, args.quitprobe, folder)
    print("PASS installed program starts and quits through 終了")


if __name__ == "__main__":
    sys.exit(pkgcheck.main(checks, "--deb-dir", "--scratch", "--quitprobe"))
