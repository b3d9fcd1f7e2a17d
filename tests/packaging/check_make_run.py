"""`make run` as a new user meets it: the packages it installs are those that building and
running need, it builds the program alone in a build folder without tests, and the program
runs in a folder of its own there, so that the point files it saves stay out of the source.
Then the advice that the program gives on a machine without a display, as it stands: with
xvfb and xauth installed, `xvfb-run -a make run` starts it, on X11, and it shows its window."""

import os
import shutil
import subprocess
import sys

import pkgcheck
from pkgcheck import check, run

# What the program needs when it runs, beyond what builds it.
RUN_NEEDS = {"qt6-qpa-plugins", "qt6-wayland", "fonts-ipafont-gothic", "qt6-translations-l10n"}
# Tools only the tests use; `make run` must not bring any of them.
TEST_ONLY = {"xvfb", "xdotool", "imagemagick", "lintian", "appstream", "clang", "weston",
             "tesseract-ocr", "tesseract-ocr-jpn", "ibus", "ibus-mozc", "fcitx5", "fcitx5-mozc",
             "python3", "qt6-base-private-dev", "libbenchmark-dev", "dpkg-dev"}


def package_set(source_dir, name):
    return set(run([os.path.join(source_dir, "scripts/install-deps"), "--list", name]).split())


def checks(args):
    scratch = pkgcheck.fresh(args.scratch)
    run_set, test_set = (package_set(args.source_dir, n) for n in ("run", "test"))
    check(RUN_NEEDS <= run_set, f"the run set lacks {sorted(RUN_NEEDS - run_set)}")
    check(not run_set & TEST_ONLY, f"the run set brings test tools {sorted(run_set & TEST_ONLY)}")
    check(run_set <= test_set, f"the test set lacks {sorted(run_set - test_set)}")
    bad = subprocess.run([os.path.join(args.source_dir, "scripts/install-deps"), "--list",
                          "nonsense"], capture_output=True, text=True)
    check(bad.returncode == 2 and "no set named" in bad.stderr, "an unknown set is not refused")
    print(f"PASS the run set: {len(run_set)} packages, none only for tests")

    build = os.path.join(scratch, "build")
    env = pkgcheck.probe_env(args.quitprobe, XDG_RUNTIME_DIR=pkgcheck.fresh(
        os.path.join(scratch, "runtime")))
    for name in ("MAKEFLAGS", "MFLAGS", "MAKELEVEL"):
        env.pop(name, None)
    # The source tree's own state before: no point file may appear in it.
    before = set(os.listdir(args.source_dir))
    try:
        result = subprocess.run(["make", "-C", args.source_dir, "run", f"BUILD={build}"],
                                env=env, capture_output=True, text=True, timeout=1200)
    except subprocess.TimeoutExpired:
        raise pkgcheck.Failure("make run did not end within 20 minutes") from None
    log = result.stdout + result.stderr
    shown = pkgcheck.shown_folder(log)
    check(result.returncode == 0 and shown, f"make run ended with {result.returncode}:\n{log}")
    check(os.path.realpath(shown) == os.path.realpath(os.path.join(build, "run")),
          f"make run started the program in {shown}, not in the build folder's run/")
    check(set(os.listdir(args.source_dir)) == before, "make run changed the source tree")
    with open(os.path.join(build, "CMakeCache.txt"), encoding="utf-8") as f:
        check("VANTILE_TESTS:BOOL=OFF" in f.read(), "make run configured the tests")
    built = sorted(name for _, _, names in os.walk(build) for name in names
                   if name.startswith(("test_", "fuzz_")) or name.endswith(".so"))
    check(not built, f"make run built more than the program: {built[:8]}")
    print("PASS make run: only the program, built without tests, started in build/run")

    # The advice of the message without a display, word for word; the program chooses X11
    # from the DISPLAY that xvfb-run sets.
    check(shutil.which("xvfb-run") and shutil.which("xauth"),
          "xvfb-run or xauth is missing (the test set installs xvfb and xauth)")
    advised = {k: v for k, v in env.items() if k not in ("QT_QPA_PLATFORM", "XAUTHORITY")}
    try:
        result = subprocess.run(["xvfb-run", "-a", "make", "run", f"BUILD={build}"],
                                cwd=args.source_dir, env=advised, capture_output=True,
                                text=True, timeout=300)
    except subprocess.TimeoutExpired:
        raise pkgcheck.Failure("xvfb-run -a make run did not end within 5 minutes") from None
    log = result.stdout + result.stderr
    check(result.returncode == 0 and pkgcheck.shown_folder(log),
          f"xvfb-run -a make run ended with {result.returncode}:\n{log}")
    check(set(os.listdir(args.source_dir)) == before, "xvfb-run -a make run changed the source tree")
    print("PASS the advice without a display: xvfb-run -a make run shows the main window")


if __name__ == "__main__":
    sys.exit(pkgcheck.main(checks, "--source-dir", "--scratch", "--quitprobe"))
