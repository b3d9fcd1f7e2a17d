"""A web server for the site folder on 127.0.0.1 only: the right types for .wasm and the
rest, long caching for the font, no listing of folders, and a count of what was asked for
(the tests read it)."""

import collections
import functools
import http.server
import os
import threading

TYPES = {
    ".html": "text/html; charset=utf-8",
    ".js": "text/javascript; charset=utf-8",
    ".css": "text/css; charset=utf-8",
    ".wasm": "application/wasm",
    ".ttf": "font/ttf",
    ".qm": "application/octet-stream",
    ".kq": "application/octet-stream",
}
# Files whose content never changes under the same name; the rest is checked on each load.
LONG_LIVED = (".ttf", ".qm")


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = TYPES

    def __init__(self, *args, counts=None, **kwargs):
        self.counts = counts
        super().__init__(*args, **kwargs)

    def list_directory(self, path):
        self.send_error(404)
        return None

    def end_headers(self):
        path = self.path.split("?", 1)[0]
        if path.endswith(LONG_LIVED):
            self.send_header("Cache-Control", "public, max-age=31536000, immutable")
        else:
            self.send_header("Cache-Control", "no-cache")
        self.send_header("X-Content-Type-Options", "nosniff")
        super().end_headers()

    def do_GET(self):
        if self.counts is not None:
            self.counts[self.path.split("?", 1)[0]] += 1
        super().do_GET()

    def log_message(self, format, *args):
        pass


class SiteServer:
    """Serves folder on 127.0.0.1 at a free port, in a thread of this process."""

    def __init__(self, folder, port=0):
        self.counts = collections.Counter()
        handler = functools.partial(Handler, directory=os.fspath(folder), counts=self.counts)
        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", port), handler)
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)

    @property
    def url(self):
        host, port = self.httpd.server_address[:2]
        return f"http://{host}:{port}/"

    def __enter__(self):
        self.thread.start()
        return self

    def __exit__(self, *exc):
        self.httpd.shutdown()
        self.httpd.server_close()
        self.thread.join()


def main():
    import argparse
    import time
    parser = argparse.ArgumentParser(description="Serves the browser version on 127.0.0.1.")
    parser.add_argument("folder")
    parser.add_argument("--port", type=int, default=8080)
    args = parser.parse_args()
    with SiteServer(args.folder, args.port) as server:
        print(f"serve-web: Vantile is at {server.url} (127.0.0.1 only; Ctrl+C ends it)", flush=True)
        try:
            while True:
                time.sleep(3600)
        except KeyboardInterrupt:
            pass


if __name__ == "__main__":
    main()
