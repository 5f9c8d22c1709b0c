#!/usr/bin/env python3
"""Opens the web build of Kelvarine in headless Chromium and checks it as a visitor sees it.

The page is served on 127.0.0.1 from the build folder and driven through the DevTools
protocol over a pipe (Python's standard library only). Checked: the canvas is the
program's window, of its size and title; every pixel is opaque and follows the board rule
in a frame read back with gl.readPixels right after its draw call, in one some seconds
later, in a screenshot of the canvas and in a frame after pointer moves over it; a 10 ms
timer of the page keeps firing while the blocking frame loop runs; the loop keeps passing
(its rate is printed). At device scale 2 and 1.5 the canvas's screenshot is the board
scaled so by nearest sampling (never smoothed into its neighbours). Every picture is
judged by the native build's screenshot checker, kelvarine-check-board (Checker), which
names the first wrong pixel; the window's size and title are those of the board's facts
(a build's board.env, tests/support/board_facts.py), which must be the checker's too. In
a browser without WebGL, the page shows the program's one failure line and the sentence
that it needs WebGL; opened as a file, the sentence that it has to be served over HTTP.

Usage: check_page.py BUILD_DIR [--board FILE] [--checker FILE]  (BUILD_DIR holds kelvarine.html, .js, .wasm).
Chromium is KELVARINE_CHROMIUM, or chromium on PATH.
"""

import base64
import functools
import http.server
import io
import json
import os
import queue
import shutil
import subprocess
import sys
import tempfile
import threading
import time

from PIL import Image

# The board's facts (imported without leaving a bytecode cache in the tree).
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "support"))
from board_facts import TREE, BadFacts, Board  # noqa: E402

# The page's own sentences (#notice) for a browser without WebGL and for a page opened as
# a file.
WEBGL_NOTICE = "Kelvarine needs WebGL, which this browser does not offer or has turned off."
FILE_NOTICE = ("Kelvarine has to be served over HTTP: opened as a file, the page cannot load "
               "its program. Serve this folder (for example with python3 -m http.server) and "
               "open the page from there.")

# Seconds the loop runs while the timer and the loop passes are measured.
MEASURE_SECONDS = 5.0
# The longest a 10 ms timer may wait between two ticks while the loop runs. A loop that
# did not yield would starve it for good; one that held the thread for many passes would
# go past this bound.
STALL_BOUND_MS = 100.0
# Fewer passes than this a second would mean the loop is stuck or paced by something
# other than its own 1 ms sleep.
MIN_PASSES_PER_SECOND = 10.0

# Installed before any script of the page runs. It counts texture uploads (one per loop
# pass) and draw calls, keeps a copy of the drawing buffer right after a draw call into it
# when one is asked for (the buffer is not preserved past the frame), and runs the 10 ms
# timer.
HOOK = r"""
(() => {
  const kv = window.__kelvarine = {
    uploads: 0, draws: 0, captures: [], wantCapture: 1,
    ticks: 0, lastTick: 0, maxGapMs: 0,
  };
  const hook = (proto) => {
    const texSubImage2D = proto.texSubImage2D;
    proto.texSubImage2D = function (...args) {
      kv.uploads++;
      return texSubImage2D.apply(this, args);
    };
    for (const name of ['drawArrays', 'drawElements']) {
      const draw = proto[name];
      proto[name] = function (...args) {
        const result = draw.apply(this, args);
        kv.draws++;
        if (kv.wantCapture > 0 && this.getParameter(this.FRAMEBUFFER_BINDING) === null) {
          const w = this.drawingBufferWidth, h = this.drawingBufferHeight;
          const pixels = new Uint8Array(w * h * 4);
          this.readPixels(0, 0, w, h, this.RGBA, this.UNSIGNED_BYTE, pixels);
          let text = '';
          for (let i = 0; i < pixels.length; i += 0x8000)
            text += String.fromCharCode.apply(null, pixels.subarray(i, i + 0x8000));
          kv.captures.push({width: w, height: h, upload: kv.uploads, rgba: btoa(text)});
          kv.wantCapture--;
        }
        return result;
      };
    }
  };
  if (window.WebGLRenderingContext) hook(WebGLRenderingContext.prototype);
  if (window.WebGL2RenderingContext) hook(WebGL2RenderingContext.prototype);
  kv.resetTimer = () => {
    kv.ticks = 0;
    kv.maxGapMs = 0;
    kv.lastTick = performance.now();
  };
  kv.resetTimer();
  setInterval(() => {
    const now = performance.now();
    kv.maxGapMs = Math.max(kv.maxGapMs, now - kv.lastTick);
    kv.lastTick = now;
    kv.ticks++;
  }, 10);
})();
"""


class Failure(Exception):
    pass


class NoAnswer(Failure):
    """The browser did not answer a command in time."""


class Checker:
    """kelvarine-check-board, the native build's screenshot checker: it holds the board's
    rule (every cell in state 0, and the board as SDL shows it scaled, each screen pixel
    the board pixel that nearest sampling shows there), and names the first wrong pixel of
    a picture with its expected and actual colour. What is the page's own stays here: how a
    frame is read back, that the canvas is opaque, and the device scale a capture is at."""

    def __init__(self, path):
        self.path = path

    def check(self, what, png, scale=1):
        """The picture (PNG bytes) is the window at `scale`, every pixel; returns the
        checker's line, or raises Failure with it."""
        options = [] if scale == 1 else ["--scale", str(scale)]
        with tempfile.NamedTemporaryFile(prefix="kelvarine-web-", suffix=".png") as picture:
            picture.write(png)
            picture.flush()
            try:
                done = subprocess.run([self.path, picture.name] + options, capture_output=True,
                                      text=True, timeout=120)
            except (OSError, subprocess.TimeoutExpired) as e:
                raise Failure(f"{what}: {self.path}: {e}") from None
            line = (done.stdout + done.stderr).strip()
            if line.startswith(picture.name + ": "):
                line = line[len(picture.name) + 2:]
        if done.returncode != 0:
            raise Failure(f"{what}: {line}")
        return f"{what}: {line}"

    def readback(self, what, capture):
        """A frame read back with gl.readPixels (RGBA rows from the bottom of the canvas up):
        every pixel opaque, and the picture the window."""
        width, height = capture["width"], capture["height"]
        data = base64.b64decode(capture["rgba"])
        row = width * 4
        if len(data) != row * height:
            raise Failure(f"{what}: {len(data)} bytes read back for {width} x {height} pixels")
        data = b"".join(data[(height - 1 - y) * row:(height - y) * row] for y in range(height))
        alpha = data[3::4]
        if alpha.count(255) != len(alpha):
            at = next(i for i, a in enumerate(alpha) if a != 255)
            raise Failure(f"{what}: the pixel ({at % width}, {at // width}) has alpha "
                          f"{alpha[at]}, not opaque")
        out = io.BytesIO()
        Image.frombytes("RGBA", (width, height), data).save(out, "PNG")
        return self.check(what, out.getvalue())


class Server:
    """Serves the build folder on 127.0.0.1 on a free port."""

    def __init__(self, root):
        # As python3 -m http.server serves it (.wasm as application/wasm), less the log.
        class Handler(http.server.SimpleHTTPRequestHandler):
            def log_message(self, *args):
                pass

        handler = functools.partial(Handler, directory=root)
        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        self.port = self.httpd.server_address[1]
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()


class Browser:
    """Headless Chromium driven through the DevTools protocol on fds 3 and 4."""

    def __init__(self, binary, extra_args=()):
        self.profile = tempfile.mkdtemp(prefix="kelvarine-chromium-")
        to_browser_r, self.to_browser = os.pipe()
        self.from_browser, from_browser_w = os.pipe()
        args = [binary, "--headless", "--disable-gpu", "--enable-unsafe-swiftshader",
                "--disable-quic", "--no-first-run", "--disable-background-networking",
                "--disable-component-update", "--disable-sync", "--remote-debugging-pipe",
                "--user-data-dir=" + self.profile, "--window-size=800,700",
                "--force-device-scale-factor=1"]
        args += extra_args
        if os.geteuid() == 0:
            args.append("--no-sandbox")  # Chromium's sandbox refuses to run as root.
        # The protocol pipe is fd 3 (commands in) and fd 4 (replies and events out).
        shim = 'exec "$@" 3<&%d 4>&%d' % (to_browser_r, from_browser_w)
        self.log = tempfile.TemporaryFile()
        self.process = subprocess.Popen(["/bin/sh", "-c", shim, "sh"] + args,
                                        pass_fds=(to_browser_r, from_browser_w),
                                        stdin=subprocess.DEVNULL, stdout=self.log,
                                        stderr=self.log, start_new_session=True)
        os.close(to_browser_r)
        os.close(from_browser_w)
        self.next_id = 0
        self.replies = {}
        self.events = []
        self.incoming = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        buffer = b""
        while True:
            chunk = os.read(self.from_browser, 1 << 20)
            if not chunk:
                os.close(self.from_browser)
                self.incoming.put(None)
                return
            buffer += chunk
            while b"\0" in buffer:
                message, buffer = buffer.split(b"\0", 1)
                self.incoming.put(json.loads(message))

    def _take(self, timeout):
        try:
            message = self.incoming.get(timeout=timeout)
        except queue.Empty:
            return False
        if message is None:
            raise Failure("Chromium closed the DevTools pipe:\n" + self.output())
        if "id" in message:
            self.replies[message["id"]] = message
        else:
            self.events.append(message)
        return True

    def call(self, method, params=None, session=None, timeout=30.0):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = session
        os.write(self.to_browser, json.dumps(message).encode() + b"\0")
        deadline = time.monotonic() + timeout
        while self.next_id not in self.replies:
            if not self._take(max(0.0, deadline - time.monotonic())) and \
                    time.monotonic() >= deadline:
                raise NoAnswer(f"no answer to {method} within {timeout:.0f} s")
        reply = self.replies.pop(self.next_id)
        if "error" in reply:
            raise Failure(f"{method}: {reply['error'].get('message')}")
        return reply.get("result", {})

    def pump(self):
        while self._take(0):
            pass

    def output(self):
        self.log.seek(0)
        return self.log.read().decode(errors="replace")[-4000:]

    def close(self):
        try:
            self.call("Browser.close", timeout=10)
        except Failure:
            pass
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            os.killpg(self.process.pid, 9)
            self.process.wait()
        # Each browser's pipes are closed with it, so that the next one's get the small
        # descriptor numbers that the shell's redirections take.
        os.close(self.to_browser)
        self.log.close()
        shutil.rmtree(self.profile, ignore_errors=True)


class Page:
    def __init__(self, browser):
        self.browser = browser
        target = browser.call("Target.createTarget", {"url": "about:blank"})["targetId"]
        self.session = browser.call("Target.attachToTarget",
                                    {"targetId": target, "flatten": True})["sessionId"]

    def call(self, method, params=None, timeout=30.0):
        return self.browser.call(method, params, self.session, timeout)

    def eval(self, expression, timeout=30.0):
        result = self.call("Runtime.evaluate", {"expression": expression, "returnByValue": True},
                           timeout)
        if "exceptionDetails" in result:
            details = result["exceptionDetails"]
            text = details.get("exception", {}).get("description") or details.get("text")
            raise Failure(f"{expression}: {text}")
        return result["result"].get("value")

    def problems(self):
        """Uncaught exceptions and console errors of the page so far."""
        self.browser.pump()
        found = []
        for event in self.browser.events:
            if event.get("sessionId") != self.session:
                continue
            params = event.get("params", {})
            if event["method"] == "Runtime.exceptionThrown":
                details = params["exceptionDetails"]
                found.append(details.get("exception", {}).get("description")
                             or details.get("text"))
            elif event["method"] == "Runtime.consoleAPICalled" and params["type"] == "error":
                found.append(" ".join(str(a.get("value", a.get("description")))
                                      for a in params["args"]))
        return found


def wait_for(page, expression, what, timeout):
    deadline = time.monotonic() + timeout
    while True:
        try:
            if page.eval(expression):
                return
        except NoAnswer as failure:
            # A page whose script never hands control back answers nothing.
            raise Failure(f"{what}: the page does not answer ({failure})") from None
        problems = page.problems()
        if problems:
            raise Failure(f"{what}: the page reported: " + "; ".join(problems))
        if time.monotonic() > deadline:
            raise Failure(f"{what}: not within {timeout:.0f} s")
        time.sleep(0.1)


class Results:
    def __init__(self):
        self.passed = self.failed = 0

    def check(self, name, fn):
        """Runs one check; fn returns the line to print or raises Failure."""
        try:
            line = fn()
        except Failure as failure:
            print(f"FAIL  {name}: {failure}")
            self.failed += 1
        else:
            print(f"ok    {name}: {line}")
            self.passed += 1


def open_page(browser, url, scale=1):
    page = Page(browser)
    page.call("Runtime.enable")
    page.call("Page.enable")
    page.call("Emulation.setDeviceMetricsOverride",
              {"width": 800, "height": 700, "deviceScaleFactor": scale, "mobile": False})
    page.call("Page.addScriptToEvaluateOnNewDocument", {"source": HOOK})
    print(f"Opening {url}")
    page.call("Page.navigate", {"url": url})
    return page


def check_board(board, checker, browser, url, results):
    """The page in a browser with WebGL: the window, its pixels, the loop and the timer."""
    page = open_page(browser, url)
    check = results.check

    # Everything below needs a running program: a failure here ends the run.
    wait_for(page, "window.__kelvarine && __kelvarine.captures.length > 0",
             "the first frame", 60)
    started = time.monotonic()

    def window():
        state = page.eval("""(() => {
            const c = document.getElementById('canvas'), r = c.getBoundingClientRect();
            return {title: document.title, width: c.width, height: c.height,
                    cssWidth: r.width, cssHeight: r.height,
                    output: document.getElementById('output').textContent};
        })()""")
        size = (board.width, board.height)
        if (state["width"], state["height"]) != size or \
                (state["cssWidth"], state["cssHeight"]) != size:
            raise Failure(f"canvas {state['width']} x {state['height']}, shown "
                          f"{state['cssWidth']} x {state['cssHeight']}, expected "
                          f"{board.width} x {board.height}")
        if state["title"] != board.title:
            raise Failure(f"title {state['title']!r}, expected {board.title!r}")
        if state["output"]:
            raise Failure(f"the program wrote: {state['output']!r}")
        return f"canvas {board.width} x {board.height}, title {board.title!r}, no output"

    check("window", window)
    first = page.eval("__kelvarine.captures[0]")
    check("first frame", lambda: checker.readback(
        f"gl.readPixels after the draw call of frame {first['upload']}", first))

    # Let the loop settle, then measure over a fixed stretch.
    time.sleep(max(0.0, started + 1.0 - time.monotonic()))
    before = page.eval("(__kelvarine.resetTimer(), "
                       "{uploads: __kelvarine.uploads, draws: __kelvarine.draws, "
                       "at: performance.now()})")
    time.sleep(MEASURE_SECONDS)
    after = page.eval("({uploads: __kelvarine.uploads, draws: __kelvarine.draws, "
                      "at: performance.now(), ticks: __kelvarine.ticks, "
                      "maxGapMs: Math.max(__kelvarine.maxGapMs, "
                      "performance.now() - __kelvarine.lastTick)})")
    seconds = (after["at"] - before["at"]) / 1000.0
    passes = after["uploads"] - before["uploads"]
    draws = after["draws"] - before["draws"]
    rate = passes / seconds

    def responsive():
        line = (f"a 10 ms timer ticked {after['ticks']} times in {seconds:.2f} s, longest "
                f"gap {after['maxGapMs']:.1f} ms (bound {STALL_BOUND_MS:.0f} ms)")
        if after["maxGapMs"] > STALL_BOUND_MS:
            raise Failure(line)
        return line

    def loop():
        line = (f"{rate:.1f} loop passes per second ({passes} uploads, {draws} draw "
                f"calls in {seconds:.2f} s)")
        if rate < MIN_PASSES_PER_SECOND:
            raise Failure(line + f", fewer than {MIN_PASSES_PER_SECOND:.0f}")
        # One draw call per pass, so the copy taken after it holds the whole frame.
        if abs(draws - passes) > 1:
            raise Failure(line + ", not one draw call per pass")
        return line

    check("responsiveness", responsive)
    check("loop", loop)
    print(f"Loop passes per second: {rate:.1f}")

    page.eval("__kelvarine.wantCapture = 1")
    wait_for(page, "__kelvarine.captures.length > 1", "a later frame", 30)
    later = page.eval("__kelvarine.captures[1]")
    check("later frame", lambda: checker.readback(
        f"gl.readPixels after the draw call of frame {later['upload']}", later))

    def screenshot():
        box = page.eval("(() => { const r = document.getElementById('canvas')"
                        ".getBoundingClientRect(); return {x: r.left, y: r.top}; })()")
        shot = page.call("Page.captureScreenshot", {
            "format": "png",
            "clip": {"x": box["x"], "y": box["y"], "width": board.width,
                     "height": board.height, "scale": 1}})
        return checker.check("DevTools screenshot of the canvas", base64.b64decode(shot["data"]))

    check("screenshot", screenshot)

    def pointer():
        box = page.eval("(() => { const r = document.getElementById('canvas')"
                        ".getBoundingClientRect(); return {x: r.left, y: r.top}; })()")
        for i in range(40):
            page.call("Input.dispatchMouseEvent", {
                "type": "mouseMoved", "x": box["x"] + 5 + 11 * i, "y": box["y"] + 7 + 9 * i})
        page.eval("__kelvarine.wantCapture = 1")
        wait_for(page, "__kelvarine.captures.length > 2", "a frame after the moves", 30)
        moved = page.eval("__kelvarine.captures[2]")
        return checker.readback(
            f"40 pointer moves over the canvas, then frame {moved['upload']}", moved)

    check("pointer", pointer)
    check("page", lambda: quiet(page))


def check_scaled(board, checker, browser, url, results):
    """The page on screens of device scale 2 and 1.5: the canvas keeps its size in CSS
    pixels, and its screenshot is the board scaled 2 and 1.5 times as nearest sampling
    shows it (at 2 each canvas pixel a block of 2 x 2 screen pixels of its own colour; at
    1.5, where a canvas pixel covers one or two screen pixels a side, never a blend)."""
    for scale in (2, 1.5):
        page = open_page(browser, url, scale=scale)
        wait_for(page, "window.__kelvarine && __kelvarine.captures.length > 0",
                 f"the first frame at device scale {scale}", 60)

        def screenshot():
            box = page.eval("(() => { const r = document.getElementById('canvas')"
                            ".getBoundingClientRect(); return {x: r.left, y: r.top, "
                            "ratio: devicePixelRatio}; })()")
            if box["ratio"] != scale:
                raise Failure(f"devicePixelRatio {box['ratio']}, expected {scale}")
            shot = base64.b64decode(page.call("Page.captureScreenshot", {
                "format": "png",
                "clip": {"x": box["x"], "y": box["y"], "width": board.width,
                         "height": board.height, "scale": 1}})["data"])
            what = f"DevTools screenshot of the canvas at device scale {scale}"
            return checker.check(what, shot, scale)

        results.check(f"device scale {scale}", screenshot)
        results.check(f"page at device scale {scale}", lambda: quiet(page))
        page.call("Page.close")


def page_texts(page):
    return page.eval("({status: document.getElementById('status').textContent, "
                     "notice: document.getElementById('notice').textContent, "
                     "output: document.getElementById('output').textContent})")


def check_from_file(board, browser, url, results):
    """The page opened as a file: it cannot fetch its .wasm, and says that it has to be
    served over HTTP, with nothing of the runtime's own failure."""
    page = open_page(browser, url)
    wait_for(page, "(document.getElementById('notice')?.textContent ?? '') !== ''",
             "the page's sentence for a file", 60)

    def sentence():
        texts = page_texts(page)
        if texts != {"status": "", "notice": FILE_NOTICE, "output": ""}:
            raise Failure(f"the page shows {texts!r}, expected only the sentence "
                          f"{FILE_NOTICE!r}")
        return f"only the sentence {FILE_NOTICE[:40]!r}…"

    results.check("opened as a file", sentence)


def check_without_webgl(board, browser, url, results):
    """The page in a browser without WebGL: SDL finds no accelerated renderer, and the
    program's one failure line is all it shows."""
    page = open_page(browser, url)
    # Until the page has loaded, the document is still the blank one.
    wait_for(page, "(document.getElementById('output')?.textContent ?? '').includes('\\n')",
             "the failure line", 60)
    time.sleep(1.0)  # room for anything the program should not do after its line

    def failure_line():
        state = page.eval("({output: document.getElementById('output').textContent, "
                          "uploads: __kelvarine.uploads, draws: __kelvarine.draws})")
        text = state["output"]
        prefix = "Error in CSDL::CreateRenderer : "
        if not text.startswith(prefix) or text.count("\n") != 1 or \
                not text.endswith("\n") or len(text) == len(prefix) + 1:
            raise Failure(f"the program wrote {text!r}, expected one line {prefix}<SDL's error>")
        if state["uploads"] or state["draws"]:
            raise Failure(f"{state['uploads']} uploads and {state['draws']} draw calls after "
                          "the failure")
        return f"exactly one line, {text.strip()!r}, and no frame"

    def sentence():
        notice = page_texts(page)["notice"]
        if notice != WEBGL_NOTICE:
            raise Failure(f"the page says {notice!r}, expected {WEBGL_NOTICE!r}")
        return f"beside it, {WEBGL_NOTICE!r}"

    results.check("no WebGL", failure_line)
    results.check("no WebGL sentence", sentence)
    results.check("page without WebGL", lambda: quiet(page))


def quiet(page):
    problems = page.problems()
    if problems:
        raise Failure("; ".join(problems))
    return "no exceptions or console errors"


def scenario(open_browser, fn, url, results):
    """Runs fn(browser, url, results) in a browser of its own, which open_browser() starts;
    a Failure that ends the scenario early counts as one failed check."""
    try:
        browser = open_browser()
        try:
            fn(browser, url, results)
        finally:
            browser.close()
    except Failure as failure:
        print(f"FAIL  {failure}")
        results.failed += 1


def page_folder(doc):
    """The folder named on the command line, when it holds kelvarine.html, the board's
    facts (--board FILE, or else the tree's build/board.env) and the screenshot checker
    (--checker FILE, or else the tree's build/kelvarine-check-board, which must be of the
    same board): (folder, board, checker), or None after a line on standard error (the
    usage line is the second to last of doc)."""
    args = sys.argv[1:]
    named = {"--board": None, "--checker": os.path.join(TREE, "build", "kelvarine-check-board")}
    while len(args) >= 3 and args[-2] in named:
        named[args[-2]] = args[-1]
        args = args[:-2]
    if len(args) != 1:
        print(doc.strip().splitlines()[-2], file=sys.stderr)
        return None
    folder = os.path.abspath(args[0])
    if not os.path.isfile(os.path.join(folder, "kelvarine.html")):
        print(f"No kelvarine.html in {folder}", file=sys.stderr)
        return None
    checker = named["--checker"]
    if not os.access(checker, os.X_OK):
        print(f"No screenshot checker {checker}: build it (cmake --build --preset release "
              "--target kelvarine-check-board) or name one with --checker FILE",
              file=sys.stderr)
        return None
    try:
        return folder, Board(named["--board"]), Checker(checker)
    except BadFacts as e:
        print(e, file=sys.stderr)
        return None


def main():
    found = page_folder(__doc__)
    if found is None:
        return 2
    build_dir, board, checker = found
    binary = os.environ.get("KELVARINE_CHROMIUM") or shutil.which("chromium")
    if not binary:
        print("No chromium: install it or set KELVARINE_CHROMIUM", file=sys.stderr)
        return 2
    results = Results()
    server = Server(build_dir)
    try:
        url = f"http://127.0.0.1:{server.port}/kelvarine.html"
        def chromium(*args):
            return lambda: Browser(binary, args)

        scenario(chromium(), functools.partial(check_board, board, checker), url, results)
        scenario(chromium(), functools.partial(check_scaled, board, checker), url, results)
        scenario(chromium("--disable-3d-apis"), functools.partial(check_without_webgl, board),
                 url, results)
        scenario(chromium(), functools.partial(check_from_file, board),
                 "file://" + os.path.join(build_dir, "kelvarine.html"), results)
    finally:
        server.close()
    print(f"web: {results.passed} passed, {results.failed} failed")
    return 1 if results.failed else 0


if __name__ == "__main__":
    sys.exit(main())
