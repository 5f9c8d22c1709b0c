#!/usr/bin/env bash
# Shows the real program on Wayland: build/kelvarine with SDL_VIDEODRIVER=wayland (and no
# X display of its own) under weston, whose x11 backend runs in a window on a private
# Xvfb. weston-screenshooter captures weston's output (weston runs with --debug, which
# lets that client take screenshots), and every pixel of the capture must be the board
# in its window on weston's plain desktop, in whatever frame SDL draws around
# it. This runs twice: without libdecor's plugins, where SDL draws no frame and SIGTERM
# must end the program, and with libdecor's cairo plugin, where SDL draws a title bar and
# a pointer click on its close button must end it. Either way with status 0 and nothing
# on standard output. The captures are kept as build/kelvarine-wayland*.png.
#
# Then, with both the X display and weston there and nothing named, the program must take
# Wayland on SDL 2.26 and later (expected_driver), and elsewhere the video driver that a
# plain SDL program (build/tests/kelvarine-sdl-driver) takes; with SDL_VIDEODRIVER=x11,
# X11. Last,
# weston again with its output at scale 2: the window asks for a drawable of the output's
# density, and every physical pixel of the capture must be the board scaled twice by
# nearest neighbour (every cell and gap twice as wide), where weston would otherwise scale the
# window's pixels itself and blur them. `--short` leaves out the framed run (the other
# Debian suites' roots run it: SDL 3 beneath sdl2-compat takes Wayland under weston where
# SDL 2 takes X11, and each SDL's Wayland driver chooses the drawable's colour depth in its
# own way).
#
# weston takes its pointer from the Xvfb, moved there with XTest. Every cursor is blank (a
# cursor theme of the script's own), so that no pointer is drawn into the captures.
#
# The cairo plugin is used where it is installed; otherwise its Debian package is fetched
# with apt-get download and unpacked for this run alone (nothing is installed), unless
# KELVARINE_NO_INSTALL=1, which skips that run with a note.
#
# Environment: KELVARINE_NO_INSTALL=1 skips installing packages (see scripts/internal/lib.sh).
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/internal/lib.sh

short=false
case ${1:-} in
"") ;;
--short) short=true ;;
*)
    echo "usage: scripts/ci/test-wayland.sh [--short]" >&2
    exit 2
    ;;
esac

need_packages "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}" "${DISPLAY_PACKAGES[@]}" "${WAYLAND_PACKAGES[@]}"

program_build kelvarine kelvarine_sdl_probe kelvarine-sdl-driver kelvarine-check-board
# The window's size, as the board's facts state it.
# shellcheck source=/dev/null # (the build writes it)
source "$build_dir"/board.env

desktop=203040 # weston's background, set below; the window is found against it
work=$(mktemp -d)
program=
weston_pid=
cleanup() {
    [ -n "$program" ] && kill -KILL "$program" 2>/dev/null
    [ -n "$weston_pid" ] && kill "$weston_pid" 2>/dev/null && wait "$weston_pid" 2>/dev/null
    stop_xvfb
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "test-wayland: FAILED: $*"
    exit 1
}

# pointer X Y [click]: moves the Xvfb's pointer to (X, Y) with XTest, and clicks the left
# button there when asked. weston's window lies at (0, 0) of the Xvfb, so these are also
# the coordinates on weston's output.
pointer() {
    python3 - "$@" <<'PY'
import ctypes, sys, time
x11 = ctypes.CDLL("libX11.so.6")
xtst = ctypes.CDLL("libXtst.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_ulong]
xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
display = x11.XOpenDisplay(None)
if not display:
    sys.exit("pointer: cannot open the X display")
xtst.XTestFakeMotionEvent(display, -1, int(sys.argv[1]), int(sys.argv[2]), 0)
x11.XSync(display, 0)
if sys.argv[3:] == ["click"]:
    time.sleep(0.3)  # the motion reaches the client before the press
    for pressed in (1, 0):
        xtst.XTestFakeButtonEvent(display, 1, pressed, 0)
        x11.XSync(display, 0)
        time.sleep(0.1)
x11.XCloseDisplay(display)
PY
}

# shoot [CHECK...]: captures weston's output and checks it (with the checker's options
# CHECK as well); prints the checker's line and returns its status (0 the board exact, 1
# wrong, 2 no window yet, 3 no capture).
shoot() {
    rm -f "$work"/shots/*.png
    (cd "$work/shots" && weston-screenshooter >/dev/null 2>&1) || {
        echo "weston-screenshooter failed"
        return 3
    }
    local shot
    shot=$(ls "$work"/shots/*.png 2>/dev/null | head -n 1)
    [ -n "$shot" ] || {
        echo "weston-screenshooter wrote no file"
        return 3
    }
    mv "$shot" "$work/capture.png"
    "$build_dir"/kelvarine-check-board "$work/capture.png" --background "$desktop" --frame "$@"
}

# until_shot STATUS SECONDS [CHECK...]: captures until the checker returns STATUS; prints
# the last checker line (on success too) and fails when that does not happen in time.
until_shot() {
    local want=$1 deadline=$((SECONDS + $2)) line status
    shift 2
    while :; do
        status=0
        line=$(shoot "$@") || status=$?
        [ "$status" -eq "$want" ] && {
            echo "$line"
            return 0
        }
        [ -n "$program" ] && ! kill -0 "$program" 2>/dev/null && break
        [ "$SECONDS" -ge "$deadline" ] && break
        sleep 0.2
    done
    echo "$line"
    return 1
}

# ended_cleanly WHAT: waits up to 10 s for the program to end after WHAT, then checks
# status 0 and nothing on standard output.
ended_cleanly() {
    local status=0
    wait_ended "$program" 10 || fail "the program did not end within 10 s of $1"
    wait "$program" || status=$?
    program=
    [ "$status" -eq 0 ] || fail "$1 ended the program with status $status, expected 0"
    [ ! -s "$work/stdout" ] || {
        cat "$work/stdout"
        fail "the program wrote to standard output"
    }
}

# The blank cursor theme: one transparent 1 x 1 Xcursor image under every name that weston,
# SDL and libdecor ask for, in the theme that XCURSOR_THEME names and in `default`, the one
# SDL 2.0.14 loads (it reads no XCURSOR_THEME): where weston starts again, at scale 2, its
# pointer lies over the window.
blank=$work/icons/kelvarine-blank/cursors
mkdir -p "$blank"
python3 - "$blank" <<'PY'
import os, struct, sys
# Nominal sizes 24 and 48, for outputs at scale 1 and 2 (weston 9 takes its own theme's
# cursor where the blank one has no image of the size it asks for).
sizes = (24, 48)
toc = b"".join(struct.pack("<3I", 0xFFFD0002, size, 16 + 12 * len(sizes) + 40 * i) for i, size in enumerate(sizes))
images = b"".join(struct.pack("<9I", 36, 0xFFFD0002, size, 1, 1, 1, 0, 0, 0) + struct.pack("<I", 0) for size in sizes)
data = b"Xcur" + struct.pack("<3I", 16, 0x10000, len(sizes)) + toc + images
names = """left_ptr default arrow top_left_arrow left-arrow text xterm pointer hand1 hand2
    grabbing grab move fleur wait watch progress crosshair not-allowed
    top_side bottom_side left_side right_side top_left_corner top_right_corner
    bottom_left_corner bottom_right_corner n-resize s-resize e-resize w-resize ne-resize
    nw-resize se-resize sw-resize ns-resize ew-resize nesw-resize nwse-resize
    sb_h_double_arrow sb_v_double_arrow size_ver size_hor size_bdiag size_fdiag""".split()
for name in names:
    with open(os.path.join(sys.argv[1], name), "wb") as f:
        f.write(data)
PY
printf '[Icon Theme]\nName=kelvarine-blank\n' >"$work/icons/kelvarine-blank/index.theme"
ln -s kelvarine-blank "$work/icons/default"
export XCURSOR_PATH=$work/icons XCURSOR_THEME=kelvarine-blank XCURSOR_SIZE=24

# libdecor's plugins for the two runs: none, and the cairo plugin.
mkdir -p "$work/no-plugins"
multiarch=$(gcc -print-multiarch 2>/dev/null || echo x86_64-linux-gnu)
cairo=/usr/lib/$multiarch/libdecor/plugins-1
if ! $short && [ ! -f "$cairo/libdecor-cairo.so" ]; then
    cairo=
    if [ "${KELVARINE_NO_INSTALL:-0}" != 1 ] && command -v apt-get >/dev/null 2>&1; then
        mkdir -p "$work/deb"
        if (cd "$work/deb" && apt-get download -q libdecor-0-plugin-1-cairo) >"$work/deb.log" 2>&1 &&
            dpkg-deb -x "$work"/deb/libdecor-0-plugin-1-cairo_*.deb "$work/deb/root"; then
            cairo=$(dirname "$(find "$work/deb/root" -name libdecor-cairo.so | head -n 1)")
        else
            cat "$work/deb.log"
            fail "could not fetch libdecor's cairo plugin (libdecor-0-plugin-1-cairo)"
        fi
    fi
fi

mkdir -p "$work/shots" "$work/runtime"
chmod 700 "$work/runtime"
cat >"$work/weston.ini" <<EOF_INI
[core]
idle-time=0
[shell]
background-color=0xff$desktop
panel-position=none
cursor-theme=kelvarine-blank
cursor-size=24
EOF_INI

# weston's output: the window and room for SDL's frame around it, on an Xvfb screen that
# holds it with room to spare, where the pointer first enters weston's window.
output_w=$((KELVARINE_WINDOW_WIDTH + 320))
output_h=$((KELVARINE_WINDOW_HEIGHT + 220))
XVFB_SCREEN=$((output_w + 224))x$((output_h + 68)) start_xvfb
x_display=$DISPLAY
export XDG_RUNTIME_DIR="$work/runtime"
export WAYLAND_DISPLAY=kelvarine-test
started=$SECONDS
# start_weston [OPTION...]: weston on the Xvfb (an output of output_w x output_h unless
# OPTIONs say otherwise), once its desktop covers the whole output.
start_weston() {
    weston --backend=x11-backend.so --use-pixman --width=$output_w --height=$output_h "$@" \
        --socket="$WAYLAND_DISPLAY" --debug --config="$work/weston.ini" \
        --log="$work/weston.log" >/dev/null 2>&1 &
    weston_pid=$!
    if ! until_shot 2 30 >/dev/null; then
        echo "--- weston's log (last lines)"
        tail -n 20 "$work/weston.log"
        fail "weston's desktop did not come up"
    fi
}
start_weston
# weston follows the pointer once it has entered its window; it stays there, blank.
pointer $((output_w + 200)) $((output_h + 60))
pointer $((output_w - 10)) $((output_h - 10))

# run_on_wayland NAME PLUGINS [CHECK...]: the board in weston (as the checker's options
# CHECK say), then closed as its frame allows.
run_on_wayland() {
    local name=$1 plugins=$2 kept="$build_dir"/kelvarine-wayland$1.png line
    shift 2
    env -u DISPLAY SDL_VIDEODRIVER=wayland LIBDECOR_PLUGIN_DIR="$plugins" "$build_dir"/kelvarine \
        >"$work/stdout" 2>"$work/stderr" &
    program=$!
    if ! line=$(until_shot 0 30 "$@"); then
        echo "$line"
        cp "$work/capture.png" "$kept" 2>/dev/null || true
        kill -0 "$program" 2>/dev/null || {
            status=0
            wait "$program" || status=$?
            program=
            echo "--- the program's standard output and error"
            cat "$work/stdout" "$work/stderr"
            fail "the program ended with status $status before showing the board"
        }
        fail "the capture is not the board (kept as $kept)"
    fi
    cp "$work/capture.png" "$kept"
    # "... at (X, Y) in a frame (L, T) to (R, B) ..." when SDL drew a frame.
    local at frame
    at=$(sed -n 's/.* at (\([0-9]*\), \([0-9]*\)).*/\1 \2/p' <<<"$line")
    frame=$(sed -n 's/.* in a frame (\([0-9]*\), \([0-9]*\)) to .*/\1 \2/p' <<<"$line")
    if [ -z "$frame" ]; then
        echo "test-wayland: the board on Wayland, no frame, every pixel exact ($kept): ${line#*: }"
        kill -TERM "$program"
        ended_cleanly SIGTERM
        echo "test-wayland: SIGTERM ended it with status 0 and no output"
        return
    fi
    echo "test-wayland: the board on Wayland in SDL's frame, every pixel exact ($kept)"
    local x y
    read -r x y <<<"$at"
    [ "$((y - ${frame#* }))" -ge 20 ] || fail "the frame has no title bar above the board: $line"
    # libdecor's close button is the last of the title bar, about 24 pixels square.
    pointer $((x + KELVARINE_WINDOW_WIDTH - 14)) $((y - 12)) click
    ended_cleanly "a click on the frame's close button"
    pointer $((output_w - 10)) $((output_h - 10))
    echo "test-wayland: a click on the frame's close button ended it with status 0 and no output"
}

run_on_wayland "" "$work/no-plugins"
if $short; then
    echo "test-wayland: --short: the board in SDL's frame is not shown"
else
    if [ -n "$cairo" ]; then
        run_on_wayland -framed "$cairo"
    else
        echo "test-wayland: KELVARINE_NO_INSTALL=1 and no libdecor cairo plugin: the framed run is skipped"
    fi
fi

# Both an X display and Wayland: with nothing named, Wayland first on SDL 2.26 and later,
# else SDL's own choice; a driver the user names is kept.
plain=$(DISPLAY=$x_display "$build_dir"/tests/kelvarine-sdl-driver 2>"$work/stderr") || {
    cat "$work/stderr"
    fail "a plain SDL program could not start with both displays: $plain"
}
# driver_taken [VAR=VALUE...]: the driver the program takes with both displays there.
driver_taken() {
    rm -f "$work/driver"
    env DISPLAY="$x_display" "$@" LD_PRELOAD="$build_dir"/tests/libkelvarine_sdl_probe.so \
        KELVARINE_PROBE_DRIVER="$work/driver" "$build_dir"/kelvarine >"$work/stdout" 2>"$work/stderr" &
    program=$!
    taken=$(probed_driver "$program" "$work/driver") || {
        cat "$work/stdout" "$work/stderr"
        fail "the program made no window with both displays there ($*)"
    }
    kill -TERM "$program"
    ended_cleanly SIGTERM
}
expected=$(expected_driver "$plain")
driver_taken
[ "$taken" = "$expected" ] ||
    fail "with both displays the program took $taken, expected $expected (a plain SDL program takes $plain)"
echo "test-wayland: with both an X display and Wayland it takes $taken (a plain SDL program $plain)"
driver_taken SDL_VIDEODRIVER=x11
[ "$taken" = x11 ] || fail "with both displays and SDL_VIDEODRIVER=x11 the program took $taken"
echo "test-wayland: with SDL_VIDEODRIVER=x11 it takes x11"

# weston's output at scale 2: the window and some room around it, in weston's units (twice
# as many pixels each way).
kill "$weston_pid" && wait "$weston_pid" 2>/dev/null
weston_pid=
start_weston --scale=2 --width=$((KELVARINE_WINDOW_WIDTH + 120)) \
    --height=$((KELVARINE_WINDOW_HEIGHT + 80))
run_on_wayland -scale-2 "$work/no-plugins" --scale 2
echo "test-wayland: done ($((SECONDS - started)) s)"
