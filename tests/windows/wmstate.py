"""The one duty of a window manager that Wine waits for, for tests that have no window
manager: ICCCM's WM_STATE on each top-level window, Normal once it is mapped and gone once
it is withdrawn.

Wine's X11 driver waits for the window manager to have set WM_STATE to Normal before it
unmaps a window of its own; with nobody to set it, each hide of a top-level window (a close,
a hidden dialog) waits for its 2-second time-out first. With this keeper, as with any window
manager, a close takes what the program itself takes. Nothing else of a window manager is
done: no frames, no focus, no placement.
"""

import ctypes
import select
import threading

_MAP_NOTIFY, _UNMAP_NOTIFY = 19, 18
_SUBSTRUCTURE_NOTIFY_MASK = 1 << 19
_NORMAL_STATE = 1


class _Event(ctypes.Structure):
    # MapNotify and UnmapNotify begin alike: type, serial, send_event, display, event,
    # window, then override_redirect (or from_configure); an XEvent is 24 longs in all.
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("event", ctypes.c_ulong),
                ("window", ctypes.c_ulong), ("flag", ctypes.c_int),
                ("pad", ctypes.c_long * 18)]


_ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)


class StateKeeper:
    """Keeps WM_STATE on the top-level windows of one X display, from a thread of its own,
    until stop()."""

    def __init__(self, display_name):
        x11 = self.x11 = ctypes.CDLL("libX11.so.6")
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XDefaultRootWindow.restype = ctypes.c_ulong
        x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x11.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
        x11.XInternAtom.restype = ctypes.c_ulong
        x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        x11.XPending.argtypes = [ctypes.c_void_p]
        x11.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
        x11.XChangeProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong,
                                        ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                        ctypes.c_void_p, ctypes.c_int]
        x11.XDeleteProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong]
        x11.XFlush.argtypes = [ctypes.c_void_p]
        x11.XConnectionNumber.argtypes = [ctypes.c_void_p]
        x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        x11.XSetErrorHandler.argtypes = [_ERROR_HANDLER]
        # A window may be gone before its state is set; Xlib would end the process.
        self._ignore = _ERROR_HANDLER(lambda _display, _error: 0)
        x11.XSetErrorHandler(self._ignore)
        self.dpy = x11.XOpenDisplay(display_name.encode())
        if not self.dpy:
            raise OSError(f"cannot open {display_name}")
        self.root = x11.XDefaultRootWindow(self.dpy)
        self.atom = x11.XInternAtom(self.dpy, b"WM_STATE", 0)
        x11.XSelectInput(self.dpy, self.root, _SUBSTRUCTURE_NOTIFY_MASK)
        x11.XFlush(self.dpy)
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._run, daemon=True)
        self._thread.start()

    def _run(self):
        event = _Event()
        fd = self.x11.XConnectionNumber(self.dpy)
        while not self._stop.is_set():
            if not self.x11.XPending(self.dpy):
                select.select([fd], [], [], 0.1)
                continue
            self.x11.XNextEvent(self.dpy, ctypes.byref(event))
            if event.type == _MAP_NOTIFY and not event.flag:  # not override-redirect
                state = (ctypes.c_long * 2)(_NORMAL_STATE, 0)
                self.x11.XChangeProperty(self.dpy, event.window, self.atom, self.atom, 32, 0,
                                         state, 2)
            elif event.type == _UNMAP_NOTIFY:
                self.x11.XDeleteProperty(self.dpy, event.window, self.atom)
            self.x11.XFlush(self.dpy)

    def stop(self):
        self._stop.set()
        self._thread.join(timeout=5)
        self.x11.XCloseDisplay(self.dpy)
