#!/usr/bin/env bash
# Shows the real program on Wayland: build/kelvarine with SDL_VIDEODRIVER=wayland (and no
# X display of its own) under weston, whose x11 backend runs in a window on a private
# Xvfb. weston-screenshooter captures weston's output (weston runs with --debug, which
# lets that client take screenshots), and every pixel of the capture must be the board
# in its 480 x 480 window on weston's plain desktop. Then SIGTERM must end the program
# with status 0 and nothing on standard output. The capture is kept as
# build/kelvarine-wayland.png.
#
# weston gets no input devices (--no-input): the pointer would otherwise be drawn into
# the capture, over the window or beside it.
#
# Environment: KELVARINE_NO_INSTALL=1 skips installing packages (see scripts/lib.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh

need_packages "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}" "${DISPLAY_PACKAGES[@]}" "${WAYLAND_PACKAGES[@]}"

# First the checker itself, on pictures made to be right and wrong.
work=$(mktemp -d)
if ! python3 scripts/check_board_png_test.py >"$work/checker.log" 2>&1; then
    cat "$work/checker.log"
    rm -rf "$work"
    echo "test-wayland: FAILED: the screenshot checker's own test"
    exit 1
fi
rm -rf "$work"

cmake --preset release >/dev/null
cmake --build --preset release --target kelvarine >/dev/null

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

# shoot: captures weston's output and checks it; prints the checker's line and returns
# its status (0 the board exact, 1 wrong, 2 no window yet, 3 no capture).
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
    python3 scripts/check_board_png.py "$work/capture.png" --background "$desktop"
}

# until_shot STATUS SECONDS: captures until the checker returns STATUS; prints the last
# checker line and fails when that does not happen in time.
until_shot() {
    local want=$1 deadline=$((SECONDS + $2)) line status
    while :; do
        status=0
        line=$(shoot) || status=$?
        [ "$status" -eq "$want" ] && return 0
        [ -n "$program" ] && ! kill -0 "$program" 2>/dev/null && break
        [ "$SECONDS" -ge "$deadline" ] && break
        sleep 0.2
    done
    echo "$line"
    return 1
}

mkdir -p "$work/shots" "$work/runtime"
chmod 700 "$work/runtime"
cat >"$work/weston.ini" <<EOF
[core]
idle-time=0
[shell]
background-color=0xff$desktop
panel-position=none
EOF

start_xvfb
export XDG_RUNTIME_DIR="$work/runtime"
export WAYLAND_DISPLAY=kelvarine-test
started=$SECONDS
weston --backend=x11-backend.so --use-pixman --no-input --width=640 --height=600 \
    --socket="$WAYLAND_DISPLAY" --debug --config="$work/weston.ini" \
    --log="$work/weston.log" >/dev/null 2>&1 &
weston_pid=$!

# weston is ready when its desktop covers the whole output.
if ! until_shot 2 30; then
    echo "--- weston's log (last lines)"
    tail -n 20 "$work/weston.log"
    fail "weston's desktop did not come up"
fi

env -u DISPLAY SDL_VIDEODRIVER=wayland build/kelvarine >"$work/stdout" 2>"$work/stderr" &
program=$!
if ! until_shot 0 30; then
    cp "$work/capture.png" build/kelvarine-wayland.png 2>/dev/null || true
    kill -0 "$program" 2>/dev/null || {
        status=0
        wait "$program" || status=$?
        program=
        echo "--- the program's standard output and error"
        cat "$work/stdout" "$work/stderr"
        fail "the program ended with status $status before showing the board"
    }
    fail "the capture is not the board (kept as build/kelvarine-wayland.png)"
fi
cp "$work/capture.png" build/kelvarine-wayland.png
echo "test-wayland: the board on Wayland, every pixel exact (build/kelvarine-wayland.png)"

kill -TERM "$program"
deadline=$((SECONDS + 10))
while kill -0 "$program" 2>/dev/null && [ "$SECONDS" -lt "$deadline" ]; do sleep 0.1; done
kill -0 "$program" 2>/dev/null && fail "the program did not end within 10 s of SIGTERM"
status=0
wait "$program" || status=$?
program=
[ "$status" -eq 0 ] || fail "SIGTERM ended the program with status $status, expected 0"
[ ! -s "$work/stdout" ] || {
    cat "$work/stdout"
    fail "the program wrote to standard output"
}
echo "test-wayland: SIGTERM ended it with status 0 and no output ($((SECONDS - started)) s)"
