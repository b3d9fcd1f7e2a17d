"""The browser version used as a person would, in headless Chromium driven through DevTools.

The main session: the three windows on the page; points typed, Japanese through real
compositions of the browser's input method interface (convert and commit, a click into
another cell while composing, Escape, full-width digits, the minus forms); saved into the
browser's storage, with the message only once the storage has answered and the page taking no
input meanwhile; downloaded and compared byte for byte with the Linux build's file; the page
reloaded, the file still listed and loaded by a double click, plotted and checked on a
screenshot; the unit names set; a file of the Linux build imported through the picker and one
by a drop, and loaded; a file that is no point file imported and refused by the load; a file
deleted after the question; Ctrl+C putting the paper on the browser's clipboard; the program
quit and started again.

Then the storage's refusals, each in a browser of its own: a full storage (a quota of one
byte), where the save says so and the folder and the storage keep what they had; a page that
may not use the storage at all; and a clipboard that takes no pictures, where the page offers
the picture as a file, and where a tap on a text box gives the hidden text field the
browser's focus. Screenshots of every step go to the screenshot folder.

    scenario.py SITE LINUX_POINT_WRITER SCREENSHOTS
"""

import base64
import difflib
import os
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "..", "scripts", "web"))

import cdp  # noqa: E402
import png  # noqa: E402
import siteserver  # noqa: E402

TWIPS = 15.0  # per CSS pixel at the browser's 96 DPI
LIST_ROW = 13  # pixels per entry of the program's file list

# What the session types, as the Linux build writes it (name, x, y; x may be empty).
TYPED_ROWS = [
    ("天", "1.5", "2"),      # てん converted to 天; １．５ and ２ composed in full width
    ("まい", "-2", "-0.5"),  # −２ (U+2212) and ー０。５ (U+30FC, U+3002) composed
    ("きた", "3", "4"),      # left composed by a click into the x cell beside it
    ("", "5", "6"),          # けす composed, then cancelled as Escape does
    ("P", "7", "8"),         # typed on the keyboard alone
]
TYPED_DOTS = [(1.5, 2), (-2, -0.5), (3, 4), (5, 6), (7, 8)]
# Files of the Linux build, imported into the page.
IMPORTED_ROWS = [("東", "-1", "1"), ("西", "", "2.5")]
IMPORTED_DOTS = [(-1, 1), (0, 2.5)]
DROPPED_ROWS = [("南", "-3", "-3")]
# Places where none of those puts a dot.
EMPTY_PLACES = [(-4, 4), (4, -4), (-3, 2), (6, -2)]


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def linux_file(writer, rows, name):
    folder = tempfile.mkdtemp(prefix="vantile-web-linux-")
    try:
        text = "".join(f"{n}\t{x}\t{y}\n" for n, x, y in rows)
        subprocess.run([writer, folder, name], input=text.encode(), check=True)
        with open(os.path.join(folder, name + ".kq"), "rb") as f:
            return f.read()
    finally:
        for entry in os.listdir(folder):
            os.remove(os.path.join(folder, entry))
        os.rmdir(folder)


def ocr(image, lang):
    """The text tesseract reads in the image, scaled up three times first."""
    with tempfile.TemporaryDirectory(prefix="vantile-web-ocr-") as folder:
        path = os.path.join(folder, "crop.png")
        image.scaled(3).write(path)
        done = subprocess.run(["tesseract", path, "-", "-l", lang, "--psm", "7"],
                              capture_output=True, text=True, timeout=60)
    return "".join(done.stdout.split())


def like(read, expected):
    return difflib.SequenceMatcher(None, read, expected).ratio()


class Session:
    def __init__(self, page, shots, prefix=""):
        self.page = page
        self.shots = shots
        self.prefix = prefix
        self.count = 0
        self.main = None   # client area origin of the main window, in page pixels
        self.table = None  # of the point table window

    def shot(self, name):
        self.count += 1
        path = os.path.join(self.shots, f"{self.prefix}{self.count:02d}-{name}.png")
        self.page.screenshot(path)
        return png.read(path)

    def settle(self, seconds=0.4):
        time.sleep(seconds)

    def at(self, origin, left, top, width, height, dx=None):
        x = origin[0] + (left + (width / 2 if dx is None else dx)) / TWIPS
        return x, origin[1] + (top + height / 2) / TWIPS

    # --- the page ---------------------------------------------------------------------

    def start(self, url=None):
        if url:
            self.page.navigate(url)
        self.page.wait_for("window.vantile !== undefined && document.querySelector('#desk canvas') !== null")
        self.settle(1.0)
        image = self.shot("start")
        paper = image.find_rect((255, 255, 255), 400, 5)
        check(paper is not None, "no graph paper on the page")
        # The paper's drawing area lies at 120, 120 twips of the client area, inside a frame.
        self.main = (paper[0] - 10, paper[1] - 10)
        self.paper = paper
        # The main window at its designed size: the paper 6135 twips square with nothing else
        # white beside it, and the page's own list beside the windows.
        check(image.pixel(paper[0] + 400, paper[1] + 200) == (255, 255, 255), "the paper is not white")
        check(self.page.eval("document.getElementById('files').getBoundingClientRect().left > 900"),
              "the page's file list is not beside the windows")
        return image

    def listed(self):
        return self.page.eval("Array.from(document.querySelectorAll('#file-list li')).map((l) => l.dataset.name)")

    def folder(self):
        """The program's folder as it is in memory: name -> bytes."""
        entries = self.page.eval("""(() => {
            const FS = window.vantile.FS, out = {};
            for (const name of FS.readdir('/vantile')) {
              if (name === '.' || name === '..') continue;
              let text = '';
              for (const byte of FS.readFile('/vantile/' + name)) text += String.fromCharCode(byte);
              out[name] = btoa(text);
            }
            return out;
          })()""")
        return {name: base64.b64decode(data) for name, data in entries.items()}

    def stored(self):
        """The files as the browser's storage holds them: name -> bytes."""
        entries = self.page.eval("""new Promise((resolve) => {
            const open = indexedDB.open('vantile');
            open.onerror = () => resolve(null);
            open.onsuccess = () => {
              const db = open.result;
              if (!db.objectStoreNames.contains('files')) { db.close(); resolve({}); return; }
              const t = db.transaction('files');
              const keys = t.objectStore('files').getAllKeys(), values = t.objectStore('files').getAll();
              t.oncomplete = () => {
                const out = {};
                keys.result.forEach((key, i) => {
                  let text = '';
                  for (const byte of new Uint8Array(values.result[i].bytes)) text += String.fromCharCode(byte);
                  out[key] = btoa(text);
                });
                db.close();
                resolve(out);
              };
            };
          })""")
        check(entries is not None, "the browser's storage cannot be read")
        return {name: base64.b64decode(data) for name, data in entries.items()}

    def message(self):
        return self.page.eval("document.getElementById('files-message').textContent")

    def download(self, selector, name):
        folder = tempfile.mkdtemp(prefix="vantile-web-download-")
        try:
            self.page.browser.call("Browser.setDownloadBehavior", {"behavior": "allow", "downloadPath": folder})
            self.page.eval(f"document.querySelector({selector!r}).click()")
            path = os.path.join(folder, name)
            deadline = time.monotonic() + 20
            while not (os.path.exists(path) and not os.path.exists(path + ".crdownload")):
                check(time.monotonic() < deadline, f"{name} was not downloaded")
                time.sleep(0.1)
            time.sleep(0.3)
            with open(path, "rb") as f:
                return f.read()
        finally:
            for entry in os.listdir(folder):
                os.remove(os.path.join(folder, entry))
            os.rmdir(folder)

    def download_file(self, name):
        return self.download(f'#file-list li[data-name="{name}"] a', name)

    # --- the windows ------------------------------------------------------------------

    def open_table(self):
        self.page.click(*self.at(self.main, 6480, 3720, 1455, 495))  # 点の設定
        self.settle(0.8)
        image = self.shot("table-window")
        grey = image.find_rect((192, 192, 192), 200, 6, area=(self.main[0] + 400, 0, image.width, 400))
        check(grey is not None, "the point table window did not open beside the main window")
        self.table = grey

    def cell(self, column, row, dx=None):
        left = (120, 960, 2160)[column]
        width = (735, 1095, 1215)[column]
        return self.at(self.table, left, 480 + 360 * row, width, 375, dx)

    def enter(self):
        self.page.key("Enter")
        self.settle(0.15)

    def compose(self, *steps, commit=None):
        self.page.compose(*steps)
        self.settle(0.1)
        self.page.commit(commit if commit is not None else steps[-1])
        self.settle(0.1)

    def type_points(self):
        page = self.page
        # Row 0: てん, converted to 天 and committed; full-width digits through the same way.
        self.compose("て", "てん", "天")
        self.shot("composed-name")
        self.enter()
        self.compose("１", "１．", "１．５")
        self.enter()
        self.compose("２")
        self.enter()
        # Row 1: the minus forms an input method writes.
        self.compose("ま", "まい")
        self.enter()
        self.compose("−", "−２")
        self.enter()
        self.compose("ー", "ー０", "ー０。", "ー０。５")
        self.enter()
        # Row 2: composed and left open, then a click into the x cell beside it: the name
        # keeps the composition, once, and the x cell gets none of it.
        page.compose("き", "きた")
        self.settle(0.2)
        self.shot("composing")
        page.click(*self.cell(1, 2, dx=1000))
        self.settle(0.3)
        page.key("Backspace")  # the 0 the cell showed; the cursor is at its end
        page.type("3")
        self.enter()
        page.type("4")
        self.enter()
        # Row 3: composed, then cancelled, as Escape does in an input method: the browser
        # ends the composition empty.
        page.compose("け", "けす")
        self.settle(0.2)
        page.call("Input.imeSetComposition", {"text": "", "selectionStart": 0, "selectionEnd": 0})
        self.settle(0.2)
        page.click(*self.cell(1, 3, dx=1000))
        self.settle(0.2)
        page.key("Backspace")
        page.type("5")
        self.enter()
        page.type("6")
        self.enter()
        # Row 4: the keyboard alone. Enter in the bottom row scrolls the view by one.
        page.type("P")
        self.enter()
        page.type("7")
        self.enter()
        page.type("8")
        self.enter()
        self.shot("typed")

    def open_save_area(self):
        self.page.click(self.table[0] + 20, self.table[1] - 10)  # メニュー
        self.settle(0.4)
        self.page.click(self.table[0] + 60, self.table[1] + 31)  # データのセーブ・ロード
        self.settle(0.6)
        self.shot("save-area")

    def set_data_name(self, name):
        self.page.click(*self.at(self.table, 2040, 3600, 1215, 270), clicks=2)
        self.settle(0.2)
        for _ in range(12):
            self.page.key("Backspace")
        self.page.type(name)
        self.settle(0.2)

    def press_save(self):
        self.page.click(*self.at(self.table, 240, 4080, 1575, 495))  # データを保存する

    def hold_storage(self):
        """From now on the storage's commits are told to the page only at release_storage():
        the browser's transactions complete, and their news waits."""
        self.page.eval("""(() => {
            const real = Object.getOwnPropertyDescriptor(IDBTransaction.prototype, 'oncomplete');
            window.vantileHeld = { real, answers: [] };
            Object.defineProperty(IDBTransaction.prototype, 'oncomplete', {
              configurable: true, enumerable: real.enumerable, get: real.get,
              set(handler) {
                const transaction = this;
                real.set.call(this, handler && ((event) => window.vantileHeld.answers.push(() => handler.call(transaction, event))));
              },
            });
          })()""")

    def release_storage(self):
        self.page.eval("""(() => {
            Object.defineProperty(IDBTransaction.prototype, 'oncomplete', window.vantileHeld.real);
            for (const answer of window.vantileHeld.answers.splice(0)) answer();
          })()""")

    def box_shown(self, image):
        """Whether a message box of the program shows over the point table window: its
        title bar, in the active window's blue, lies below the window's own."""
        area = (self.table[0] - 100, self.table[1] + 40, self.table[0] + 400, self.table[1] + 400)
        return image.find_rect((48, 140, 198), 150, 6, area=area) is not None

    def save(self, expected):
        before = self.stored()
        check("point.kq" not in before, "point.kq is stored before the save")
        self.hold_storage()
        self.press_save()
        self.settle(0.8)
        # The file is in the folder in memory, and the storage has been asked; until it
        # answers, no message, and the page takes no input.
        check(self.folder().get("point.kq") == expected, "the folder does not hold the saved bytes")
        check(self.page.eval("!document.getElementById('busy').hidden"), "the page takes input while the storage works")
        image = self.shot("saving")
        check(not self.box_shown(image), "a message box shows before the storage answered")
        self.page.click(*self.at(self.main, 6480, 480, 1455, 495))  # 軸を書く: must not reach the program
        self.settle(0.3)
        self.release_storage()
        self.page.wait_for("document.querySelector('#file-list li[data-name=\"point.kq\"]') !== null", timeout=20)
        self.settle(0.8)
        image = self.shot("saved-message")
        check(self.box_shown(image), "no message box once the storage answered")
        check(self.stored().get("point.kq") == expected, "the browser's storage does not hold the saved bytes")
        check(self.page.eval("document.getElementById('busy').hidden"), "the page still takes no input")
        # The click made while the storage worked drew nothing.
        check(image.pixel(self.paper[0] + 200, round(self.paper[1] + (3000 - 10) / TWIPS)) == (255, 255, 255),
              "a click reached the program while the storage worked")
        self.page.key("Enter")  # OK
        self.settle(0.4)
        check(not self.box_shown(self.shot("saved-answered")), "the message box stays after OK")

    def list_names(self):
        """The names in the program's file list, in its order: the folder's *.kq files."""
        return sorted(n for n in self.folder() if n.endswith(".kq"))

    def load(self, name, answer=True):
        self.page.click(*self.at(self.table, 240, 4800, 1575, 495))  # データを読み出す
        self.settle(0.5)
        index = self.list_names().index(name)
        # The list at 2040, 4080 twips.
        x = self.table[0] + 2040 / TWIPS + 40
        y = self.table[1] + 4080 / TWIPS + 7 + LIST_ROW * index
        self.page.click(x, y, clicks=2)
        self.settle(0.8)
        image = self.shot("load-question-" + name)
        check(self.box_shown(image), f"no question before loading {name}")
        self.page.key("Enter" if answer else "Escape")
        self.settle(0.6)
        return self.shot("loaded-" + name)

    def plot(self, dots, name):
        self.page.click(*self.at(self.main, 6480, 480, 1455, 495))   # 軸を書く
        self.settle(0.3)
        self.page.click(*self.at(self.main, 6480, 4440, 1455, 495))  # 点を打つ
        self.settle(0.6)
        image = self.shot("plotted-" + name)
        for x, y in dots:
            px = self.paper[0] + (3200 + x * 100) / TWIPS
            py = self.paper[1] + (3000 - y * 100) / TWIPS
            check(image.dark_near(round(px), round(py)), f"no dot at data ({x}, {y})")
        for x, y in EMPTY_PLACES:
            px = self.paper[0] + (3200 + x * 100) / TWIPS
            py = self.paper[1] + (3000 - y * 100) / TWIPS
            check(not image.dark_near(round(px), round(py)), f"a dot at data ({x}, {y}), where none belongs")
        return image

    def main_menu(self, item_y):
        self.page.click(self.main[0] + 22, self.main[1] - 10)  # メニュー
        self.settle(0.4)
        self.shot("main-menu")
        self.page.click(self.main[0] + 50, self.main[1] + item_y)
        self.settle(0.6)

    def unit_names(self):
        self.main_menu(12)  # 各種設定
        self.shot("unit-dialog")
        # The vertical box has the focus: a composition, Enter to the horizontal box, then
        # the keyboard alone, and Enter there runs OK.
        self.compose("め", "めー", "めーと", "めーとる", "メートル")
        self.enter()
        self.page.type("kg")
        self.enter()
        self.settle(0.4)
        image = self.shot("unit-names")
        vertical = image.crop(*[round(v) for v in (self.main[0] + 1920 / TWIPS, self.main[1] + 6720 / TWIPS,
                                                   1575 / TWIPS, 255 / TWIPS + 2)])
        horizontal = image.crop(*[round(v) for v in (self.main[0] + 5280 / TWIPS, self.main[1] + 6720 / TWIPS,
                                                     1575 / TWIPS, 255 / TWIPS + 2)])
        read_vertical = ocr(vertical, "jpn")
        read_horizontal = ocr(horizontal, "eng")
        check(like(read_vertical, "メートル") >= 0.5, f"the vertical unit reads {read_vertical!r}, not メートル")
        check(read_horizontal == "kg", f"the horizontal unit reads {read_horizontal!r}, not kg")

    def import_by_picker(self, path):
        name = os.path.basename(path)
        self.page.set_files("#import", [path])
        self.page.wait_for(f"document.querySelector('#file-list li[data-name=\"{name}\"]') !== null", timeout=20)
        self.settle(0.3)
        self.shot("imported-" + name)

    def import_by_drop(self, path):
        name = os.path.basename(path)
        self.page.drop_files(1100, 500, [path])
        self.page.wait_for(f"document.querySelector('#file-list li[data-name=\"{name}\"]') !== null", timeout=20)
        self.settle(0.3)
        self.shot("dropped-" + name)

    def delete(self, name, accept):
        since = self.page.browser.event_count()
        self.page.eval(f"setTimeout(() => document.querySelector('#file-list li[data-name=\"{name}\"] button').click(), 0)")
        question = self.page.answer_dialog(accept, since)
        check(name in question and "削除" in question, f"the question before deleting reads {question!r}")
        self.settle(0.5)
        self.shot(("deleted-" if accept else "kept-") + name)

    def copy_paper(self):
        # The focus on a button of the main window, not a text box, so the key copies the paper.
        self.page.click(*self.at(self.main, 6480, 4440, 1455, 495))  # 点を打つ, once more
        self.settle(0.3)
        self.page.key_ctrl("c")
        self.settle(0.8)
        return self.shot("copied")

    def paper_on_screen(self, image, width, height):
        return image.crop(self.paper[0], self.paper[1], width, height)


def same_pixels(a, b):
    """How many pixels of a and b differ (both the same size)."""
    return sum(1 for y in range(a.height) for x in range(a.width) if a.rows[y][x] != b.rows[y][x])


def clipboard_png(page):
    data = page.eval("""navigator.clipboard.read().then(async (items) => {
        for (const item of items) {
          if (!item.types.includes('image/png')) continue;
          const bytes = new Uint8Array(await (await item.getType('image/png')).arrayBuffer());
          let text = '';
          for (const byte of bytes) text += String.fromCharCode(byte);
          return btoa(text);
        }
        return null;
      })""")
    check(data is not None, "the clipboard holds no PNG picture")
    return base64.b64decode(data)


class Runner:
    def __init__(self):
        self.results = []

    def step(self, name, function):
        try:
            function()
            self.results.append((name, None))
            print(f"PASS   : web scenario: {name}", flush=True)
        except Exception as error:  # noqa: BLE001
            self.results.append((name, error))
            print(f"FAIL!  : web scenario: {name}: {error}", flush=True)
            raise


def origin_of(server):
    return server.url.rstrip("/")


def main_session(run, server, shots, files):
    with cdp.Browser() as browser:
        page = browser.page()
        s = Session(page, shots)
        try:
            run.step("the main window at its place, nothing fills the page", lambda: s.start(server.url))
            run.step("the point table window beside it", s.open_table)
            run.step("points typed, Japanese through compositions", s.type_points)
            run.step("the save area", s.open_save_area)
            run.step("saved: the message once the storage holds the file, no input meanwhile",
                     lambda: s.save(files["typed"]))
            run.step("downloaded with the Linux build's bytes",
                     lambda: check(s.download_file("point.kq") == files["typed"], "the downloaded bytes differ"))

            def reload():
                fonts = server.counts["/ipagp.ttf"]
                page.reload()
                s.start()
                # The browser kept the font: the reload did not ask for it again.
                check(fonts == 1 and server.counts["/ipagp.ttf"] == 1,
                      f"the font was asked for {server.counts['/ipagp.ttf']} times")
                check(s.listed() == ["point.kq"], f"after a reload the page lists {s.listed()}")
                check(s.folder().get("point.kq") == files["typed"], "after a reload the folder lacks point.kq")
                s.open_table()
                s.open_save_area()
                s.load("point.kq")
            run.step("after a reload the file is listed and loads by a double click, the font from the cache", reload)
            run.step("plotted from the loaded file", lambda: s.plot(TYPED_DOTS, "point"))
            run.step("the unit names set in their dialog", s.unit_names)

            def import_linux():
                s.import_by_picker(files["linux.kq"])
                check(s.folder()["linux.kq"] == files["linux"], "the imported file's bytes differ")
                check(s.stored()["linux.kq"] == files["linux"], "the imported file is not stored")
                s.load("linux.kq")
                s.plot(IMPORTED_DOTS, "linux")
            run.step("a file of the Linux build imported with the picker, loaded and plotted", import_linux)

            def drop():
                s.import_by_drop(files["dropped.kq"])
                s.import_by_drop(files["bad.kq"])
                check(s.stored()["bad.kq"] == files["bad"], "the file that is no point file is not stored as it came")
                s.load("bad.kq")
                check(s.box_shown(s.shot("bad-refused")), "the load of a file that is no point file says nothing")
                page.key("Enter")
                s.settle(0.4)
                # The table kept the file loaded before.
                s.plot(IMPORTED_DOTS, "after-refusal")
                s.load("dropped.kq")
                s.plot([(-3, -3)], "dropped")
            run.step("files dropped on the page, one refused by the load with the table kept", drop)

            def delete():
                s.delete("bad.kq", accept=False)
                check("bad.kq" in s.listed() and "bad.kq" in s.stored(), "a cancelled delete removed the file")
                s.delete("bad.kq", accept=True)
                check("bad.kq" not in s.listed(), "the deleted file is still listed")
                check("bad.kq" not in s.folder() and "bad.kq" not in s.stored(), "the deleted file is still kept")
                check(s.list_names() == ["dropped.kq", "linux.kq", "point.kq"], f"the folder holds {s.list_names()}")
            run.step("a file deleted after the question, kept when the question is cancelled", delete)

            def copy():
                browser.call("Browser.grantPermissions", {"origin": origin_of(server),
                                                          "permissions": ["clipboardReadWrite", "clipboardSanitizedWrite"]})
                image = s.copy_paper()
                check("コピーしました" in s.message(), f"the page says {s.message()!r} after Ctrl+C")
                picture = png.decode(clipboard_png(page))
                check(picture.width == picture.height and picture.width > 390, f"the picture is {picture.width}x{picture.height}")
                differ = same_pixels(picture, s.paper_on_screen(image, picture.width, picture.height))
                check(differ == 0, f"{differ} pixels of the copied picture differ from the screen")
            run.step("Ctrl+C puts the paper on the browser's clipboard as the screen shows it", copy)

            def quit_and_restart():
                s.main_menu(34)  # 終了
                page.wait_for("!document.getElementById('ended').hidden", timeout=10)
                s.shot("ended")
                check(page.eval("document.getElementById('page').hidden"), "the windows stay after the end")
                page.eval("setTimeout(() => document.getElementById('restart').click(), 0)")
                page.browser.wait_event("Page.loadEventFired", page.session, 30)
                s.start()
                check(s.listed() == ["dropped.kq", "linux.kq", "point.kq"], f"after starting again the page lists {s.listed()}")
                # The main window's close box ends the program too.
                page.click(s.main[0] + 531, s.main[1] - 31)
                page.wait_for("!document.getElementById('ended').hidden", timeout=10)
                s.shot("ended-by-close-box")
            run.step("quit from the menu and by the close box, the page says so, and starts again", quit_and_restart)
        finally:
            if run.results and run.results[-1][1] is not None:
                s.shot("failed")
                print("\n".join(page.console_messages()[-30:]))


def full_storage_session(run, server, shots, files):
    with cdp.Browser() as browser:
        page = browser.page()
        s = Session(page, shots, prefix="full-")
        # The browser takes a quota for the page only before the page first uses its storage.
        page.call("Storage.overrideQuotaForOrigin", {"origin": origin_of(server), "quotaSize": 65536})
        try:
            def first_save():
                s.start(server.url)
                s.open_table()
                page.type("A")
                s.enter()
                s.open_save_area()
                s.press_save()
                page.wait_for("document.querySelector('#file-list li[data-name=\"point.kq\"]') !== null", timeout=20)
                s.settle(0.6)
                page.key("Enter")
                s.settle(0.3)
            run.step("full storage: a first save", first_save)
            kept = s.stored()

            def refused():
                # Full: other data of the page has taken up its quota, in pieces, until the
                # storage refuses one.
                full = page.eval("""new Promise((resolve) => {
                    const open = indexedDB.open('filler', 1);
                    open.onupgradeneeded = () => open.result.createObjectStore('junk');
                    open.onerror = () => resolve('cannot open');
                    open.onsuccess = () => {
                      // Pieces that halve each time the storage refuses one, until it refuses
                      // even a few bytes.
                      const put = (n, size) => {
                        if (n > 200) { resolve('never full'); return; }
                        // Random, so that no compression makes them small.
                        const bytes = new Uint8Array(size);
                        crypto.getRandomValues(bytes);
                        const t = open.result.transaction('junk', 'readwrite');
                        t.objectStore('junk').put(bytes, 'junk' + n);
                        // The browser counts what the storage uses when asked.
                        t.oncomplete = () => navigator.storage.estimate().then(() => put(n + 1, size));
                        t.onabort = () => {
                          if (size > 16) { navigator.storage.estimate().then(() => put(n + 1, size / 2)); return; }
                          open.result.close();
                          resolve(t.error && t.error.name);
                        };
                      };
                      put(0, 16384);
                    };
                  })""")
                check(full == "QuotaExceededError", f"the storage did not fill up: {full}")
                page.click(*s.cell(0, 1))
                page.type("B")
                s.enter()
                s.press_save()
                s.settle(1.0)
                image = s.shot("refused-replace")
                check(s.box_shown(image), "a refused save says nothing")
                page.key("Enter")
                s.settle(0.3)
                check(s.stored() == kept, "the storage changed although it refused the save")
                check(s.folder() == kept, "the folder does not hold what the storage holds")
                check(s.download_file("point.kq") == kept["point.kq"], "the page offers other bytes than are stored")
                # A new file that the storage refuses is not kept either.
                s.set_data_name("other")
                s.press_save()
                s.settle(1.0)
                check(s.box_shown(s.shot("refused-new")), "a refused save of a new file says nothing")
                page.key("Enter")
                s.settle(0.3)
                check(s.listed() == ["point.kq"] and s.folder() == kept, "a refused new file is listed or kept")
                check(s.list_names() == ["point.kq"], "the program lists a file that the storage refused")
                # A file taken in while the storage is full is not kept either.
                s.page.drop_files(1100, 500, [files["dropped.kq"]])
                s.settle(1.0)
                s.shot("refused-import")
                check("書き込めませんでした" in s.message(), f"the page says {s.message()!r} after a refused import")
                check(s.listed() == ["point.kq"] and s.folder() == kept and s.stored() == kept,
                      "a refused import left the file in the folder or the storage")
            run.step("full storage: the save says so, and the folder and the storage keep what they had", refused)

            def room_again():
                # Room again: the other data gone.
                cleared = page.eval("""new Promise((resolve) => {
                    const request = indexedDB.deleteDatabase('filler');
                    request.onsuccess = () => navigator.storage.estimate().then(() => resolve(true));
                    request.onerror = () => resolve(false);
                  })""")
                check(cleared, "the other data could not be removed")
                page.call("Storage.overrideQuotaForOrigin", {"origin": origin_of(server)})
                s.press_save()
                page.wait_for("document.querySelector('#file-list li[data-name=\"other.kq\"]') !== null", timeout=20)
                s.settle(0.6)
                page.key("Enter")
                check(set(s.stored()) == {"point.kq", "other.kq"}, "the save after the storage had room again is not stored")
            run.step("full storage: with room again the save is stored", room_again)
        finally:
            if run.results and run.results[-1][1] is not None:
                s.shot("failed")
                print("\n".join(page.console_messages()[-30:]))


def blocked_storage_session(run, server, shots):
    with cdp.Browser() as browser:
        page = browser.page()
        # As a browser does that gives this page no storage.
        page.call("Page.addScriptToEvaluateOnNewDocument", {"source": """
            Object.defineProperty(window, 'indexedDB', { get() {
              return { open() { throw new DOMException('The user denied permission to access the database.', 'SecurityError'); } };
            } });"""})
        s = Session(page, shots, prefix="blocked-")
        try:
            def blocked():
                s.start(server.url)
                note = page.eval("document.getElementById('storage-note').hidden ? '' : document.getElementById('storage-note').textContent")
                check("保存できません" in note, f"the page's note reads {note!r}")
                s.open_table()
                page.type("A")
                s.enter()
                s.open_save_area()
                s.press_save()
                s.settle(1.0)
                check(s.box_shown(s.shot("refused")), "a save the storage cannot take says nothing")
                page.key("Enter")
                s.settle(0.3)
                check(s.folder() == {} and s.listed() == [], "a save the storage cannot take left a file")
            run.step("blocked storage: the page says so, and a save is refused and leaves nothing", blocked)
        finally:
            if run.results and run.results[-1][1] is not None:
                s.shot("failed")


def clipboard_refused_session(run, server, shots):
    with cdp.Browser() as browser:
        page = browser.page()
        page.call("Page.addScriptToEvaluateOnNewDocument", {"source": """
            navigator.clipboard.write = () => Promise.reject(new DOMException('Write permission denied.', 'NotAllowedError'));"""})
        s = Session(page, shots, prefix="clipboard-")
        try:
            def offered():
                s.start(server.url)
                page.click(*s.at(s.main, 6480, 480, 1455, 495))  # 軸を書く
                s.settle(0.3)
                image = s.copy_paper()
                check(page.eval("!document.getElementById('picture').hidden"), "no picture offered beside the list")
                check("ダウンロード" in s.message(), f"the page says {s.message()!r}")
                picture = png.decode(s.download("#picture-link", "グラフ用紙.png"))
                differ = same_pixels(picture, s.paper_on_screen(image, picture.width, picture.height))
                check(differ == 0, f"{differ} pixels of the offered picture differ from the screen")
            run.step("a clipboard that takes no picture: the page offers it as a PNG file", offered)

            def tapped():
                s.open_table()
                focused = "document.activeElement && (document.activeElement.className || document.activeElement.tagName)"
                page.click(*s.at(s.main, 6480, 480, 1455, 495))  # 軸を書く: the focus on a button
                s.settle(0.3)
                check(page.eval(focused) == "CANVAS", f"the browser's focus is on {page.eval(focused)}")
                x, y = s.cell(1, 2)
                page.call("Input.dispatchTouchEvent", {"type": "touchStart", "touchPoints": [{"x": x, "y": y}]})
                page.call("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []})
                s.settle(0.5)
                # The field a touch device's keyboard opens for.
                check(page.eval(focused) == "ime-field", f"after the tap the browser's focus is on {page.eval(focused)}")
                s.shot("tapped")
            run.step("a tap on a text box gives the browser's focus to the hidden text field", tapped)
        finally:
            if run.results and run.results[-1][1] is not None:
                s.shot("failed")


def run(site, writer, shots):
    os.makedirs(shots, exist_ok=True)
    for old in os.listdir(shots):
        os.remove(os.path.join(shots, old))
    files = {
        "typed": linux_file(writer, TYPED_ROWS, "point"),
        "linux": linux_file(writer, IMPORTED_ROWS, "linux"),
        "dropped": linux_file(writer, DROPPED_ROWS, "dropped"),
        "bad": "点,1,2\r\n".encode("cp932") + b"\xff\xfe not a point file\r\n",
    }
    runner = Runner()
    with tempfile.TemporaryDirectory(prefix="vantile-web-files-") as folder:
        for name in ("linux", "dropped", "bad"):
            path = os.path.join(folder, name + ".kq")
            with open(path, "wb") as f:
                f.write(files[name])
            files[name + ".kq"] = path
        with siteserver.SiteServer(site) as server:
            for session in (lambda: main_session(runner, server, shots, files),
                            lambda: full_storage_session(runner, server, shots, files),
                            lambda: blocked_storage_session(runner, server, shots),
                            lambda: clipboard_refused_session(runner, server, shots)):
                try:
                    session()
                except Exception:  # noqa: BLE001
                    pass  # told by its step; the other sessions still run
            # Nothing was asked for beyond the site's own files.
            unknown = [path for path in server.counts if path.strip("/") not in os.listdir(site) and path != "/"]
            try:
                check(not unknown, f"the page asked for {unknown}")
                runner.results.append(("only the site's own files", None))
                print("PASS   : web scenario: the page asks for nothing but the site's own files", flush=True)
            except Failure as error:
                runner.results.append(("only the site's own files", error))
                print(f"FAIL!  : web scenario: {error}", flush=True)
    failed = [name for name, error in runner.results if error is not None]
    print("web scenario: " + ("failed: " + "; ".join(failed) if failed else "every step passed"))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(run(*sys.argv[1:4]))
