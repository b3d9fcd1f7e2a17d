#!/usr/bin/env python3
"""Start-up on an X server that ends with its last client, as a kiosk's, a lone xinit's or
`Xvfb -terminate`'s does: the program is that client, and nothing else connects before it
has shown its main window. It starts 20 times, each on a fresh server, and each start shows
the main window (the preloaded probe sees it exposed, then chooses 終了). Then the server
ends by itself, as it does when its last client leaves, and its socket and lock file are
gone."""

import argparse
import os
import subprocess
import sys

sys.dont_write_bytecode = True  # keep the source tree clean
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import xdesk  # noqa: E402
from xdesk import Display, Workspace, check, poll, report  # noqa: E402

STARTS = 20


def start_once(binary, quitprobe, workspace, number):
    display = Display(terminate=True)
    folder = workspace.folder(f"start-{number:02d}")
    # The session is the program's own choice, from DISPLAY, as on a desktop.
    env = {k: v for k, v in display.env.items() if k != "QT_QPA_PLATFORM"}
    env.update(LD_PRELOAD=quitprobe, LC_ALL="C.UTF-8", LANG="C.UTF-8",
               XDG_RUNTIME_DIR=workspace.runtime_dir())
    log_path = os.path.join(workspace.root, f"start-{number:02d}.log")
    with open(log_path, "wb") as log:
        program = xdesk.spawn([binary], cwd=folder, env=env, stdout=log,
                              stderr=subprocess.STDOUT)
    try:
        status = program.wait(timeout=60)
    except subprocess.TimeoutExpired:
        status = None
    with open(log_path, "rb") as f:
        said = f.read().decode("utf-8", "replace")
    check(status is not None, f"start {number}: still running after 60 s:\n{said}")
    check("quitprobe: main window shown in" in said and status == 0,
          f"start {number}: the main window was not shown (status {status}):\n{said}")
    # Its last client has gone: the server ends by itself, removing its files.
    poll(f"start {number}: the X server to end with its last client",
         lambda: display.proc.poll() is not None, timeout=20)
    display.close()
    left = display.left_files()
    check(not left, f"start {number}: the X server left {left}")


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--binary", required=True)
    parser.add_argument("--quitprobe", required=True)
    parser.add_argument("--xvfb")
    args = parser.parse_args()
    xdesk.watchdog(280)
    xdesk.use_tools({"Xvfb": args.xvfb})
    workspace = Workspace()
    try:
        cases = [(f"start {n} of {STARTS} on Xvfb -terminate",
                  lambda n=n: start_once(args.binary, args.quitprobe, workspace, n))
                 for n in range(1, STARTS + 1)]
        return xdesk.run_cases(cases, on_failure=None)
    finally:
        workspace.remove()


if __name__ == "__main__":
    sys.exit(main())
