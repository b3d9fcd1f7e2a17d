#!/usr/bin/env python3
"""Faults on the real program: a read-only folder, a file-size limit, kills while saving,
damaged point files, names that are links or FIFOs, data names too long for the folder,
a disk whose flush fails, a name of 10 MB in a file, and the program's folder renamed
while it runs. Each case runs the binary under an X server of its own and
checks only what a user could see: the message boxes, the cells and the files on disk."""

import argparse
import os
import pwd
import random
import resource
import shutil
import stat
import subprocess
import sys
import time

sys.dont_write_bytecode = True  # keep the source tree clean
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import xdesk  # noqa: E402
from xdesk import Display, Failure, FolderWatch, Program, Workspace, check, never, poll  # noqa: E402
from windows import (LOAD_FAILED_TITLE, LOAD_QUESTION_TITLE, SAVE_FAILED_TITLE,  # noqa: E402
                     SAVED_TITLE, MainWindow, answer_box, box_open)


def record(name, x, y):
    """One line of a point file, bytes as the program writes them."""
    return b'"' + name.encode("cp932") + b'",' + x + b"," + y + b"\r\n"


GOOD = (record("A", b"1.5", b"2") + record("B", b"-2", b"0.5")
        + record("頂点ｱ", b"3", b"-1.25"))


class Case:
    """What every case shares: the server, the scratch folder and the binary."""

    def __init__(self, binary):
        self.binary = binary
        self.workspace = Workspace()
        self.display = Display()

    def close(self):
        self.display.close()
        self.workspace.remove()

    def start(self, folder, **kwargs):
        return Program(self.display, self.binary, self.workspace, folder, **kwargs)

    def table_with_list(self, program):
        """Opens the table window from the main window and shows the save/load area."""
        main = MainWindow(self.display, program)
        table = main.open_table()
        table.expand()
        return main, table

    def load(self, program, table, index, ok=True):
        """Reads list entry `index` through the question box."""
        table.show_list()
        table.open_entry(index)
        answer_box(self.display, program, LOAD_QUESTION_TITLE)
        if ok:
            poll("the file list to hide after the load",
                 lambda: not table.list_visible(self.display.screenshot()), timeout=10)


# ----------------------------------------------------------------------------- read-only folder

def as_other_user(case):
    """argv prefix and environment to run the program without the power to ignore modes.

    root may write into any folder, so as root the program runs as `nobody`; the X server
    was started with -ac, so it needs no cookie."""
    if os.geteuid() != 0:
        return (), {}
    try:
        nobody = pwd.getpwnam("nobody")
    except KeyError:
        raise Failure("running as root and there is no user 'nobody' to drop to") from None
    setpriv = shutil.which("setpriv")
    check(setpriv, "running as root and setpriv (util-linux) is missing")
    home = case.workspace.folder("home")
    os.chown(home, nobody.pw_uid, nobody.pw_gid)
    os.chmod(home, 0o700)
    prefix = (setpriv, f"--reuid={nobody.pw_uid}", f"--regid={nobody.pw_gid}",
              "--clear-groups", "--")
    return prefix, {"HOME": home, "XDG_RUNTIME_DIR": home}


def read_only_folder(case):
    folder = case.workspace.folder("read-only", mode=0o555)
    prefix, env = as_other_user(case)
    # The test means nothing if the program's user could write there after all.
    def as_user(*argv):
        return subprocess.run([*prefix, *argv], cwd=folder, env=dict(os.environ, **env),
                              capture_output=True).returncode
    check(as_user("true") == 0, f"cannot run programs as the other user ({prefix})")
    check(as_user("touch", "probe") != 0 and not os.listdir(folder),
          "the folder is writable for the program's user; the test would prove nothing")

    program = Program(case.display, case.workspace.reachable(case.binary), case.workspace,
                      folder, argv_prefix=prefix, env=env)
    _, table = case.table_with_list(program)
    table.save()
    answer_box(case.display, program, SAVE_FAILED_TITLE)
    never("a success box after the failed save",
          lambda: box_open(case.display, program, SAVED_TITLE))
    check(program.files() == [], f"files appeared in the read-only folder: {program.files()}")
    check(program.alive(), "the program ended after the failed save")


# ----------------------------------------------------------------------------- file-size limit

def file_size_limit(case):
    # Names long enough that the whole file is well above the limit.
    old = b"".join(record(f"点{i:03d}" + "あ" * 20, b"%d.5" % i, b"-0.75") for i in range(60))
    limit = 1024
    check(len(old) > 2 * limit, "the prepared file is not above the limit")
    folder = case.workspace.folder("fsize")
    with open(os.path.join(folder, "point.kq"), "wb") as f:
        f.write(old)

    def limit_file_size():
        resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))

    program = case.start(folder, preexec_fn=limit_file_size)
    _, table = case.table_with_list(program)
    case.load(program, table, 0)
    table.save()  # under the data name the load left: point
    answer_box(case.display, program, SAVE_FAILED_TITLE)
    never("a success box after the failed save",
          lambda: box_open(case.display, program, SAVED_TITLE))
    check(program.files() == ["point.kq"], f"folder holds {program.files()}")
    check(program.read("point.kq") == old, "point.kq changed although the save failed")
    check(program.alive(), "the program ended after the failed save")


# ----------------------------------------------------------------------------- killed while saving

def long_records(canonical):
    """100 records with names of many thousand characters, so that a save takes a while.
    The numbers are written in forms the reader takes but the writer never produces, so
    a save changes the bytes."""
    lines = []
    for i in range(100):
        name = f"{i:03d}" + ("座標点の名前あいうえおｱｲｳ" * 2000)[: NAME_LENGTH + i]
        x = b"%d.5" % i if canonical else b"+%d.50" % i
        y = b"-0.75" if canonical else b"-.750"
        lines.append(record(name, x, y))
    return b"".join(lines)


NAME_LENGTH = 20000  # below the 32767 characters a cell holds
KILLS = 30


KILL_SEED = 1  # the default, so that a run repeats; --seed chooses another


def killed_while_saving(case):
    old, new = long_records(False), long_records(True)
    check(old != new, "old and new files must differ")
    rng = random.Random(KILL_SEED)
    print(f"kill seed {KILL_SEED} (pass --seed to choose another)", flush=True)

    def prepare(label):
        folder = case.workspace.folder(label)
        path = os.path.join(folder, "point.kq")
        with open(path, "wb") as f:
            f.write(old)
        program = case.start(folder)
        _, table = case.table_with_list(program)
        case.load(program, table, 0)
        table.ensure_active()
        return folder, program, table

    def press_save(table):
        """Starts the click and returns at once, so a kill can come before the save ends."""
        x, y = table.client_point(table.COMMAND1[0] + table.COMMAND1[2] / 2,
                                  table.COMMAND1[1] + table.COMMAND1[3] / 2)
        return xdesk.spawn([xdesk.TOOLS["xdotool"], "mousemove", "--window", str(table.wid),
                            str(x), str(y), "click", "1"], env=case.display.env)

    def others(folder):
        return [n for n in os.listdir(folder) if n != "point.kq"]

    # The folder's events, as the kernel queues them while the save runs: the new file
    # opened (it may have no name until complete, O_TMPFILE, and is reported as "#inode"),
    # and point.kq taking its place.
    def writing(events):
        return FolderWatch.first(events, FolderWatch.OPEN | FolderWatch.CREATE, lambda n: n != "point.kq")

    def replaced(events):
        return FolderWatch.first(events, FolderWatch.MOVED_TO, lambda n: n == "point.kq")

    # A full save first: it shows what a completed save writes, when it starts writing
    # and when the new file replaces the old.
    folder, program, table = prepare("calibrate")
    with FolderWatch(folder) as watch:
        click = press_save(table)
        done_at = watch.wait("the save to replace point.kq", replaced)
        writing_at = writing(watch.events)
    click.wait(timeout=10)
    answer_box(case.display, program, SAVED_TITLE, timeout=30)
    check(program.read("point.kq") == new, "a completed save did not write the expected bytes")
    check(others(folder) == [], f"a completed save left {others(folder)}")
    program.kill()
    writing_at = done_at if writing_at is None else writing_at
    print(f"a full save replaced the file {done_at * 1000:.0f} ms after the click, "
          f"writing for {(done_at - writing_at) * 1000:.0f} ms", flush=True)

    outcomes = {"old": 0, "new": 0}
    mid_write = left_over = 0
    for n in range(KILLS):
        folder, program, table = prepare(f"kill-{n:02d}")
        with FolderWatch(folder) as watch:
            click = press_save(table)
            if n % 2 == 0:
                # Anywhere from the click to a while after a full save ended.
                time.sleep(rng.uniform(0, done_at * 1.3))
            else:
                # Inside the write: once the new file is open, at a random moment of the write.
                watch.wait("the save to start", lambda e: writing(e) is not None or replaced(e))
                time.sleep(rng.uniform(0, max(done_at - writing_at, 0.001)))
            program.kill()
            # Everything the program did before it died is queued by now.
            events = watch.drain()
            struck = writing(events) is not None and replaced(events) is None
        click.wait(timeout=10)
        mid_write += struck
        content = program.read("point.kq")
        if content == old:
            outcomes["old"] += 1
        elif content == new:
            outcomes["new"] += 1
        else:
            raise Failure(f"kill {n + 1}: point.kq is neither the old nor the new file "
                          f"({len(content)} bytes; old {len(old)}, new {len(new)})")
        left_over += len(others(folder))
        shutil.rmtree(folder)
    print(f"{KILLS} kills: {outcomes['old']} left the old file, {outcomes['new']} the new one; "
          f"{mid_write} struck while the new file was being written; "
          f"{left_over} unfinished temporary files were left beside point.kq", flush=True)
    check(mid_write > 0, "no kill struck during a write; the test proved nothing")


# ----------------------------------------------------------------------------- damaged files

BAD_FILES = [
    # (file name, bytes, what is wrong)
    ("b-cut-in-name.kq", GOOD[: GOOD.index("頂".encode("cp932")) + 3], "truncated inside a name"),
    ("c-cut-in-record.kq", GOOD + b'"D",4', "truncated after the second field"),
    ("d-bad-bytes.kq", GOOD.replace(b'"B"', b'"\x81\x20"'), "a lead byte without its trail"),
    ("e-102-records.kq", b"".join(record(f"P{i}", b"%d" % i, b"1") for i in range(102)),
     "one record more than the table has rows"),
]


def damaged_files(case):
    for bad_name, bad, what in BAD_FILES:
        try:
            damaged_file(case, bad_name, bad)
        except Failure as error:
            raise Failure(f"{bad_name} ({what}): {error}") from None
        print(f"  ok: {bad_name} ({what})", flush=True)


def damaged_file(case, bad_name, bad):
    """Loads a good file, then a damaged one: the box comes, and nothing changes."""
    folder = case.workspace.folder("damaged")
    files = {"a-good.kq": GOOD, bad_name: bad}
    for name, data in files.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
    program = case.start(folder)
    _, table = case.table_with_list(program)
    case.load(program, table, 0)
    # Park the focus on a button so no blinking caret sits in the compared cells.
    table.show_list()
    shot = case.display.screenshot()
    rows, data_name = table.rows_shot(shot), table.client_shot(shot, *table.TEXT1)

    case.load(program, table, 1, ok=False)
    answer_box(case.display, program, LOAD_FAILED_TITLE)
    table.show_list()
    shot = case.display.screenshot()
    check(table.rows_shot(shot) == rows, "the rows shown changed")
    check(table.client_shot(shot, *table.TEXT1) == data_name, "the data name changed")

    # The table behind the cells is intact too: saving it writes the good file again.
    os.remove(os.path.join(folder, "a-good.kq"))
    table.save()
    answer_box(case.display, program, SAVED_TITLE)
    check(program.read("a-good.kq") == GOOD, "the table changed after the failed load")
    check(program.read(bad_name) == bad, "the damaged file was changed by reading it")
    program.kill()


# ----------------------------------------------------------------------------- links, FIFOs, long names, fsync

FAULT_SHIM = None  # the preloadable fault library, from --fault-shim


def entry_state(path):
    """The entry itself, not what it points to: its type and, for a link, its target."""
    st = os.lstat(path)
    return (stat.S_IFMT(st.st_mode), os.readlink(path) if stat.S_ISLNK(st.st_mode) else None)


def folder_state(folder):
    state = {}
    for name in sorted(os.listdir(folder)):
        path = os.path.join(folder, name)
        kind = entry_state(path)
        content = None
        if stat.S_ISREG(kind[0]):
            with open(path, "rb") as f:
                content = f.read()
        state[name] = (kind, content)
    return state


def park_and_shoot(table, display):
    """Parks the focus on a button (no caret in the cells) and returns the rows shown."""
    table.show_list()
    return table.rows_shot(display.screenshot())


def refused_load(case, program, table, index, rows):
    """Loads entry `index`, which must be refused with a box and change no cell."""
    case.load(program, table, index, ok=False)
    answer_box(case.display, program, LOAD_FAILED_TITLE)
    check(program.alive(), "the program ended after the refused load")
    check(park_and_shoot(table, case.display) == rows, "the rows shown changed")


def refused_save(case, program, table):
    table.save()
    answer_box(case.display, program, SAVE_FAILED_TITLE)
    never("a success box after the refused save",
          lambda: box_open(case.display, program, SAVED_TITLE))


def symbolic_link(case):
    folder = case.workspace.folder("links")
    outside = case.workspace.folder("outside")
    target = os.path.join(outside, "target.kq")
    other = record("外", b"9", b"9")
    with open(target, "wb") as f:
        f.write(other)
    with open(os.path.join(folder, "a.kq"), "wb") as f:
        f.write(GOOD)
    os.symlink(target, os.path.join(folder, "point.kq"))
    os.symlink(os.path.join(outside, "new.kq"), os.path.join(folder, "dangling.kq"))
    before_out = folder_state(outside)

    program = case.start(folder)
    _, table = case.table_with_list(program)
    # Under the data name "point": the name is a link to a file elsewhere.
    refused_save(case, program, table)
    check(folder_state(outside) == before_out, "the save wrote outside the folder")
    check(entry_state(os.path.join(folder, "point.kq")) == (stat.S_IFLNK, target),
          "point.kq is no longer the link it was")

    # a.kq is listed first; once loaded, it is swapped for a link to the file elsewhere.
    case.load(program, table, 0)
    rows = park_and_shoot(table, case.display)
    os.remove(os.path.join(folder, "a.kq"))
    os.symlink(target, os.path.join(folder, "a.kq"))
    before_in = folder_state(folder)
    refused_load(case, program, table, 0, rows)
    # The data name is still "a" from the load, and a.kq is now the link: refused too.
    refused_save(case, program, table)
    check(folder_state(folder) == before_in, f"the folder changed: {sorted(os.listdir(folder))}")
    check(folder_state(outside) == before_out, "a save wrote outside the folder")


def fifo(case):
    folder = case.workspace.folder("fifo")
    path = os.path.join(folder, "a.kq")
    with open(path, "wb") as f:
        f.write(GOOD)
    program = case.start(folder)
    _, table = case.table_with_list(program)
    case.load(program, table, 0)
    rows = park_and_shoot(table, case.display)
    # Swapped after the list was read: a load that opened it for reading would wait
    # for a writer for ever, and the program with it.
    os.remove(path)
    os.mkfifo(path)
    refused_load(case, program, table, 0, rows)
    refused_save(case, program, table)  # data name "a": a.kq is the FIFO
    check(stat.S_ISFIFO(os.lstat(path).st_mode), "a.kq is no longer the FIFO")
    check(program.files() == ["a.kq"], f"folder holds {program.files()}")


def set_data_name(table, display, text):
    """Replaces the data name box's text by typing, as a user would."""
    table.click_control(*table.TEXT1)
    display.key("ctrl+a")
    display.type(text)


def long_name(case):
    folder = case.workspace.folder("long-name")
    program = case.start(folder)
    _, table = case.table_with_list(program)
    longest = "a" * 252  # with ".kq", 255 bytes: the longest name the file system takes
    set_data_name(table, case.display, longest)
    for _ in range(2):  # and it saves every time, not only while no file has the name
        table.save()
        answer_box(case.display, program, SAVED_TITLE)
    check(program.files() == [longest + ".kq"], f"folder holds {program.files()}")
    saved = program.read(longest + ".kq")

    # 256 bytes: more than the file system takes.
    table.click_control(*table.TEXT1)
    case.display.key("End")
    case.display.type("b")
    for _ in range(2):
        refused_save(case, program, table)
    check(program.files() == [longest + ".kq"], f"folder holds {program.files()}")
    check(program.read(longest + ".kq") == saved, "the saved file changed")


def failed_fsync(case):
    check(FAULT_SHIM and os.path.isfile(FAULT_SHIM), f"no fault library: {FAULT_SHIM}")
    # Forms the reader takes but the writer never writes, so a save changes the bytes.
    old = record("A", b"+1.50", b"2") + record("B", b"-.5", b"0.50")
    new = record("A", b"1.5", b"2") + record("B", b"-0.5", b"0.5")

    def run(fault):
        folder = case.workspace.folder("fsync-" + (fault or "none"))
        with open(os.path.join(folder, "point.kq"), "wb") as f:
            f.write(old)
        log = folder + ".log"
        env = dict(LD_PRELOAD=FAULT_SHIM, VANTILE_FAULT=fault, VANTILE_FAULT_LOG=log)
        program = case.start(folder, env=env)
        _, table = case.table_with_list(program)
        case.load(program, table, 0)
        return program, table, log

    # The library loaded but no fault asked for: the save works, so what follows
    # comes from the fault and not from the preload.
    program, table, log = run("")
    table.save()
    answer_box(case.display, program, SAVED_TITLE)
    check(program.read("point.kq") == new, "the save without a fault did not write the table")
    check(not os.path.exists(log), "a fault struck although none was asked for")
    program.kill()

    program, table, log = run("file")
    table.save()
    answer_box(case.display, program, SAVE_FAILED_TITLE)
    never("a success box after the failed flush",
          lambda: box_open(case.display, program, SAVED_TITLE))
    with open(log, "rb") as f:
        struck = f.read().decode()
    check("sync file" in struck, f"the flush fault did not strike: {struck!r}")
    check(program.files() == ["point.kq"], f"folder holds {program.files()}")
    check(program.read("point.kq") == old, "point.kq changed although the flush failed")
    check(program.alive(), "the program ended after the failed save")


# ----------------------------------------------------------------------------- huge names, moved folders

def huge_name(case):
    """A file whose one name is 10 MB is refused with a box, and the program stays usable;
    the longest name a cell holds loads, and with it in a cell the program still answers."""
    folder = case.workspace.folder("huge-name")
    longest = b'"' + b"N" * 32767 + b'",1,2\r\n'
    files = {"a.kq": GOOD, "b-huge.kq": b'"' + b"N" * 10_000_000 + b'",1,2\r\n', "c-longest.kq": longest}
    for name, data in files.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
    program = case.start(folder)
    _, table = case.table_with_list(program)
    case.load(program, table, 0)
    rows = park_and_shoot(table, case.display)

    refused_load(case, program, table, 1, rows)
    # The table behind the cells is the good file's still: saving it writes that again.
    os.remove(os.path.join(folder, "a.kq"))
    table.save()
    answer_box(case.display, program, SAVED_TITLE)
    check(program.read("a.kq") == GOOD, "the table changed after the refused load")

    case.load(program, table, 2)
    # The caret blinks in the cell that holds the longest name; the program still answers.
    table.click_control(*table.cell(0, 0))
    table.save()  # data name "c-longest"
    answer_box(case.display, program, SAVED_TITLE)
    check(program.read("c-longest.kq") == longest, "the longest name did not save back whole")
    check(program.read("b-huge.kq") == files["b-huge.kq"], "the refused file changed")
    check(program.alive(), "the program ended")


def moved_folder(case):
    """The program's folder is renamed while the table window is open; then a new folder,
    a link to another folder, or nothing at all takes its old name. The save goes into the
    program's folder where it now is, and writes nothing under the old name."""
    for change in ("new folder", "link", "nothing"):
        try:
            moved_folder_once(case, change)
        except Failure as error:
            raise Failure(f"{change} under the old name: {error}") from None
        print(f"  ok: {change} under the old name", flush=True)


def moved_folder_once(case, change):
    folder = case.workspace.folder("moved")
    other = case.workspace.folder("other")
    with open(os.path.join(folder, "a.kq"), "wb") as f:
        f.write(GOOD)
    program = case.start(folder)
    _, table = case.table_with_list(program)

    renamed = folder + "-renamed"
    os.rename(folder, renamed)
    if change == "new folder":
        os.mkdir(folder)
    elif change == "link":
        os.symlink(other, folder)
    table.save()  # data name "point", an empty table: one blank record
    answer_box(case.display, program, SAVED_TITLE)
    check(sorted(os.listdir(renamed)) == ["a.kq", "point.kq"],
          f"the program's folder holds {sorted(os.listdir(renamed))}")
    with open(os.path.join(renamed, "point.kq"), "rb") as f:
        check(f.read() == b'"",,0\r\n', "point.kq is not the saved table")
    check(os.listdir(other) == [], f"the save wrote into the linked folder: {os.listdir(other)}")
    if change == "new folder":
        check(os.listdir(folder) == [], f"the save wrote under the old name: {os.listdir(folder)}")

    # The list was read again from the program's folder: a.kq loads from there.
    case.load(program, table, 0)
    os.remove(os.path.join(renamed, "a.kq"))
    table.save()  # data name "a"
    answer_box(case.display, program, SAVED_TITLE)
    with open(os.path.join(renamed, "a.kq"), "rb") as f:
        check(f.read() == GOOD, "a.kq did not load from the program's folder")
    check(os.listdir(other) == [], f"a save wrote into the linked folder: {os.listdir(other)}")
    program.kill()


CASES = {
    "read-only-folder": read_only_folder,
    "file-size-limit": file_size_limit,
    "killed-while-saving": killed_while_saving,
    "damaged-files": damaged_files,
    "symbolic-link": symbolic_link,
    "fifo": fifo,
    "long-name": long_name,
    "failed-fsync": failed_fsync,
    "huge-name": huge_name,
    "moved-folder": moved_folder,
}


def main():
    global FAULT_SHIM, KILL_SEED
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--binary", required=True)
    parser.add_argument("--case", action="append", choices=sorted(CASES),
                        help="run only these cases (default: all)")
    parser.add_argument("--fault-shim", help="the preloadable fault library (failed-fsync)")
    parser.add_argument("--seed", type=int, default=KILL_SEED,
                        help=f"seed of the kill timing (killed-while-saving; default {KILL_SEED})")
    for tool in xdesk.TOOLS:
        parser.add_argument(f"--{tool.lower()}", dest=tool, default=None)
    args = parser.parse_args()
    args.binary = os.path.abspath(args.binary)  # the program runs in a folder of its own
    FAULT_SHIM = args.fault_shim and os.path.abspath(args.fault_shim)
    KILL_SEED = args.seed
    xdesk.watchdog(240)
    try:
        xdesk.use_tools({tool: getattr(args, tool) for tool in xdesk.TOOLS})
    except Failure as error:
        print(f"FAIL setup: {error}", flush=True)
        return 1

    def runner(function):
        def run():
            case = Case(args.binary)
            try:
                function(case)
            except Failure:
                case.workspace.print_logs()
                raise
            finally:
                case.close()
        return run

    names = args.case or list(CASES)
    return xdesk.run_cases([(name, runner(CASES[name])) for name in names])


if __name__ == "__main__":
    sys.exit(main())
