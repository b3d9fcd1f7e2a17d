"""Headless Chromium driven through its DevTools protocol over a pipe, with Python's standard
library only: JSON messages, each ended by a NUL byte, on the browser's file descriptors 3
(to it) and 4 (from it). The browser runs with a profile of its own, is ended by its process
id, and its profile is removed with it."""

import base64
import json
import os
import shutil
import subprocess
import tempfile
import threading
import time


class CdpError(RuntimeError):
    pass


def chromium_binary():
    for name in ("chromium", "chromium-browser", "google-chrome"):
        path = shutil.which(name)
        if path:
            return path
    raise CdpError("no Chromium found (install Debian's chromium)")


class Browser:
    """One headless Chromium. Use as a context manager; page() opens a tab."""

    def __init__(self, extra_args=(), profile=None):
        self.extra_args = list(extra_args)
        self.own_profile = profile is None
        self.profile = profile or tempfile.mkdtemp(prefix="vantile-chromium-")
        self.process = None
        self._next_id = 0
        self._lock = threading.Lock()
        self._waiting = {}
        self._events = []
        self._event_cond = threading.Condition()
        self._reader = None
        self.log = []

    def __enter__(self):
        self.start()
        return self

    def __exit__(self, *exc):
        self.stop()

    def start(self):
        to_browser_r, to_browser_w = os.pipe()
        from_browser_r, from_browser_w = os.pipe()
        args = [chromium_binary(), "--headless", "--disable-gpu", "--no-first-run",
                "--no-default-browser-check", "--disable-background-networking",
                "--disable-component-update", "--disable-sync", "--disable-extensions",
                "--disable-default-apps", "--mute-audio", "--remote-debugging-pipe",
                "--user-data-dir=" + self.profile, "--window-size=1280,900"]
        if os.geteuid() == 0:
            args.append("--no-sandbox")
        args += self.extra_args
        args.append("about:blank")

        def child_fds():
            os.dup2(to_browser_r, 3)
            os.dup2(from_browser_w, 4)

        self.process = subprocess.Popen(args, preexec_fn=child_fds, pass_fds=(3, 4),
                                        stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL, start_new_session=True)
        os.close(to_browser_r)
        os.close(from_browser_w)
        self._out = os.fdopen(to_browser_w, "wb", buffering=0)
        self._in = os.fdopen(from_browser_r, "rb", buffering=0)
        self._reader = threading.Thread(target=self._read_loop, daemon=True)
        self._reader.start()
        self.call("Browser.getVersion", timeout=30)

    def stop(self):
        if self.process and self.process.poll() is None:
            try:
                self.call("Browser.close", timeout=5)
            except Exception:
                pass
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                # The browser and its helpers share its process group, which it leads.
                os.killpg(self.process.pid, 9)
                self.process.wait(timeout=10)
        if self.process:
            try:
                os.killpg(self.process.pid, 9)
            except ProcessLookupError:
                pass
        for stream in (getattr(self, "_out", None), getattr(self, "_in", None)):
            try:
                stream and stream.close()
            except OSError:
                pass
        if self.own_profile:
            shutil.rmtree(self.profile, ignore_errors=True)

    def _read_loop(self):
        buffer = b""
        while True:
            try:
                chunk = self._in.read(65536)
            except (OSError, ValueError):
                chunk = b""
            if not chunk:
                break
            buffer += chunk
            while b"\0" in buffer:
                raw, buffer = buffer.split(b"\0", 1)
                message = json.loads(raw)
                if "id" in message:
                    with self._lock:
                        slot = self._waiting.get(message["id"])
                    if slot is not None:
                        slot.append(message)
                        slot_event = slot[0]
                        slot_event.set()
                else:
                    with self._event_cond:
                        self._events.append(message)
                        self._event_cond.notify_all()
        with self._event_cond:
            self._event_cond.notify_all()

    def call(self, method, params=None, session=None, timeout=60):
        with self._lock:
            self._next_id += 1
            ident = self._next_id
            done = threading.Event()
            self._waiting[ident] = [done]
        message = {"id": ident, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = session
        self._out.write(json.dumps(message).encode() + b"\0")
        if not done.wait(timeout):
            raise CdpError(f"{method}: no answer in {timeout} s")
        with self._lock:
            reply = self._waiting.pop(ident)[1]
        if "error" in reply:
            raise CdpError(f"{method}: {reply['error']}")
        return reply.get("result", {})

    def events(self, method=None, session=None):
        with self._event_cond:
            return [e for e in self._events
                    if (method is None or e.get("method") == method)
                    and (session is None or e.get("sessionId") == session)]

    def wait_event(self, method, session=None, timeout=30, predicate=None, since=0):
        deadline = time.monotonic() + timeout
        with self._event_cond:
            while True:
                for e in self._events[since:]:
                    if e.get("method") == method and (session is None or e.get("sessionId") == session) \
                            and (predicate is None or predicate(e)):
                        return e
                left = deadline - time.monotonic()
                if left <= 0:
                    raise CdpError(f"no {method} in {timeout} s")
                self._event_cond.wait(left)

    def event_count(self):
        with self._event_cond:
            return len(self._events)

    def page(self, url="about:blank"):
        target = self.call("Target.createTarget", {"url": "about:blank"})["targetId"]
        session = self.call("Target.attachToTarget", {"targetId": target, "flatten": True})["sessionId"]
        page = Page(self, target, session)
        page.enable()
        if url != "about:blank":
            page.navigate(url)
        return page


class Page:
    def __init__(self, browser, target, session):
        self.browser = browser
        self.target = target
        self.session = session
        self.console = []

    def call(self, method, params=None, timeout=60):
        return self.browser.call(method, params, session=self.session, timeout=timeout)

    def enable(self):
        self.call("Page.enable")
        self.call("Runtime.enable")
        self.call("Network.enable")

    def navigate(self, url, timeout=60):
        since = self.browser.event_count()
        self.call("Page.navigate", {"url": url})
        self.browser.wait_event("Page.loadEventFired", self.session, timeout, since=since)

    def reload(self, timeout=60):
        since = self.browser.event_count()
        self.call("Page.reload", {"ignoreCache": False})
        self.browser.wait_event("Page.loadEventFired", self.session, timeout, since=since)

    def eval(self, expression, await_promise=True, timeout=60):
        result = self.call("Runtime.evaluate", {"expression": expression, "returnByValue": True,
                                                 "awaitPromise": await_promise}, timeout=timeout)
        if "exceptionDetails" in result:
            raise CdpError(f"{expression[:80]}: {result['exceptionDetails']}")
        return result["result"].get("value")

    def wait_for(self, expression, timeout=60, interval=0.1):
        deadline = time.monotonic() + timeout
        while True:
            value = self.eval(expression)
            if value:
                return value
            if time.monotonic() > deadline:
                raise CdpError(f"not true in {timeout} s: {expression}")
            time.sleep(interval)

    def console_messages(self):
        out = []
        for e in self.browser.events("Runtime.consoleAPICalled", self.session):
            args = e["params"].get("args", [])
            out.append(" ".join(str(a.get("value", a.get("description", ""))) for a in args))
        for e in self.browser.events("Runtime.exceptionThrown", self.session):
            out.append("exception: " + json.dumps(e["params"]["exceptionDetails"])[:500])
        return out

    def screenshot(self, path, clip=None):
        params = {"format": "png"}
        if clip:
            params["clip"] = dict(clip, scale=1)
        data = self.call("Page.captureScreenshot", params)["data"]
        with open(path, "wb") as f:
            f.write(base64.b64decode(data))
        return path

    # Input, in CSS pixels of the page.
    def mouse(self, kind, x, y, button="left", clicks=1):
        self.call("Input.dispatchMouseEvent", {"type": kind, "x": x, "y": y, "button": button,
                                               "buttons": 1 if kind == "mousePressed" else 0,
                                               "clickCount": clicks})

    def click(self, x, y, clicks=1):
        self.mouse("mouseMoved", x, y, button="none")
        for n in range(1, clicks + 1):
            self.mouse("mousePressed", x, y, clicks=n)
            self.mouse("mouseReleased", x, y, clicks=n)

    def move(self, x, y):
        self.mouse("mouseMoved", x, y, button="none")

    KEYS = {
        "Enter": ("Enter", "Enter", 13, "\r"),
        "Escape": ("Escape", "Escape", 27, ""),
        "Tab": ("Tab", "Tab", 9, ""),
        "Backspace": ("Backspace", "Backspace", 8, ""),
        "ArrowUp": ("ArrowUp", "ArrowUp", 38, ""),
        "ArrowDown": ("ArrowDown", "ArrowDown", 40, ""),
        "ArrowLeft": ("ArrowLeft", "ArrowLeft", 37, ""),
        "ArrowRight": ("ArrowRight", "ArrowRight", 39, ""),
        "Delete": ("Delete", "Delete", 46, ""),
    }

    def key(self, name, modifiers=0):
        key, code, keycode, text = self.KEYS[name]
        down = {"type": "rawKeyDown" if not text else "keyDown", "key": key, "code": code,
                "windowsVirtualKeyCode": keycode, "nativeVirtualKeyCode": keycode,
                "modifiers": modifiers}
        if text:
            down["text"] = text
            down["unmodifiedText"] = text
        self.call("Input.dispatchKeyEvent", down)
        self.call("Input.dispatchKeyEvent", {"type": "keyUp", "key": key, "code": code,
                                             "windowsVirtualKeyCode": keycode,
                                             "nativeVirtualKeyCode": keycode, "modifiers": modifiers})

    def type(self, text):
        """ASCII typed key by key, as a keyboard without an input method sends it."""
        for ch in text:
            if ch.isalpha():
                code = "Key" + ch.upper()
                vk = ord(ch.upper())
            elif ch.isdigit():
                code = "Digit" + ch
                vk = ord(ch)
            elif ch == ".":
                code, vk = "Period", 190
            elif ch == "-":
                code, vk = "Minus", 189
            elif ch == " ":
                code, vk = "Space", 32
            else:
                raise ValueError(ch)
            self.call("Input.dispatchKeyEvent", {"type": "keyDown", "key": ch, "code": code,
                                                 "text": ch, "unmodifiedText": ch,
                                                 "windowsVirtualKeyCode": vk})
            self.call("Input.dispatchKeyEvent", {"type": "keyUp", "key": ch, "code": code,
                                                 "windowsVirtualKeyCode": vk})

    def compose(self, *steps):
        """An input method's composition, step by step (each the whole text composed so far)."""
        for text in steps:
            self.call("Input.imeSetComposition", {"text": text, "selectionStart": len(text),
                                                  "selectionEnd": len(text)})

    def commit(self, text):
        self.call("Input.insertText", {"text": text})

    def key_ctrl(self, letter):
        """Ctrl with a letter, as a keyboard sends it."""
        code = "Key" + letter.upper()
        vk = ord(letter.upper())
        self.call("Input.dispatchKeyEvent", {"type": "rawKeyDown", "key": letter, "code": code,
                                             "windowsVirtualKeyCode": vk, "modifiers": 2})
        self.call("Input.dispatchKeyEvent", {"type": "keyUp", "key": letter, "code": code,
                                             "windowsVirtualKeyCode": vk, "modifiers": 2})

    def set_files(self, selector, paths):
        """Chooses files in the page's file input, as its picker does."""
        root = self.call("DOM.getDocument", {"depth": 0})["root"]["nodeId"]
        node = self.call("DOM.querySelector", {"nodeId": root, "selector": selector})["nodeId"]
        self.call("DOM.setFileInputFiles", {"nodeId": node, "files": list(paths)})

    def drop_files(self, x, y, paths):
        """Drags files from outside the browser onto the page at (x, y) and drops them."""
        data = {"items": [], "files": list(paths), "dragOperationsMask": 1}
        for kind in ("dragEnter", "dragOver", "drop"):
            self.call("Input.dispatchDragEvent", {"type": kind, "x": x, "y": y, "data": data})

    def answer_dialog(self, accept, since, timeout=10):
        """Answers the page's next confirm() after event number `since`; returns its text."""
        event = self.browser.wait_event("Page.javascriptDialogOpening", self.session, timeout, since=since)
        self.call("Page.handleJavaScriptDialog", {"accept": accept})
        return event["params"]["message"]
