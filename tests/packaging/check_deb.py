"""The Debian package from CPack: its control fields, its files once unpacked with dpkg -x,
and one start-up and quit of the program it installs."""

import argparse
import glob
import os
import subprocess
import sys

import pkgcheck
from pkgcheck import check

REQUIRED_DEPENDS = {"libqt6core6", "libqt6gui6", "libqt6widgets6", "qt6-qpa-plugins",
                    "fonts-ipafont-gothic"}


def run(argv, timeout=120, **kwargs):
    result = subprocess.run(argv, capture_output=True, text=True, timeout=timeout, **kwargs)
    check(result.returncode == 0,
          f"{' '.join(argv)} failed ({result.returncode}):\n{result.stdout}{result.stderr}")
    return result.stdout


def build_deb(cpack, build_dir, out):
    # CPack runs the build tool once more (its preinstall step); under `make test` it must not
    # inherit the outer make's job server, whose descriptors are closed by then.
    env = {k: v for k, v in os.environ.items() if k not in ("MAKEFLAGS", "MFLAGS", "MAKELEVEL")}
    run([cpack, "-G", "DEB", "--config", os.path.join(build_dir, "CPackConfig.cmake"),
         "-B", out], timeout=240, env=env)
    debs = glob.glob(os.path.join(out, "*.deb"))
    check(len(debs) == 1, f"expected one .deb in {out}, found {debs}")
    return debs[0]


def dependency_names(depends):
    """Package names of a Depends field, version constraints dropped; alternatives kept apart."""
    names = set()
    for item in depends.split(","):
        for alternative in item.split("|"):
            names.add(alternative.split("(")[0].strip())
    return names


def check_control(deb):
    field = lambda name: run(["dpkg-deb", "-f", deb, name]).strip()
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
    depends = dependency_names(field("Depends"))
    check(depends == REQUIRED_DEPENDS,
          f"Depends: missing {sorted(REQUIRED_DEPENDS - depends)}, "
          f"unexpected {sorted(depends - REQUIRED_DEPENDS)}")


def check_listing(deb):
    """Owned by root, 0755 for the program and folders, 0644 for the rest."""
    for line in run(["dpkg-deb", "-c", deb]).splitlines():
        mode, owner, _size, _date, _time, path = line.split(None, 5)
        check(owner == "root/root", f"{path} is owned by {owner}")
        if mode.startswith("d") or path.endswith("/bin/vantile"):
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


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cpack", required=True)
    parser.add_argument("--build-dir", required=True)
    parser.add_argument("--scratch", required=True)
    parser.add_argument("--quitprobe", required=True)
    args = parser.parse_args()
    scratch = pkgcheck.fresh(args.scratch)
    try:
        deb = build_deb(args.cpack, args.build_dir, os.path.join(scratch, "out"))
        print(f"built {os.path.basename(deb)}")
        check_control(deb)
        print("PASS control fields")
        check_listing(deb)
        print("PASS file owners and modes")
        root = os.path.join(scratch, "root")
        run(["dpkg", "-x", deb, root])
        pkgcheck.check_install(root, "/usr")
        print("PASS unpacked files")
        folder = pkgcheck.fresh(os.path.join(scratch, "cwd"))
        start_and_quit(os.path.join(root, "usr/bin/vantile"), args.quitprobe, folder)
        print("PASS installed program starts and quits through 終了")
    except pkgcheck.Failure as error:
        print(f"FAIL {error}")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
