"""Runs one QtTest program of the browser build in headless Chromium, on a web server of its
own on 127.0.0.1, as CTest's emulator: prints the test's output and exits with its status.
The environment the tests set (the scale factor, the C locale) goes to the program's own;
the platform is the browser's. Both the server and the browser end with this process.

    runqtest.py PROGRAM.js [TEST ARGUMENTS...]
"""

import os
import shutil
import sys
import tempfile
import time
import urllib.parse
import json

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "..", "scripts", "web"))

import cdp  # noqa: E402
import siteserver  # noqa: E402

FONT = "/usr/share/fonts/opentype/ipafont-gothic/ipagp.ttf"
TEXTS = "/usr/share/qt6/translations/qtbase_ja.qm"
PASSED_ON = ("QT_SCALE_FACTOR", "LC_ALL", "LANG", "QT_IM_MODULE", "QT_LOGGING_RULES")
TIMEOUT = float(os.environ.get("VANTILE_QTEST_TIMEOUT", "280"))


def main(argv):
    program = os.path.abspath(argv[1])
    name = os.path.basename(program)[:-len(".js")]
    folder = tempfile.mkdtemp(prefix="vantile-qtest-")
    try:
        for source in (os.path.join(HERE, "qtest", "index.html"), os.path.join(HERE, "qtest", "harness.js"),
                       FONT, TEXTS, program, program[:-len(".js")] + ".wasm"):
            os.symlink(source, os.path.join(folder, os.path.basename(source)))
        request = {"program": name, "arguments": argv[2:],
                   "environment": {k: os.environ[k] for k in PASSED_ON if k in os.environ}}
        with siteserver.SiteServer(folder) as server, cdp.Browser() as browser:
            page = browser.page()
            page.navigate(server.url + "index.html#" + urllib.parse.quote(json.dumps(request)))
            deadline = time.monotonic() + TIMEOUT
            seen = 0
            while time.monotonic() < deadline:
                try:
                    browser.wait_event("Runtime.consoleAPICalled", page.session, timeout=max(deadline - time.monotonic(), 0.1),
                                       since=seen)
                except cdp.CdpError:
                    break
                events = browser.events()
                for event in events[seen:]:
                    if event.get("method") != "Runtime.consoleAPICalled" or event.get("sessionId") != page.session:
                        continue
                    line = " ".join(str(a.get("value", "")) for a in event["params"].get("args", []))
                    if line.startswith("qtest-status "):
                        return int(line.split()[1])
                    if line.startswith("qtest-failure "):
                        print(f"runqtest: {name}: {line[len('qtest-failure '):]}", flush=True)
                        return 1
                    print(line, flush=True)
                seen = len(events)
            print(f"runqtest: {name}: no end in {TIMEOUT:.0f} s", flush=True)
            for event in browser.events("Runtime.exceptionThrown", page.session):
                details = event["params"]["exceptionDetails"]
                print("runqtest: the page threw: " + str(details.get("exception", {}).get("description", details.get("text")))[:800],
                      flush=True)
            return 1
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
