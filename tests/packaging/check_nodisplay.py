"""Starting without a usable display, and without a Japanese font: the program says what is
wrong, in Japanese and then in English, instead of aborting in Qt. Checked on the installed
program from the package and on the one in the build folder, whose advice differs."""

import os
import subprocess
import sys

import pkgcheck
from pkgcheck import check

# name, environment, what the message must name as tried (English)
CASES = [
    ("no display at all", {}, ["neither DISPLAY nor WAYLAND_DISPLAY is set"]),
    ("DISPLAY names no server", {"DISPLAY": ":987"}, ['X11 display ":987": cannot connect']),
    ("DISPLAY is nonsense", {"DISPLAY": "nonsense"},
     ['X11 display "nonsense": cannot connect']),
    ("WAYLAND_DISPLAY with no compositor", {"WAYLAND_DISPLAY": "nowhere"},
     ['Wayland display "nowhere": no compositor answers']),
    ("QT_QPA_PLATFORM=wayland with no compositor", {"QT_QPA_PLATFORM": "wayland"},
     ['Wayland display "wayland-0" (QT_QPA_PLATFORM=wayland): no compositor answers']),
    ("QT_QPA_PLATFORM=xcb without DISPLAY", {"QT_QPA_PLATFORM": "xcb"},
     ['X11 display "" (QT_QPA_PLATFORM=xcb): DISPLAY is not set']),
    ("both, neither working", {"DISPLAY": ":987", "WAYLAND_DISPLAY": "nowhere"},
     ['X11 display ":987": cannot connect', 'Wayland display "nowhere": no compositor answers']),
]
DEVELOPER_ADVICE = "xvfb-run -a make run"
FONT_WARNING = "no font with Japanese is installed"


def start(binary, runtime, extra, cwd):
    env = {k: v for k, v in os.environ.items()
           if k not in ("DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "QT_QPA_PLATFORM")}
    env.update(XDG_RUNTIME_DIR=runtime, LC_ALL="C.UTF-8", LANG="C.UTF-8", **extra)
    try:
        return subprocess.run([binary], env=env, cwd=cwd, capture_output=True, text=True,
                              timeout=30)
    except subprocess.TimeoutExpired:
        raise pkgcheck.Failure(f"{binary} still runs after 30 s with {extra}") from None


def check_no_display(binary, runtime, cwd, from_source_tree):
    for name, extra, tried in CASES:
        result = start(binary, runtime, extra, cwd)
        err = result.stderr
        what = f"{name} ({binary}):\n{err}"
        check(result.returncode == 1, f"exit status {result.returncode}, not 1: {what}")
        check("Reinstalling" not in err and "platform plugin" not in err, f"Qt's abort: {what}")
        lines = err.splitlines()
        check(lines[:1] == ["vantile: デスクトップのセッションを開けませんでした。"],
              f"the message does not start in Japanese: {what}")
        english = lines.index("vantile: no desktop session could be opened.") \
            if "vantile: no desktop session could be opened." in lines else -1
        check(english > 1, f"no English after the Japanese: {what}")
        for attempt in tried:
            check(f"  {attempt}" in lines[english:], f"{attempt!r} not named: {what}")
        # Each attempt is named in Japanese too, as many as in English.
        japanese = [l for l in lines[1:english] if l.startswith("  ")]
        check(len(japanese) == len(tried) + 1, f"the Japanese part names other tries: {what}")
        check((DEVELOPER_ADVICE in err) == from_source_tree,
              f"{'no' if from_source_tree else 'developer'} advice: {what}")
        check(not os.listdir(cwd), f"files left in the folder: {os.listdir(cwd)}")


def check_font_warning(binary, quitprobe, scratch, cwd):
    """With fonts but none for Japanese, one line says why every caption is boxes."""
    fonts = pkgcheck.fresh(os.path.join(scratch, "fontconfig"))
    config = os.path.join(fonts, "fonts.conf")
    with open(config, "w", encoding="utf-8") as f:
        f.write('<?xml version="1.0"?>\n<fontconfig>\n'
                "  <dir>/usr/share/fonts/truetype/dejavu</dir>\n"
                f"  <cachedir>{fonts}/cache</cachedir>\n</fontconfig>\n")
    for label, extra, warned in (("only Latin fonts", {"FONTCONFIG_FILE": config}, True),
                                 ("the system's fonts", {}, False)):
        env = pkgcheck.probe_env(quitprobe, XDG_RUNTIME_DIR=os.path.join(scratch, "runtime"),
                                 **extra)
        result = subprocess.run([binary], env=env, cwd=cwd, capture_output=True, text=True,
                                timeout=60)
        log = result.stdout + result.stderr
        check(pkgcheck.shown_folder(log) and result.returncode == 0,
              f"{label}: the program did not start and quit ({result.returncode}):\n{log}")
        check((FONT_WARNING in result.stderr) == warned,
              f"{label}: the font warning is {'missing' if warned else 'given'}:\n{log}")
        if warned:
            check("日本語のフォントがない" in result.stderr, f"no Japanese warning:\n{log}")


def checks(args):
    scratch = pkgcheck.fresh(args.scratch)
    runtime = pkgcheck.fresh(os.path.join(scratch, "runtime"))
    os.chmod(runtime, 0o700)
    cwd = pkgcheck.fresh(os.path.join(scratch, "cwd"))
    root = pkgcheck.unpack(pkgcheck.the_deb(args.deb_dir), os.path.join(scratch, "root"))
    installed = os.path.join(root, "usr/bin/vantile")
    check_no_display(installed, runtime, cwd, from_source_tree=False)
    print("PASS installed: no usable display gives status 1 and says what was tried")
    check_no_display(args.built, runtime, cwd, from_source_tree=True)
    print(f"PASS build folder: the same, with the advice {DEVELOPER_ADVICE!r}")
    check_font_warning(installed, args.quitprobe, scratch, cwd)
    print("PASS without a Japanese font the program says so on stderr")


if __name__ == "__main__":
    sys.exit(pkgcheck.main(checks, "--deb-dir", "--scratch", "--built", "--quitprobe"))
