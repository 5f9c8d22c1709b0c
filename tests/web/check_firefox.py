#!/usr/bin/env python3
"""Opens the web build of Kelvarine in Firefox on a virtual X display and checks it as a
visitor sees it on a screen of device scale 2.

Firefox's headless mode has no WebGL, so Firefox runs on an Xvfb of this check's own with
Mesa's GL, driven through its Marionette protocol (Python's standard library only); the
page is served on 127.0.0.1 from the build folder. Checked: the canvas is the program's
window, of its size and title (the board's facts, as check_page.py reads them), with
nothing written under it, and a screenshot of it shows every canvas pixel as a block of
2 x 2 screen pixels in the colour of the board rule (no blend at any cell edge), as the
native build's screenshot checker judges it (check_page.py's Checker); with WebGL turned off, the program's one failure line and the
page's sentence that it needs WebGL. Opened as a file, the page runs the program just the
same, since Firefox lets it fetch the files beside it, and says nothing of HTTP.

Usage: check_firefox.py BUILD_DIR [--board FILE] [--checker FILE]  (BUILD_DIR holds kelvarine.html, .js, .wasm).
Firefox is KELVARINE_FIREFOX, or firefox-esr or firefox on PATH.
"""

import base64
import functools
import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_page import WEBGL_NOTICE, Failure, Results, Server, page_folder, scenario  # noqa: E402

SCALE = 2
ELEMENT = "element-6066-11e4-a52e-4f735466cecf"
PREFS = {
    # The screen of device scale 2, and WebGL on Mesa's software GL, which Firefox would
    # otherwise block.
    "layout.css.devPixelsPerPx": str(SCALE),
    "webgl.force-enabled": True,
    # Marionette on a free port, which it writes into the profile.
    "marionette.port": 0,
    "browser.shell.checkDefaultBrowser": False,
    "browser.startup.page": 0,
    "browser.aboutwelcome.enabled": False,
    "datareporting.policy.dataSubmissionEnabled": False,
    "toolkit.telemetry.reportingpolicy.firstRun": False,
}


class Xvfb:
    """A virtual X server on a free display, big enough for the page at device scale 2."""

    def __init__(self):
        read, write = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write), "-screen", "0", "1600x1400x24", "-nolisten",
             "tcp"], pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as ready:
            number = ready.readline().strip()
        if not number:
            raise Failure("Xvfb did not start")
        self.display = ":" + number

    def close(self):
        self.process.terminate()
        self.process.wait()


class Firefox:
    """Firefox with a profile of its own, driven through Marionette."""

    def __init__(self, binary, display, prefs):
        self.profile = tempfile.mkdtemp(prefix="kelvarine-firefox-")
        with open(os.path.join(self.profile, "user.js"), "w") as f:
            for name, value in {**PREFS, **prefs}.items():
                f.write(f"user_pref({json.dumps(name)}, {json.dumps(value)});\n")
        env = dict(os.environ, DISPLAY=display, MOZ_CRASHREPORTER_DISABLE="1")
        env.pop("WAYLAND_DISPLAY", None)
        self.log = tempfile.TemporaryFile()
        self.process = subprocess.Popen(
            [binary, "--marionette", "--no-remote", "--new-instance", "--profile", self.profile,
             "about:blank"], env=env, stdin=subprocess.DEVNULL, stdout=self.log,
            stderr=self.log, start_new_session=True)
        self.next_id = 0
        self.socket = None
        self.buffer = b""
        try:
            self.socket = self._connect()
            self._receive()  # the greeting
            self.call("WebDriver:NewSession", {"capabilities": {}})
            self.call("WebDriver:SetWindowRect",
                      {"x": 0, "y": 0, "width": 1500, "height": 1300})
        except (Failure, OSError) as failure:
            self.close()
            raise Failure(f"Firefox did not start a session: {failure}") from None

    def _connect(self):
        port_file = os.path.join(self.profile, "MarionetteActivePort")
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                raise Failure("Firefox ended at start:\n" + self.output())
            try:
                with open(port_file) as f:
                    port = int(f.read().strip())
                return socket.create_connection(("127.0.0.1", port), timeout=60)
            except (OSError, ValueError):
                time.sleep(0.2)
        raise Failure("Firefox's Marionette did not listen within 60 s:\n" + self.output())

    def _receive(self):
        while b":" not in self.buffer:
            self._read()
        length, rest = self.buffer.split(b":", 1)
        while len(rest) < int(length):
            self._read()
            length, rest = self.buffer.split(b":", 1)
        self.buffer = rest[int(length):]
        return json.loads(rest[:int(length)])

    def _read(self):
        try:
            chunk = self.socket.recv(1 << 20)
        except OSError as error:  # a timeout too: Firefox answers nothing
            raise Failure(f"Marionette: {error}") from None
        if not chunk:
            raise Failure("Firefox closed Marionette's connection:\n" + self.output())
        self.buffer += chunk

    def call(self, command, params=None):
        self.next_id += 1
        data = json.dumps([0, self.next_id, command, params or {}]).encode()
        self.socket.sendall(str(len(data)).encode() + b":" + data)
        while True:
            message = self._receive()
            if message[0] == 1 and message[1] == self.next_id:
                break
        if message[2]:
            raise Failure(f"{command}: {message[2].get('error')}: {message[2].get('message')}")
        return message[3]

    def eval(self, script):
        return self.call("WebDriver:ExecuteScript", {"script": script, "args": []})["value"]

    def output(self):
        self.log.seek(0)
        return self.log.read().decode(errors="replace")[-4000:]

    def close(self):
        if self.socket:
            try:
                self.call("Marionette:Quit")
            except (Failure, OSError):
                pass
        try:
            self.process.wait(timeout=30)
        except subprocess.TimeoutExpired:
            os.killpg(self.process.pid, 9)
            self.process.wait()
        if self.socket:
            self.socket.close()
        self.log.close()
        shutil.rmtree(self.profile, ignore_errors=True)


def page_texts(firefox):
    return firefox.eval("return {status: document.getElementById('status').textContent, "
                        "notice: document.getElementById('notice').textContent, "
                        "output: document.getElementById('output').textContent};")


def wait_until(what, timeout, poll):
    """Calls poll() until it returns a true value or raises Failure after the timeout; the
    last Failure it raised is the reason given."""
    deadline = time.monotonic() + timeout
    while True:
        try:
            result = poll()
            if result:
                return result
            reason = "not yet"
        except Failure as failure:
            reason = str(failure)
        if time.monotonic() > deadline:
            raise Failure(f"{what}: not within {timeout:.0f} s: {reason}")
        time.sleep(0.5)


def check_board(board, checker, firefox, url, results):
    """The page with WebGL, served or opened as a file: the board, every pixel in its own
    2 x 2 block, and nothing written."""
    print(f"Opening {url}")
    opened = " (a file)" if url.startswith("file:") else ""
    firefox.call("WebDriver:Navigate", {"url": url})
    canvas = firefox.call("WebDriver:FindElement",
                          {"using": "css selector", "value": "#canvas"})["value"][ELEMENT]

    def screenshot():
        shot = firefox.call("WebDriver:TakeScreenshot",
                            {"id": canvas, "full": False, "hash": False, "scroll": True})
        return checker.check(f"Firefox's screenshot of the canvas at device scale {SCALE}",
                             base64.b64decode(shot["value"]), SCALE)

    # The first frames may come a while after the page has loaded.
    results.check("device scale 2" + opened,
                  lambda: wait_until("the board at device scale 2", 60, screenshot))

    def window():
        state = firefox.eval("""
            const c = document.getElementById('canvas'), r = c.getBoundingClientRect();
            return {title: document.title, width: c.width, height: c.height,
                    cssWidth: r.width, cssHeight: r.height, ratio: devicePixelRatio,
                    output: document.getElementById('output').textContent,
                    notice: document.getElementById('notice').textContent};""")
        w, h = board.width, board.height
        expected = {"title": board.title, "width": w, "height": h, "cssWidth": w,
                    "cssHeight": h, "ratio": SCALE, "output": "", "notice": ""}
        if state != expected:
            raise Failure(f"the page is {state!r}, expected {expected!r}")
        return (f"canvas {w} x {h} on {w} x {h} CSS pixels at device scale {SCALE}, "
                f"title {board.title!r}, no output")

    results.check("window" + opened, window)


def check_without_webgl(board, firefox, url, results):
    print(f"Opening {url} with WebGL turned off")
    firefox.call("WebDriver:Navigate", {"url": url})

    def texts():
        found = wait_until("the failure line", 60,
                           lambda: (lambda t: t if t["output"] else None)(page_texts(firefox)))
        time.sleep(1.0)  # room for anything the page should not show after it
        found = page_texts(firefox)
        prefix = "Error in CSDL::CreateRenderer : "
        output = found["output"]
        if not output.startswith(prefix) or output.count("\n") != 1 or \
                not output.endswith("\n") or len(output) == len(prefix) + 1:
            raise Failure(f"the program wrote {output!r}, expected one line {prefix}<SDL's error>")
        if found["notice"] != WEBGL_NOTICE:
            raise Failure(f"the page says {found['notice']!r}, expected {WEBGL_NOTICE!r}")
        return f"the one line {output.strip()!r} and beside it {WEBGL_NOTICE!r}"

    results.check("no WebGL", texts)


def main():
    found = page_folder(__doc__)
    if found is None:
        return 2
    build_dir, board, checker = found
    page = os.path.join(build_dir, "kelvarine.html")
    binary = os.environ.get("KELVARINE_FIREFOX") or shutil.which("firefox-esr") or \
        shutil.which("firefox")
    if not binary:
        print("No Firefox: install firefox-esr or set KELVARINE_FIREFOX", file=sys.stderr)
        return 2
    results = Results()
    xvfb = Xvfb()
    server = Server(build_dir)
    try:
        url = f"http://127.0.0.1:{server.port}/kelvarine.html"
        def firefox(**prefs):
            return lambda: Firefox(binary, xvfb.display, prefs)

        scenario(firefox(), functools.partial(check_board, board, checker), url, results)
        # Firefox lets a page opened as a file fetch the files beside it, so there the
        # program runs, and the page has nothing to say.
        scenario(firefox(), functools.partial(check_board, board, checker), "file://" + page,
                 results)
        scenario(firefox(**{"webgl.disabled": True}),
                 functools.partial(check_without_webgl, board), url, results)
    finally:
        server.close()
        xvfb.close()
    print(f"firefox: {results.passed} passed, {results.failed} failed")
    return 1 if results.failed else 0


if __name__ == "__main__":
    sys.exit(main())
