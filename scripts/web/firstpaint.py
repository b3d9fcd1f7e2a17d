"""The browser version's first paint against a bare Qt for WebAssembly window, in the same
headless Chromium: the time from the start of the page's navigation to its first frame (the
first WebGL draw of Qt's compositor), for the program's page (which loads its font and Qt's
texts before the program starts) and for a page that starts only the bare window
(bench/web/bare.cpp). Rounds alternate between the two; each round starts a browser with a
new profile (nothing cached), then reloads the page once (the browser's cache warm). It
prints the median ratio, program over bare, and its range, cold and warm. A benchmark, not a
test: nothing fails on a figure.

    firstpaint.py SITE BARE_FOLDER [ROUNDS]
"""

import os
import statistics
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "web"))

import cdp  # noqa: E402
import siteserver  # noqa: E402

# The first draw call of the page's WebGL, in milliseconds since its navigation started.
WATCH = """
(() => {
  for (const kind of [window.WebGLRenderingContext, window.WebGL2RenderingContext]) {
    if (!kind) continue;
    for (const name of ['drawArrays', 'drawElements']) {
      const real = kind.prototype[name];
      kind.prototype[name] = function (...args) {
        if (window.vantileFirstDraw === undefined) window.vantileFirstDraw = performance.now();
        return real.apply(this, args);
      };
    }
  }
})();
"""


def first_draw(page, timeout=60):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = page.eval("window.vantileFirstDraw === undefined ? null : window.vantileFirstDraw")
        if value is not None:
            return value
        time.sleep(0.02)
    raise cdp.CdpError("no first frame")


def measure(url):
    with cdp.Browser() as browser:
        page = browser.page()
        page.call("Page.addScriptToEvaluateOnNewDocument", {"source": WATCH})
        page.navigate(url)
        cold = first_draw(page)
        page.reload()
        warm = first_draw(page)
    return cold, warm


def main(site, bare, rounds=7):
    times = {"program": [], "bare": []}
    with siteserver.SiteServer(site) as program_server, siteserver.SiteServer(bare) as bare_server:
        for _ in range(int(rounds)):
            times["program"].append(measure(program_server.url))
            times["bare"].append(measure(bare_server.url))
    for which, index in (("cold", 0), ("warm", 1)):
        ratios = [p[index] / b[index] for p, b in zip(times["program"], times["bare"])]
        print(f"first paint, {which}: program / bare window = {statistics.median(ratios):.2f} "
              f"(range {min(ratios):.2f} to {max(ratios):.2f}, {len(ratios)} rounds)")
    return 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:4]))
