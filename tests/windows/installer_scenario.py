"""TEMPORARY: a short use of the program, until the real-window scenario under Wine is in the
tree; then the installer tests call that instead and this file goes.

Start, wait for the main window, type one point, save it, check the file's bytes, quit."""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))

from xdesk import Display, check, poll  # noqa: E402
from windows import SAVED_TITLE, MainWindow  # noqa: E402

POINT = ("A", "1.5", "2")
EXPECTED_FILE = b'"A",1.5,2\r\n'


class WineDisplay(Display):
    """Wine leaves the X focus on the pointer's window and keeps its own: keys reach the
    active Windows window wherever the pointer is, and there is no X focus to wait for."""

    def activate(self, wid, title, click_bare):
        click_bare()


def press_ok(display, program, title):
    """Enter on the message box `title`, which has Wine's keyboard once it shows."""
    box = display.find_window(title, timeout=15, pid=program.pid)
    display.key("Return")
    poll(f"the box '{title}' to close",
         lambda: box not in display.visible_windows(pid=program.pid), timeout=10)


def scenario(display, program, folder):
    """Drives the running program (program.pid, program.alive()) whose current folder
    should be `folder`: the point file must appear there. display is a WineDisplay."""
    main = MainWindow(display, program, timeout=60)  # Wine's first start is slow
    table = main.open_table()  # the first name cell has the focus on opening
    for text in POINT:
        display.type(text)
        display.key("Return")
    table.expand()
    table.save()  # under the data name the window starts with: point
    press_ok(display, program, SAVED_TITLE)
    path = os.path.join(folder, "point.kq")
    check(os.path.isfile(path), f"no point.kq in {folder}: it holds {sorted(os.listdir(folder))}")
    with open(path, "rb") as f:
        data = f.read()
    check(data == EXPECTED_FILE, f"point.kq holds {data!r}, expected {EXPECTED_FILE!r}")
    main.choose_menu(main.MENU_QUIT, wait_closed=False)
    poll("the program to end after 終了", lambda: not program.alive(), timeout=15)
