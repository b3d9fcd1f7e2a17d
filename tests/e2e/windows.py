"""The program's windows as a user meets them: titles, layouts in twips, menus and boxes."""


from xdesk import Failure, check, poll, px

MAIN_TITLE = "Vantile -グラフ用紙"
TABLE_TITLE = "点の座標データ"
SAVED_TITLE = "保存完了！"
LOAD_QUESTION_TITLE = "ファイルの読み出し"
SAVE_FAILED_TITLE = "保存できませんでした"
LOAD_FAILED_TITLE = "読み出しできませんでした"

FRAME_PIXELS = 2  # the paper's sunken frame
WHITE = (255, 255, 255)
POPUP_GREEN = (192, 255, 192)


class Window:
    """A top-level window of the program. Client places are in twips, as laid out."""

    client_twips = (0, 0)
    bare_spot = (0, 0)

    def __init__(self, display, program, title, timeout=10.0):
        self.display, self.program, self.title = display, program, title
        self.wid = display.find_window(title, timeout=timeout, pid=program.pid)
        _, _, w, h = display.geometry(self.wid)
        # The window is the menu bar stacked on the client area; the client height is known
        # from the layout, so what is left over is the menu bar as this style draws it.
        self.menu_bar = h - px(self.client_twips[1])
        check(0 < self.menu_bar < 60, f"{title}: implausible menu bar height {self.menu_bar}")
        check(w == px(self.client_twips[0]),
              f"{title}: window width {w}, expected {px(self.client_twips[0])}")

    def geometry(self):
        return self.display.geometry(self.wid)

    def client_origin(self):
        """Screen position of the client area's top-left corner."""
        x, y, _, _ = self.geometry()
        return x, y + self.menu_bar

    def client_point(self, tx, ty):
        """Window-relative pixel of a client position in twips (for xdotool --window)."""
        return px(tx), self.menu_bar + px(ty)

    def screen_point(self, tx, ty):
        cx, cy = self.client_origin()
        return cx + px(tx), cy + px(ty)

    def ensure_active(self):
        """Spends the activating click on bare client area; waits for the keyboard."""
        def click_bare():
            x, y = self.client_point(*self.bare_spot)
            self.display.click(self.wid, x, y)
        self.display.activate(self.wid, self.title, click_bare)

    def click_control(self, left, top, width, height, repeat=1):
        """Clicks the middle of a control laid out at left, top, width × height twips."""
        self.ensure_active()
        x, y = self.client_point(left + width / 2, top + height / 2)
        self.display.click(self.wid, x, y, repeat=repeat)

    def click_at(self, tx, ty, repeat=1):
        self.ensure_active()
        x, y = self.client_point(tx, ty)
        self.display.click(self.wid, x, y, repeat=repeat)

    def client_shot(self, shot, left, top, width, height):
        """The pixels of a client box given in twips, for comparing what it shows."""
        x0, y0 = self.screen_point(left, top)
        return shot.region(x0, y0, x0 + px(width), y0 + px(height))

    def choose_menu(self, item, wait_closed=True):
        """Opens the window's only menu and clicks its item number `item` (separators skipped).

        Returns the moment of the click on the item."""
        self.ensure_active()
        return self.display.choose_menu(self.wid, self.title, self.menu_bar, item,
                                        self.program.pid, wait_closed=wait_closed)


class MainWindow(Window):
    client_twips = (8115, 7140)
    bare_spot = (7200, 3000)  # between "拡大する" and "点の設定"

    PICTURE1 = (120, 120, 6135, 6135)
    COMMAND1 = (6480, 480, 1455, 495)   # 軸を書く
    COMMAND2 = (6480, 1080, 1455, 495)  # 目盛りを書く
    COMMAND3 = (6480, 2040, 1455, 495)  # 拡大する
    COMMAND4 = (6480, 3720, 1455, 495)  # 点の設定
    COMMAND5 = (6480, 4440, 1455, 495)  # 点を打つ
    OPTION1 = (6720, 5520, 735, 255)    # 表示
    OPTION2 = (6720, 5880, 735, 255)    # 消去
    MENU_SETTINGS, MENU_QUIT = 0, 1

    def __init__(self, display, program, timeout=10.0):
        super().__init__(display, program, MAIN_TITLE, timeout)

    def paper_inner(self):
        """Screen pixel of the paper's drawing origin (inside the frame)."""
        cx, cy = self.client_origin()
        return cx + px(120) + FRAME_PIXELS, cy + px(120) + FRAME_PIXELS

    def paper_inner_size(self):
        return px(6135) - 2 * FRAME_PIXELS

    def paper_pixel(self, shot, x, y):
        """A pixel of the paper's drawing area, in its own pixel coordinates."""
        ox, oy = self.paper_inner()
        return shot.pixel(ox + x, oy + y)

    def paper_pixels(self, shot):
        """{(x, y): rgb} of the whole drawing area."""
        ox, oy = self.paper_inner()
        n = self.paper_inner_size()
        return {(x, y): shot.pixel(ox + x, oy + y) for y in range(n) for x in range(n)}

    def move_over_paper(self, tx, ty):
        """Puts the pointer on a paper position given in twips."""
        ox, oy = self.paper_inner()
        self.display.move(ox + px(tx), oy + px(ty))

    def open_table(self):
        self.click_control(*self.COMMAND4)
        return TableWindow(self.display, self.program)

    def quit(self):
        self.choose_menu(self.MENU_QUIT)


class TableWindow(Window):
    client_twips = (3945, 2430)
    expanded_twips = (3945, 5400)
    bare_spot = (3500, 250)  # right of the column heads

    COMMAND1 = (240, 4080, 1575, 495)   # データを保存する
    COMMAND2 = (240, 4800, 1575, 495)   # データを読み出す
    TEXT1 = (2040, 3600, 1215, 270)     # data name
    FILE1 = (2040, 4080, 1815, 1170)
    ROWS = (120, 480, 3255, 1815)       # the five rows of cells, brackets included
    MENU_CLEAR, MENU_SAVE_LOAD = 0, 1

    def __init__(self, display, program, timeout=10.0):
        super().__init__(display, program, TABLE_TITLE, timeout)

    @staticmethod
    def cell(column, row):
        """(left, top, width, height) of cell `column` (0 name, 1 x, 2 y) in screen row `row`."""
        top = 480 + 360 * row
        return [(120, top, 735, 375), (960, top, 1095, 375), (2160, top, 1215, 375)][column]

    def expand(self):
        """Shows the save/load area; returns once the window has grown."""
        self.choose_menu(self.MENU_SAVE_LOAD)
        want = px(self.expanded_twips[1]) + self.menu_bar
        poll("the table window to expand", lambda: self.geometry()[3] == want, timeout=5)

    def clear(self):
        self.choose_menu(self.MENU_CLEAR)

    def rows_shot(self, shot):
        return self.client_shot(shot, *self.ROWS)

    def save(self):
        self._entries = None  # the list is read again, and its selection goes
        self.click_control(*self.COMMAND1)

    def list_shot(self, shot):
        return self.client_shot(shot, *self.FILE1)

    def list_visible(self, shot):
        """Whether the file list is shown: its white box sits where the bare area was grey."""
        x0, y0 = self.screen_point(*self.FILE1[:2])
        x1, y1 = x0 + px(self.FILE1[2]), y0 + px(self.FILE1[3])
        return shot.pixel((x0 + x1) // 2, y1 - 4) == WHITE

    def show_list(self):
        self.click_control(*self.COMMAND2)
        poll("the file list to show", lambda: self.list_visible(self.display.screenshot()),
             timeout=5)

    def list_entries(self):
        """Screen y of the middle of each entry of the shown file list, top down.

        Read from the text bands while no entry is selected (a selected entry is drawn
        light on dark), then kept: the entries stay where they are for this window."""
        if getattr(self, "_entries", None):
            return self._entries
        x0, y0 = self.screen_point(*self.FILE1[:2])
        x1, y1 = x0 + px(self.FILE1[2]), y0 + px(self.FILE1[3])
        shot = self.display.screenshot()
        rows = [any(shot.is_dark(x, y) for x in range(x0 + 3, x1 - 3))
                for y in range(y0 + 2, y1 - 2)]
        bands, start = [], None
        for i, dark in enumerate(rows + [False]):
            if dark and start is None:
                start = i
            if not dark and start is not None:
                if i - start >= 4:
                    bands.append(y0 + 2 + (start + i) // 2)
                start = None
        self._entries = bands
        return bands

    def open_entry(self, index):
        """Double-clicks entry `index` of the shown file list."""
        bands = self.list_entries()
        check(len(bands) > index, f"the file list shows {len(bands)} entries, not {index + 1}")
        x0, _ = self.screen_point(*self.FILE1[:2])
        wx, wy, _, _ = self.geometry()
        self.ensure_active()
        self.display.click(self.wid, x0 + 20 - wx, bands[index] - wy, repeat=2)


def answer_box(display, program, title, timeout=10.0):
    """Waits for the message box titled `title` and presses its default button, OK, with Enter.

    Enter goes to the window that has the keyboard; a box takes it when it maps, but the
    wait on the focus makes sure of it before the key is sent. Returns once the box is gone.
    """
    box = display.find_window(title, timeout=timeout, pid=program.pid)
    for _ in range(5):
        try:
            poll(f"the box '{title}' to take the keyboard",
                 lambda: display.focused() == box, timeout=2)
        except Failure:
            display.click(box, 3, 3)
            continue
        display.key("Return")
        try:
            poll(f"the box '{title}' to close",
                 lambda: box not in display.visible_windows(pid=program.pid), timeout=2)
            return
        except Failure:
            continue
    raise Failure(f"the box '{title}' did not close on Enter")


def box_open(display, program, title):
    return bool(display.visible_windows(title=title, pid=program.pid))
