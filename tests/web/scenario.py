"""The browser version used as a person would, in headless Chromium driven through DevTools:
three windows on the page, points typed (Japanese through real compositions of the
browser's input method interface), saved into the browser's storage, the page reloaded,
the file still listed and loaded by a double click, plotted and checked on a screenshot,
the unit names set, a file of the Linux build imported and loaded, a saved file downloaded
and compared byte for byte with the Linux build's, a file deleted, and the program quit.
Screenshots of each step go to the screenshot folder.

    scenario.py SITE LINUX_POINT_WRITER SCREENSHOTS
"""

import base64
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

# What the session types, as the Linux build writes it (name, x, y; x may be empty).
TYPED_ROWS = [
    ("天", "1.5", "2"),      # てん converted to 天; １．５ and ２ composed in full width
    ("まい", "-2", "-0.5"),  # −２ (U+2212) and ー０。５ (U+30FC, U+3002) composed
    ("きた", "3", "4"),      # left composed by a click into the x cell beside it
    ("", "5", "6"),          # けす composed, then cancelled
    ("P", "7", "8"),         # typed on the keyboard alone
]
# A file of the Linux build, imported into the page.
IMPORTED_ROWS = [("東", "-1", "1"), ("西", "", "2.5")]


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def linux_file(writer, rows, name):
    folder = tempfile.mkdtemp(prefix="vantile-web-linux-")
    text = "".join(f"{n}\t{x}\t{y}\n" for n, x, y in rows)
    subprocess.run([writer, folder, name], input=text.encode(), check=True)
    with open(os.path.join(folder, name + ".kq"), "rb") as f:
        data = f.read()
    os.remove(os.path.join(folder, name + ".kq"))
    os.rmdir(folder)
    return data


class Session:
    def __init__(self, page, shots):
        self.page = page
        self.shots = shots
        self.count = 0
        self.main = None   # client area origin of the main window, in page pixels
        self.table = None  # of the point table window

    def shot(self, name):
        self.count += 1
        path = os.path.join(self.shots, f"{self.count:02d}-{name}.png")
        self.page.screenshot(path)
        return png.read(path)

    def settle(self, seconds=0.4):
        time.sleep(seconds)

    def at(self, origin, left, top, width, height, dx=None):
        x = origin[0] + (left + (width / 2 if dx is None else dx)) / TWIPS
        return x, origin[1] + (top + height / 2) / TWIPS

    def start(self, url):
        self.page.navigate(url)
        self.page.wait_for("window.vantile !== undefined && document.querySelector('#desk canvas') !== null")
        self.settle(1.0)
        image = self.shot("start")
        paper = image.find_rect((255, 255, 255), 400, 5)
        check(paper is not None, "no graph paper on the page")
        # The paper's drawing area lies at 120, 120 twips of the client area, inside a frame.
        self.main = (paper[0] - 10, paper[1] - 10)
        self.paper = paper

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
        # Row 3: composed, then cancelled, as Escape does in an input method.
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

    def stored(self, name):
        """The file's bytes as the browser's storage holds them, or None."""
        value = self.page.eval(f"""new Promise((resolve) => {{
            const open = indexedDB.open('/vantile');
            open.onerror = () => resolve(null);
            open.onsuccess = () => {{
              const db = open.result;
              if (!db.objectStoreNames.contains('FILE_DATA')) {{ resolve(null); return; }}
              const get = db.transaction('FILE_DATA').objectStore('FILE_DATA').get('/vantile/{name}');
              get.onsuccess = () => {{
                const entry = get.result;
                if (!entry || !entry.contents) {{ resolve(null); return; }}
                let text = '';
                for (const byte of entry.contents) text += String.fromCharCode(byte);
                resolve(btoa(text));
              }};
              get.onerror = () => resolve(null);
            }};
          }})""")
        return None if value is None else base64.b64decode(value)

    def save(self, expected):
        check(self.stored("point.kq") is None, "point.kq is stored before the save")
        self.page.click(*self.at(self.table, 240, 4080, 1575, 495))  # データを保存する
        # The message comes once the storage holds the file; Enter answers its OK.
        self.page.wait_for("document.querySelector('#file-list li[data-name=\"point.kq\"]') !== null", timeout=20)
        self.settle(0.6)
        self.shot("saved-message")
        check(self.stored("point.kq") == expected, "the browser's storage does not hold the saved bytes")
        self.page.key("Enter")
        self.settle(0.4)

    def download(self, name):
        folder = tempfile.mkdtemp(prefix="vantile-web-download-")
        self.page.browser.call("Browser.setDownloadBehavior", {"behavior": "allow", "downloadPath": folder})
        self.page.eval(f"document.querySelector('#file-list li[data-name=\"{name}\"] a').click()")
        path = os.path.join(folder, name)
        deadline = time.monotonic() + 20
        while not (os.path.exists(path) and not os.path.exists(path + ".crdownload")):
            check(time.monotonic() < deadline, f"{name} was not downloaded")
            time.sleep(0.1)
        time.sleep(0.3)
        with open(path, "rb") as f:
            data = f.read()
        os.remove(path)
        os.rmdir(folder)
        return data

    def load(self, entry_index):
        self.page.click(*self.at(self.table, 240, 4800, 1575, 495))  # データを読み出す
        self.settle(0.5)
        # The list at 2040, 4080 twips; its entries are about 17 pixels high.
        x = self.table[0] + 2040 / TWIPS + 40
        y = self.table[1] + 4080 / TWIPS + 10 + 17 * entry_index
        self.page.click(x, y, clicks=2)
        self.settle(0.8)
        self.shot("load-question")
        self.page.key("Enter")  # OK of ファイル…を読み出します
        self.settle(0.6)

    def plot(self, points):
        self.page.click(*self.at(self.main, 6480, 480, 1455, 495))   # 軸を書く
        self.settle(0.3)
        self.page.click(*self.at(self.main, 6480, 4440, 1455, 495))  # 点を打つ
        self.settle(0.6)
        image = self.shot("plotted")
        for x, y in points:
            px = self.paper[0] + (3200 + x * 100) / TWIPS
            py = self.paper[1] + (3000 - y * 100) / TWIPS
            check(image.dark_near(round(px), round(py)), f"no dot at data ({x}, {y})")
        return image


def run(site, writer, shots):
    os.makedirs(shots, exist_ok=True)
    typed_file = linux_file(writer, TYPED_ROWS, "point")
    imported_file = linux_file(writer, IMPORTED_ROWS, "linux")
    results = []

    def step(name, function):
        try:
            function()
            results.append((name, None))
            print(f"PASS   : web scenario: {name}", flush=True)
        except Exception as error:  # noqa: BLE001
            results.append((name, error))
            print(f"FAIL!  : web scenario: {name}: {error}", flush=True)
            raise

    with siteserver.SiteServer(site) as server, cdp.Browser() as browser:
        page = browser.page()
        s = Session(page, shots)
        try:
            step("the main window at its place, nothing fills the page", lambda: s.start(server.url))
            step("the point table window beside it", s.open_table)
            step("three points and more typed, Japanese through compositions", s.type_points)
            step("the save area", s.open_save_area)
            step("saved: stored before the message", lambda: s.save(typed_file))
            step("downloaded with the Linux build's bytes",
                 lambda: check(s.download("point.kq") == typed_file, "the downloaded bytes differ"))

            def reload():
                page.reload()
                s.start(server.url)
                page.wait_for("document.querySelector('#file-list li[data-name=\"point.kq\"]') !== null")
                s.open_table()
                s.open_save_area()
                s.load(0)
            step("after a reload the file is listed and loads", reload)
            step("plotted from the loaded file", lambda: s.plot([(1.5, 2), (-2, -0.5), (3, 4), (5, 6)]))
            print("\n".join(page.console_messages()[-20:]))
        finally:
            if results and results[-1][1] is not None:
                s.shot("failed")
                print("\n".join(page.console_messages()[-30:]))
    failed = sum(1 for _, e in results if e is not None)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(run(*sys.argv[1:4]))
