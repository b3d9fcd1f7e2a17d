"""Starting without a usable display, on a platform that Qt cannot open or that cannot show
the windows, and without a Japanese font: the program says what is wrong, in Japanese and
then in English, instead of aborting in Qt or running unseen. Checked on the installed
program from the package and on the one in the build folder, whose advice differs."""

import json
import os
import shutil
import subprocess
import sys
import tempfile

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
    # A socket's address holds 108 bytes; the runtime folder is LONG_RUNTIME, below.
    ("a Wayland socket path too long", {"WAYLAND_DISPLAY": "nowhere",
                                         "XDG_RUNTIME_DIR": "LONG_RUNTIME"},
     ['Wayland display "nowhere": its socket path is too long (LENGTH bytes)']),
]
LONG_RUNTIME = "/tmp/" + "r" * 120
# Platforms that Qt is asked for and cannot use here: name, environment (KMS_CONFIG is
# replaced by a configuration naming a DRM device that does not exist), arguments, and the
# English line that must name the platform and the reason.
PLATFORM_CASES = [
    ("QT_QPA_PLATFORM=bogus", {"QT_QPA_PLATFORM": "bogus"}, [],
     'Qt platform "bogus" (QT_QPA_PLATFORM=bogus): Qt could not open it'),
    ("-platform bogus", {}, ["-platform", "bogus"],
     'Qt platform "bogus" (-platform bogus): Qt could not open it'),
    ("linuxfb without a framebuffer", {"QT_QPA_PLATFORM": "linuxfb:fb=/nonexistent/fb0"}, [],
     'Qt platform "linuxfb" (QT_QPA_PLATFORM=linuxfb:fb=/nonexistent/fb0): it has no screen'),
    ("eglfs without DRM", {"QT_QPA_PLATFORM": "eglfs", "QT_QPA_EGLFS_INTEGRATION": "eglfs_kms",
                           "QT_QPA_EGLFS_KMS_CONFIG": "KMS_CONFIG"}, [],
     'Qt platform "eglfs" (QT_QPA_PLATFORM=eglfs): Qt could not open it'),
    # It makes windows for Vulkan surfaces only, and would run on without showing one.
    ("vkkhrdisplay", {"QT_QPA_PLATFORM": "vkkhrdisplay"}, [],
     'Qt platform "vkkhrdisplay" (QT_QPA_PLATFORM=vkkhrdisplay): '
     "it cannot show the program's windows"),
]
DEVELOPER_ADVICE = "xvfb-run -a make run"
# xvfb-run fails without xauth, which Debian's xvfb does not bring.
INSTALL_ADVICE = ("xvfb と xauth を入れてから", "install xvfb and xauth")
FONT_WARNING = "no font with Japanese is installed"


def start(binary, runtime, extra, cwd, args=()):
    env = {k: v for k, v in os.environ.items()
           if k not in ("DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "QT_QPA_PLATFORM")}
    env.update(XDG_RUNTIME_DIR=runtime, LC_ALL="C.UTF-8", LANG="C.UTF-8")
    env.update(extra)
    try:
        return subprocess.run([binary, *args], env=env, cwd=cwd, capture_output=True,
                              text=True, timeout=30)
    except subprocess.TimeoutExpired:
        raise pkgcheck.Failure(f"{binary} still runs after 30 s with {extra} {args}") from None


def check_message(err, what, tried, from_source_tree):
    """The program's own message: Japanese first, then English naming each attempt, with the
    advice for where it runs."""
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
    check(all(part in err for part in INSTALL_ADVICE) == from_source_tree,
          f"the advice does not say what to install first: {what}")


def check_no_display(binary, runtime, cwd, from_source_tree):
    for name, extra, tried in CASES:
        if "XDG_RUNTIME_DIR" in extra:
            extra = dict(extra, XDG_RUNTIME_DIR=LONG_RUNTIME)
            length = str(len(LONG_RUNTIME + "/" + extra["WAYLAND_DISPLAY"]))
            tried = [t.replace("LENGTH", length) for t in tried]
        result = start(binary, runtime, extra, cwd)
        err = result.stderr
        what = f"{name} ({binary}):\n{err}"
        check(result.returncode == 1, f"exit status {result.returncode}, not 1: {what}")
        check("Reinstalling" not in err and "platform plugin" not in err, f"Qt's abort: {what}")
        check_message(err, what, tried, from_source_tree)
        check(not os.listdir(cwd), f"files left in the folder: {os.listdir(cwd)}")


def check_platforms(binary, runtime, cwd, scratch, from_source_tree):
    """Qt is asked for a platform it cannot open, or one that cannot show the windows."""
    config = os.path.join(scratch, "kms.json")
    with open(config, "w", encoding="ascii") as f:
        json.dump({"device": "/nonexistent/dri/card0"}, f)
    for name, extra, args, tried in PLATFORM_CASES:
        extra = {k: config if v == "KMS_CONFIG" else v for k, v in extra.items()}
        result = start(binary, runtime, extra, cwd, args)
        err = result.stderr
        what = f"{name} ({binary}):\n{err}"
        # 134 is Qt's abort, with a core dump.
        check(result.returncode == 1, f"exit status {result.returncode}, not 1: {what}")
        check("Reinstalling" not in err, f"Qt's own closing words: {what}")
        check_message(err, what, [tried], from_source_tree)
        # What Qt said comes after the program's own words, not instead of them.
        check("\nvantile: Qt said:\n  " in err, f"Qt's words are not quoted: {what}")
        check(not os.listdir(cwd), f"files left in the folder: {os.listdir(cwd)}")


def check_font_warning(binary, quitprobe, scratch, cwd, runtime):
    """With fonts but none for Japanese, one line says why every caption is boxes."""
    fonts = pkgcheck.fresh(os.path.join(scratch, "fontconfig"))
    config = os.path.join(fonts, "fonts.conf")
    with open(config, "w", encoding="utf-8") as f:
        f.write('<?xml version="1.0"?>\n<fontconfig>\n'
                "  <dir>/usr/share/fonts/truetype/dejavu</dir>\n"
                f"  <cachedir>{fonts}/cache</cachedir>\n</fontconfig>\n")
    for label, extra, warned in (("only Latin fonts", {"FONTCONFIG_FILE": config}, True),
                                 ("the system's fonts", {}, False)):
        env = pkgcheck.probe_env(quitprobe, XDG_RUNTIME_DIR=runtime, **extra)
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
    # Socket paths are limited to 108 bytes: the runtime folder, where a Wayland client
    # looks for its socket, is a short one of its own, wherever the build tree is.
    runtime = tempfile.mkdtemp(prefix="vantile-nodisplay-", dir="/tmp")
    try:
        cwd = pkgcheck.fresh(os.path.join(scratch, "cwd"))
        root = pkgcheck.unpack(pkgcheck.the_deb(args.deb_dir), os.path.join(scratch, "root"))
        installed = os.path.join(root, "usr/bin/vantile")
        check_no_display(installed, runtime, cwd, from_source_tree=False)
        print("PASS installed: no usable display gives status 1 and says what was tried")
        check_no_display(args.built, runtime, cwd, from_source_tree=True)
        print(f"PASS build folder: the same, with the advice {DEVELOPER_ADVICE!r}, "
              "naming xvfb and xauth")
        for binary, source in ((installed, False), (args.built, True)):
            check_platforms(binary, runtime, cwd, scratch, from_source_tree=source)
        print("PASS a platform that Qt cannot open or that shows no window gives status 1 "
              "and the program's own message: " + ", ".join(c[0] for c in PLATFORM_CASES))
        check_font_warning(installed, args.quitprobe, scratch, cwd, runtime)
        print("PASS without a Japanese font the program says so on stderr")
    finally:
        shutil.rmtree(runtime, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(pkgcheck.main(checks, "--deb-dir", "--scratch", "--built", "--quitprobe"))
