#!/usr/bin/env python3
"""Runs the real program under a desktop's own compositor and checks it there.

    desktop_check.py gnome|kwin --work DIR --want-driver DRIVER|plain --scales S[,S...]
        [--fractional]

Runs inside the session bus that dbus-run-session gave it, as the user that the
compositor runs as (scripts/ci/test-desktops.sh sets all of that up). DIR holds bin/
(kelvarine, libkelvarine_sdl_probe.so, kelvarine-check-board) and board.env, the window's
size as the board's facts state it.

For each scale the compositor's one virtual output (1920 x 1080, or larger where the window at
scale 2 needs it) is set to that scale and the
program started with nothing named and both a Wayland display and an X display (the
desktop's Xwayland) there. It must take DRIVER (the SDL probe says which; `plain`: the one
a plain SDL program, build/tests/kelvarine-sdl-driver, takes there), open a window
of the board's size in the desktop's units, and every physical pixel of the window in the
compositor's own capture must be the board scaled by the output's factor
(kelvarine-check-board --scale). Then the window is made fullscreen: where the compositor
gives it the whole output, the capture of the output must be the board scaled to fit and
centred (--fill); where it keeps the window at its size, the window must still be exact.
Last, the compositor's own close action must end the program with status 0, nothing on
standard output and nothing on standard error. Prints one line per check; exits 1 at the
first that fails.

GNOME (gnome-shell --headless): org.gnome.Shell.Eval and .Screenshot, which the unsafe
mode that the test's extension turns on opens; the scale through
org.gnome.Mutter.DisplayConfig. A non-whole scale needs Mutter's fractional scaling
(--fractional, set before gnome-shell starts). Mutter 43 may place a window on half
pixels there, where every cell edge would blend; the window is moved to whole pixels
first.

KWin (kwin_wayland --virtual): one KWin per scale; window facts and actions through
scripts loaded on /Scripting (their print() lines read from KWin's log), the capture
through org.kde.KWin.ScreenShot2.CaptureWorkspace. Where KWin composites --virtual with
QPainter (KWin 6 without a render node), which has no ScreenShot2, it runs nested on a
private Xvfb instead (--x11-display), captured from that X server, its scale set through
kwinoutputconfig.json.
"""

import argparse
import json
import os
import subprocess
import sys
import time

import dbus
from PIL import Image, ImageGrab

# The board's facts, read as the other checkers read them (test-desktops.sh puts
# tests/support/board_facts.py beside this file).
sys.dont_write_bytecode = True
from board_facts import Board  # noqa: E402

# The compositors' one output, set in main() from the window's size (output_for), and the
# window's title as a JavaScript string, from board.env.
OUTPUT = (1920, 1080)
TITLE = "''"


def output_for(size):
    """A common desktop's 1920 x 1080, or larger where the window at scale 2 with its frame
    and the desktop's bar needs it (as scripts/ci/test-sway.sh's output); each side a
    multiple of 12, so that at scale 1.5 too the output is a whole number of units."""
    width, height = max(1920, 2 * (size[0] + 120)), max(1080, 2 * (size[1] + 60))
    return (width + 11) // 12 * 12, (height + 11) // 12 * 12


def fail(text):
    print(f"test-desktops: FAILED: {text}", flush=True)
    sys.exit(1)


def say(text):
    print(f"test-desktops: {text}", flush=True)


def wait_for(what, probe, limit=30.0):
    deadline = time.monotonic() + limit
    while True:
        result = probe()
        if result:
            return result
        if time.monotonic() > deadline:
            fail(f"{what} within {limit:.0f} s")
        time.sleep(0.1)


def board_facts(work):
    """(the window's size, its title) from board.env."""
    board = Board(os.path.join(work, "board.env"))
    return (board.width, board.height), board.title


class Program:
    """The real binary with the SDL probe beneath it, nothing named."""

    def __init__(self, work, tag, env):
        self.work = work
        self.driver_file = os.path.join(work, f"driver-{tag}")
        self.out = os.path.join(work, f"stdout-{tag}")
        self.err = os.path.join(work, f"stderr-{tag}")
        bin_dir = os.path.join(work, "bin")
        full = {k: v for k, v in os.environ.items() if k != "SDL_VIDEODRIVER"}
        full.update(env)
        full["LD_PRELOAD"] = os.path.join(bin_dir, "libkelvarine_sdl_probe.so")
        full["KELVARINE_PROBE_DRIVER"] = self.driver_file
        with open(self.out, "wb") as out, open(self.err, "wb") as err:
            self.process = subprocess.Popen([os.path.join(bin_dir, "kelvarine")], env=full,
                                            stdout=out, stderr=err)

    def driver(self):
        def read():
            if self.process.poll() is not None:
                fail(f"the program ended with status {self.process.returncode}: "
                     f"{self.output()}")
            try:
                with open(self.driver_file, encoding="utf-8") as f:
                    return f.read().strip()
            except FileNotFoundError:
                return ""
        return wait_for("the program made no window", read)

    def output(self):
        texts = []
        for path in (self.out, self.err):
            with open(path, encoding="utf-8", errors="replace") as f:
                texts.append(f.read())
        return "stdout: %r, stderr: %r" % tuple(texts)

    def ended_cleanly(self, how):
        try:
            status = self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            fail(f"{how} did not end the program within 10 s")
        if status != 0 or os.path.getsize(self.out) or os.path.getsize(self.err):
            fail(f"{how} ended the program with status {status}; {self.output()}")

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()


def check_board(work, png, *options):
    checker = os.path.join(work, "bin", "kelvarine-check-board")
    run = subprocess.run([checker, png, *options], capture_output=True, text=True, check=False)
    return run.returncode == 0, (run.stdout + run.stderr).strip()


def plain_driver(work, env):
    """The driver that a plain SDL program, told nothing, takes beside the desktop."""
    full = {k: v for k, v in os.environ.items() if k != "SDL_VIDEODRIVER"}
    full.update(env)
    run = subprocess.run([os.path.join(work, "bin", "kelvarine-sdl-driver")], env=full,
                         capture_output=True, text=True, check=False)
    if run.returncode != 0:
        fail(f"a plain SDL program could not start beside the desktop: {run.stdout}")
    return run.stdout.strip()


def start_xvfb(log):
    """A private Xvfb of the output's size on a free display; its process and display."""
    read, write = os.pipe()
    process = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0",
                                "%dx%dx24" % OUTPUT, "-nolisten", "tcp"],
                               pass_fds=(write,), stdout=log, stderr=subprocess.STDOUT)
    os.close(write)
    with os.fdopen(read, encoding="utf-8") as number:
        display = number.readline().strip()
    if not display:
        fail(f"Xvfb did not start (its log: {log.name})")
    return process, f":{display}"


def write_output_config(work, connector, scale):
    """KWin 6's own settings for one output of OUTPUT's size, named `connector`, at
    `scale`, in the home of the user it runs as."""
    config = [
        {"name": "outputs", "data": [{
            "connectorName": connector, "scale": scale,
            "mode": {"width": OUTPUT[0], "height": OUTPUT[1], "refreshRate": 60000}}]},
        {"name": "setups", "data": [{"lidClosed": False, "outputs": [{
            "enabled": True, "outputIndex": 0, "position": {"x": 0, "y": 0},
            "priority": 0}]}]},
    ]
    home = os.path.join(work, "home", ".config")
    os.makedirs(home, exist_ok=True)
    with open(os.path.join(home, "kwinoutputconfig.json"), "w", encoding="utf-8") as f:
        json.dump(config, f)


def scale_text(scale):
    return f"{scale:g}"


class Compositor:
    """What both desktops share; each sets process, log and name."""

    def ready(self):
        pass

    def place_on_whole_pixels(self, info):
        return False

    def stop(self):
        self.process.terminate()
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
        self.log.close()


class Gnome(Compositor):
    name = "GNOME"

    def __init__(self, work, fractional):
        self.work = work
        self.log = open(os.path.join(work, f"gnome-shell{'-fractional' if fractional else ''}.log"),
                        "wb")
        settings = [
            ("org.gnome.shell", "enabled-extensions", "['kelvarine-unsafe@kelvarine.example']"),
            ("org.gnome.desktop.background", "picture-uri", "''"),
            ("org.gnome.desktop.background", "picture-uri-dark", "''"),
            ("org.gnome.desktop.background", "color-shading-type", "'solid'"),
            ("org.gnome.desktop.background", "primary-color", "'#203040'"),
            # No banner (unsafe mode's own, for one) over the window in the captures.
            ("org.gnome.desktop.notifications", "show-banners", "false"),
            ("org.gnome.mutter", "experimental-features",
             "['scale-monitor-framebuffer']" if fractional else "@as []"),
        ]
        for schema, key, value in settings:
            subprocess.run(["gsettings", "set", schema, key, value], check=True)
        self.process = subprocess.Popen(
            ["gnome-shell", "--headless", "--virtual-monitor", "%dx%d" % OUTPUT, "--wayland"],
            stdout=self.log, stderr=subprocess.STDOUT)
        bus = dbus.SessionBus()

        def shell():
            if self.process.poll() is not None:
                fail(f"gnome-shell ended with status {self.process.returncode} "
                     f"(its log: {self.log.name})")
            try:
                self.shell = dbus.Interface(bus.get_object("org.gnome.Shell", "/org/gnome/Shell"),
                                            "org.gnome.Shell")
                # Eval refuses everything until the extension has turned unsafe mode on.
                ok, result = self.shell.Eval("global.context.unsafe_mode")
                return ok and str(result) == "true"
            except dbus.DBusException:
                return False
        wait_for("gnome-shell came up with Eval open", shell)
        self.screenshot = dbus.Interface(
            bus.get_object("org.gnome.Shell", "/org/gnome/Shell/Screenshot"),
            "org.gnome.Shell.Screenshot")
        self.display_config = dbus.Interface(
            bus.get_object("org.gnome.Mutter.DisplayConfig", "/org/gnome/Mutter/DisplayConfig"),
            "org.gnome.Mutter.DisplayConfig")
        version = subprocess.run(["gnome-shell", "--version"], capture_output=True, text=True,
                                 check=False).stdout.split()
        self.version = version[-1] if version else "?"
        display = self.eval("imports.gi.GLib.getenv('DISPLAY')").strip('"')
        wayland = self.eval("imports.gi.GLib.getenv('WAYLAND_DISPLAY')").strip('"')
        self.env = {"DISPLAY": display, "WAYLAND_DISPLAY": wayland}
        self.name = f"GNOME {self.version}"

    def ready(self):
        # GNOME starts in its overview (48 and later after a start-up animation), which
        # shows windows small: hidden before every window is shown.
        wait_for("GNOME left its overview", lambda: self.eval(
            "Main.overview.hide(); Main.overview.visible || Main.overview.animationInProgress")
            == "false")

    def eval(self, code):
        ok, result = self.shell.Eval(code)
        if not ok:
            fail(f"gnome-shell refused {code!r}: {result}")
        return str(result)

    def set_scale(self, scale):
        serial, monitors, _logical, _props = self.display_config.GetCurrentState()
        connector = monitors[0][0][0]
        modes = monitors[0][1]
        mode = next(m for m in modes if (m[1], m[2]) == OUTPUT)
        supported = [float(s) for s in mode[5]]
        if not any(abs(s - scale) < 1e-6 for s in supported):
            fail(f"{self.name} offers no scale {scale_text(scale)} for {OUTPUT}: {supported}")
        logical = [(dbus.Int32(0), dbus.Int32(0), dbus.Double(scale), dbus.UInt32(0), True,
                    [(connector, mode[0], dbus.Dictionary({}, signature="sv"))])]
        self.display_config.ApplyMonitorsConfig(
            serial, dbus.UInt32(1), logical, dbus.Dictionary({}, signature="sv"))
        _, _, _, props = self.display_config.GetCurrentState()
        # Logical layout (fractional scaling): the stage is in the desktop's units; physical
        # layout (Mutter's default): in the output's pixels.
        self.units_per_stage = 1.0 if int(props.get("layout-mode", 1)) == 1 else 1.0 / scale
        self.pixels_per_stage = scale if self.units_per_stage == 1.0 else 1.0

    def window(self):
        text = self.eval(
            "(() => { const w = global.get_window_actors().map(a => a.meta_window)"
            f".find(w => w.title === {TITLE}); if (!w) return '';"
            " const f = w.get_frame_rect(), b = w.get_buffer_rect();"
            " return JSON.stringify({frame: [f.x, f.y, f.width, f.height],"
            " buffer: [b.x, b.y, b.width, b.height], fullscreen: w.is_fullscreen()}); })()")
        text = json.loads(text)
        return json.loads(text) if text else None

    def fullscreen(self, on):
        self.window_action("make_fullscreen()" if on else "unmake_fullscreen()")

    def window_action(self, action):
        self.eval("global.get_window_actors().map(a => a.meta_window)"
                  f".find(w => w.title === {TITLE}).{action}")

    def place_on_whole_pixels(self, info):
        frame, buffer = info["frame"], info["buffer"]
        dx = self.whole_step(buffer[0])
        dy = self.whole_step(buffer[1])
        if dx or dy:
            self.window_action(f"move_frame(true, {frame[0] + dx}, {frame[1] + dy})")
            return True
        return False

    def whole_step(self, at):
        # The smallest step in stage units that puts `at` on a whole output pixel.
        for step in range(4):
            value = (at + step) * self.pixels_per_stage
            if abs(value - round(value)) < 1e-6:
                return step
        return 0

    def capture(self, path):
        ok, _ = self.screenshot.Screenshot(False, False, path)
        if not ok:
            fail(f"{self.name} took no screenshot")

    def close(self):
        self.window_action("delete(global.get_current_time())")


class KWin(Compositor):
    # KWin 6 without a render node composites its --virtual output with QPainter, and then
    # offers no ScreenShot2. Where it does so, every KWin after the first runs nested on an
    # Xvfb of the output's size (--x11-display) and is captured from that X server's screen.
    nested = False
    connector = None

    def __init__(self, work, scale):
        self.work = work
        self.scale = scale
        self.pixels_per_stage = scale
        self.units_per_stage = 1.0
        self.log_path = os.path.join(work, f"kwin-{scale_text(scale)}.log")
        self.xvfb = None
        self.start()
        if not KWin.nested and self.compositing() == "qpainter":
            say(f"{self.name} composites its virtual output with QPainter, which has no "
                "ScreenShot2: it runs nested on an Xvfb, captured from there")
            self.stop()
            KWin.nested = True
            self.start()
        if KWin.nested:
            self.nested_scale()

    def start(self):
        scale = self.scale
        self.log = open(self.log_path, "wb")
        backend = ["--virtual"]
        if KWin.nested:
            if KWin.connector is not None:
                write_output_config(self.work, KWin.connector, scale)
            self.xvfb, self.x_display = start_xvfb(self.log)
            backend = ["--x11-display", self.x_display]
        env_file = os.path.join(self.work, f"kwin-{scale_text(scale)}.env")
        if os.path.exists(env_file):
            os.unlink(env_file)
        env = dict(os.environ, KWIN_SCREENSHOT_NO_PERMISSION_CHECKS="1",
                   QT_LOGGING_RULES="kwin_scripting.debug=true")
        # KWin starts the program given after its options (one word: it splits the line on
        # spaces itself) with DISPLAY and WAYLAND_DISPLAY set, once its Xwayland is up:
        # that one writes them down.
        tell = os.path.join(self.work, f"kwin-environment-{scale_text(scale)}")
        with open(tell, "w", encoding="utf-8") as script:
            script.write(f'#!/bin/sh\nprintf "%s\\n%s\\n" "$DISPLAY" "$WAYLAND_DISPLAY"'
                         f' >"{env_file}.part" && mv "{env_file}.part" "{env_file}"\n')
        os.chmod(tell, 0o755)
        # The output's size is in the desktop's units; a nested KWin's X window is its size
        # in pixels.
        size = [round(v / scale) for v in OUTPUT]
        self.process = subprocess.Popen(
            [os.path.join(self.work, "bin", "kwin_wayland"), *backend,
             "--width", str(size[0]), "--height", str(size[1]),
             "--scale", scale_text(scale),
             "--xwayland", "--no-lockscreen", "--socket", "kelvarine-kwin", tell],
            env=env, stdout=self.log, stderr=subprocess.STDOUT)

        def started():
            if self.process.poll() is not None:
                fail(f"kwin_wayland ended with status {self.process.returncode} "
                     f"(its log: {self.log_path})")
            return os.path.exists(env_file)
        wait_for("kwin_wayland came up with Xwayland", started)
        with open(env_file, encoding="utf-8") as f:
            display, wayland = f.read().split("\n")[:2]
        self.env = {"DISPLAY": display, "WAYLAND_DISPLAY": wayland}
        self.bus = dbus.SessionBus()
        self.scripting = dbus.Interface(self.bus.get_object("org.kde.KWin", "/Scripting"),
                                        "org.kde.kwin.Scripting")
        version = subprocess.run([os.path.join(self.work, "bin", "kwin_wayland"), "--version"],
                                 capture_output=True, text=True, check=False).stdout.split()
        self.name = "KWin " + (version[-1] if version else "?")
        self.scripts = 0

    def nested_scale(self):
        """A nested KWin 6 takes its output's scale from the settings it keeps in
        kwinoutputconfig.json, by the output's connector name, not from --scale: once that
        name is known, the settings are written before KWin starts, and KWin restarted where
        its output is not yet at that scale."""
        if KWin.connector is None:
            KWin.connector = self.script("return workspace.screens[0].name;")
        logical = [round(v / self.scale) for v in OUTPUT]
        if self.output_size() == logical:
            return
        self.stop()
        self.start()  # (which writes the settings, the connector now known)
        if self.output_size() != logical:
            fail(f"{self.name} nested on Xvfb: its output is {self.output_size()} in the "
                 f"desktop's units at scale {scale_text(self.scale)}, expected {logical}")

    def output_size(self):
        return json.loads(self.script(
            "const g = workspace.screens[0].geometry; return JSON.stringify([g.width, g.height]);"))

    def compositing(self):
        """KWin's compositor: gl2 or qpainter."""
        return str(self.bus.get_object("org.kde.KWin", "/Compositor").Get(
            "org.kde.kwin.Compositing", "compositingType",
            dbus_interface="org.freedesktop.DBus.Properties"))

    def stop(self):
        super().stop()
        if self.xvfb is not None:
            self.xvfb.terminate()
            self.xvfb.wait()
            self.xvfb = None

    def script(self, body):
        """Runs `body` (with `w`, the program's window, or null) in KWin; its print() lines."""
        self.scripts += 1
        mark = f"kelvarine-{self.scripts}"
        path = os.path.join(self.work, f"{mark}.js")
        with open(path, "w", encoding="utf-8") as js:
            # KWin 6 lists its windows with windowList(); 5 with clientList().
            js.write("const w = (workspace.windowList ? workspace.windowList()"
                     f" : workspace.clientList()).find(c => c.caption === {TITLE}) || null;\n"
                     f"print('{mark} ' + (() => {{ {body} }})());\n")
        self.scripting.loadScript(path, mark, signature="ss")
        self.scripting.start()

        def printed():
            with open(self.log_path, "rb") as log:
                for line in log.read().decode(errors="replace").splitlines():
                    if line.rstrip() == f"js: {mark}":
                        return [""]
                    if line.startswith(f"js: {mark} "):
                        return [line[len(f"js: {mark} "):]]
            return None
        result = wait_for(f"KWin ran no script {mark}", printed, 10)
        self.scripting.unloadScript(mark)
        return result[0]

    def window(self):
        text = self.script(
            "if (!w) return ''; const f = w.frameGeometry, b = w.bufferGeometry;"
            " return JSON.stringify({frame: [f.x, f.y, f.width, f.height],"
            " buffer: [b.x, b.y, b.width, b.height], fullscreen: w.fullScreen});")
        return json.loads(text) if text else None

    def window_action(self, action):
        self.script(f"w.{action}; return 'done';")

    def fullscreen(self, on):
        self.window_action(f"fullScreen = {'true' if on else 'false'}")

    def capture(self, path):
        if KWin.nested:
            # The X server's own screen: KWin's output, at its physical pixels.
            ImageGrab.grab(xdisplay=self.x_display).save(path)
            return
        screenshot = dbus.Interface(
            self.bus.get_object("org.kde.KWin", "/org/kde/KWin/ScreenShot2"),
            "org.kde.KWin.ScreenShot2")
        read, write = os.pipe()
        reply = screenshot.CaptureWorkspace({"native-resolution": True},
                                            dbus.types.UnixFd(write))
        os.close(write)
        data = b""
        with os.fdopen(read, "rb") as pipe:
            data = pipe.read()
        width, height, stride = int(reply["width"]), int(reply["height"]), int(reply["stride"])
        # QImage's 32-bit formats: B, G, R, A (or X) in memory on a little-endian machine.
        Image.frombuffer("RGBA", (width, height), data, "raw", "BGRA", stride, 1).save(path)

    def close(self):
        self.window_action("closeWindow()")



def settled(desktop):
    """The window's facts once two reads 0.3 s apart agree (a frame or a move may be on its
    way)."""
    last = None
    deadline = time.monotonic() + 10
    while True:
        now = desktop.window()
        if now is not None and now == last:
            return now
        if time.monotonic() > deadline:
            fail(f"{desktop.name}: the window did not settle: {last} then {now}")
        last = now
        time.sleep(0.3)


def stage_to_pixels(desktop, box):
    return [round(v * desktop.pixels_per_stage) for v in box]


def check_window(desktop, work, tag, info, *options):
    """The window, cut from the compositor's capture of its output, against the board, as
    kelvarine-check-board's `options` say it must be."""
    shot = os.path.join(work, f"{tag}.png")
    desktop.capture(shot)
    image = Image.open(shot)
    if image.size != OUTPUT:
        fail(f"{desktop.name}: the capture {shot} is {image.size[0]} x {image.size[1]}, "
             f"not the output's {OUTPUT[0]} x {OUTPUT[1]} pixels")
    x, y, w, h = stage_to_pixels(desktop, info["buffer"])
    board = os.path.join(work, f"{tag}-window.png")
    image.crop((x, y, x + w, y + h)).save(board)
    ok, said = check_board(work, board, *options)
    if not ok:
        fail(f"{desktop.name}, {tag}: the window's pixels are not the board "
             f"({' '.join(options)}): {said} (capture {shot})")


def run_scale(desktop, work, scale, want_driver, size):
    tag = f"{desktop.name.split()[0].lower()}-{scale_text(scale)}"
    desktop.ready()
    if want_driver == "plain":
        want_driver = plain_driver(work, desktop.env)
    program = Program(work, tag, desktop.env)
    try:
        driver = program.driver()
        if driver != want_driver:
            fail(f"{desktop.name}: with both displays the program took {driver}, "
                 f"expected {want_driver}")
        wait_for("the compositor shows no window of the program's title", desktop.window)
        info = settled(desktop)
        if desktop.place_on_whole_pixels(info):
            say(f"{desktop.name} at scale {scale_text(scale)} placed the window on half "
                f"pixels, at {info['buffer'][0]}, {info['buffer'][1]}: moved to whole ones")
            info = settled(desktop)
        units = [v * desktop.units_per_stage for v in info["buffer"][2:]]
        if [round(u, 3) for u in units] != list(size):
            desktop.capture(os.path.join(work, f"{tag}.png"))
            fail(f"{desktop.name} at scale {scale_text(scale)}: the window is "
                 f"{units[0]:g} x {units[1]:g} in the desktop's units, expected "
                 f"{size[0]} x {size[1]}")
        time.sleep(0.5)  # a few frames at the size and place it has now
        check_window(desktop, work, tag, info, "--scale", scale_text(scale))
        say(f"{desktop.name} at scale {scale_text(scale)}: {driver}, the window "
            f"{size[0]} x {size[1]} in the desktop's units, every physical pixel exact")

        desktop.fullscreen(True)
        time.sleep(0.5)
        full = settled(desktop)
        fills = [round(v * desktop.units_per_stage) for v in full["buffer"]] == \
            [0, 0] + [round(v / scale) for v in OUTPUT]
        check_window(desktop, work, f"{tag}-fullscreen", full, "--fill")
        fw, fh = [v * desktop.units_per_stage for v in full["buffer"][2:]]
        if fills:
            say(f"{desktop.name} at scale {scale_text(scale)}: fullscreen fills the output, "
                "the board scaled to fit and centred, every physical pixel exact")
        else:
            say(f"{desktop.name} at scale {scale_text(scale)}: fullscreen "
                f"({'granted' if full['fullscreen'] else 'refused'}) does not fill the output: "
                f"the window stays {fw:g} x {fh:g} in the desktop's units, the board in it "
                "exact")
        desktop.fullscreen(False)
        time.sleep(0.5)
        desktop.close()
        program.ended_cleanly(f"{desktop.name}'s close")
        say(f"{desktop.name} at scale {scale_text(scale)}: its close ended the program with "
            "status 0 and no output")
    finally:
        program.kill()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("desktop", choices=["gnome", "kwin"])
    parser.add_argument("--work", required=True)
    parser.add_argument("--want-driver", required=True)
    parser.add_argument("--scales", required=True)
    parser.add_argument("--fractional", action="store_true")
    args = parser.parse_args()
    size, title = board_facts(args.work)
    global OUTPUT, TITLE
    OUTPUT = output_for(size)
    TITLE = json.dumps(title)
    scales = [float(s) for s in args.scales.split(",")]
    if args.desktop == "gnome":
        desktop = Gnome(args.work, args.fractional)
        try:
            for scale in scales:
                desktop.set_scale(scale)
                run_scale(desktop, args.work, scale, args.want_driver, size)
        finally:
            desktop.stop()
    else:
        for scale in scales:
            desktop = KWin(args.work, scale)
            try:
                run_scale(desktop, args.work, scale, args.want_driver, size)
            finally:
                desktop.stop()


if __name__ == "__main__":
    main()
