#!/usr/bin/env bash
# Shows the real program under a tiling compositor: build/kelvarine on Wayland under sway's
# headless backend (software rendering, no GPU needed), with no X display. sway tiles every
# window but those that ask for a fixed size, which it floats; the program's window must
# float at its size (the board's facts'), and grim's capture of sway's output must be the exact board on
# sway's plain background, every pixel. A close from the compositor (swaymsg kill) must
# then end the program with status 0 and no output (Mesa's warnings on a machine without
# a GPU device, by their prefix, set aside).
#
#   scripts/ci/test-sway.sh            SDL chooses the driver itself (SDL 3 beneath
#                                      sdl2-compat, or SDL 2 without an X display, takes
#                                      Wayland)
#   scripts/ci/test-sway.sh wayland    the driver named in SDL_VIDEODRIVER
#
# SDL 2.0.14's Wayland driver tells the compositor no size bounds at all, so there sway
# tiles the window; the program keeps its size in that tile (SDL 2.0.14 does not
# take a size from the compositor for a window that is not resizable), sway centres it
# there, and the capture must still be the exact board.
#
# Then, with an X display (a private Xvfb) beside sway and no driver named, the program
# must take Wayland on SDL 2.26 and later (expected_driver), and elsewhere the video driver
# that a plain SDL program (build/tests/kelvarine-sdl-driver) takes there; with
# SDL_VIDEODRIVER=x11, X11.
#
# sway refuses to run as root, so it and every Wayland client here run as the unprivileged
# user nobody (setpriv), on copies of the programs in the script's own folder.
#
# Environment: KELVARINE_NO_INSTALL=1 skips installing packages (see scripts/internal/lib.sh).
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/internal/lib.sh

if [ $# -gt 1 ]; then
    echo "usage: scripts/ci/test-sway.sh [DRIVER]" >&2
    exit 2
fi
named=${1:-}

need_packages "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}" "${DISPLAY_PACKAGES[@]}" "${SWAY_PACKAGES[@]}"
need_cmake
program_build kelvarine kelvarine_sdl_probe kelvarine-sdl-driver kelvarine-check-board

fail() {
    echo "test-sway: FAILED: $*"
    exit 1
}

desktop=203040 # sway's background, set below; the window is found against it
# The output: as large as a common desktop's, in that one colour, and large enough to hold
# the window (the board's facts' size) at scale 2 with room around it. Each side is a multiple
# of 12 pixels, so that at scale 1.5 too the output is a whole number of sway's units and
# the window, centred on it, lies on whole pixels (sway blends a window it draws between
# them).
# shellcheck source=/dev/null # (the build writes it)
source "$build_dir"/board.env
output_w=$((2 * (KELVARINE_WINDOW_WIDTH + 120)))
output_h=$((2 * (KELVARINE_WINDOW_HEIGHT + 60)))
[ "$output_w" -ge 1920 ] || output_w=1920
[ "$output_h" -ge 1080 ] || output_h=1080
output_w=$(((output_w + 11) / 12 * 12))
output_h=$(((output_h + 11) / 12 * 12))
output_settings="resolution ${output_w}x${output_h} bg #$desktop solid_color"
uid=$(id -u nobody)
gid=$(id -g nobody)
work=$(mktemp -d "${TMPDIR:-/tmp}/kelvarine-sway.XXXXXX")
program=
sway_pid=
# stop PID: asks PID to end, and ends it after 5 s if it has not.
stop() {
    kill "$1" 2>/dev/null || return 0
    wait_ended "$1" 5 || kill -KILL "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true # (nothing to wait for in a process not this shell's child)
}
cleanup() {
    [ -n "$program" ] && kill -KILL "$program" 2>/dev/null || true
    # sway's own children (swaybg) end with it; should sway have to be killed, they are
    # ended by their ids.
    if [ -n "$sway_pid" ]; then
        local children
        children=$(cat "/proc/$sway_pid/task/$sway_pid/children" 2>/dev/null || true)
        stop "$sway_pid"
        for child in $children; do stop "$child"; done
    fi
    stop_xvfb
    rm -rf "$work"
}
trap cleanup EXIT
chmod 755 "$work"
# The programs run as nobody, who may not reach the build folder (under /root, say). The
# copy keeps the program's name, which SDL gives the window as its Wayland app id.
mkdir -p "$work/bin" "$work/runtime" "$work/home"
cp "$build_dir"/kelvarine "$build_dir"/tests/kelvarine-sdl-driver "$build_dir"/tests/libkelvarine_sdl_probe.so "$work/bin/"
chmod 755 "$work/bin" "$work/bin"/*
chown "$uid:$gid" "$work/runtime" "$work/home"
chmod 700 "$work/runtime"

cat >"$work/config" <<EOF_CONFIG
xwayland disable
output * $output_settings
default_border none
default_floating_border none
EOF_CONFIG
chmod 644 "$work/config"

# "${as_nobody[@]}" CMD...: CMD as nobody, in a clean environment with sway's runtime
# folder. An array, not a function, so that a command started in the background is that
# process itself (setpriv and env exec it), which signals and wait reach.
as_nobody=(setpriv --reuid="$uid" --regid="$gid" --clear-groups
    env -i PATH="$PATH" HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime")

started=$SECONDS
"${as_nobody[@]}" WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 \
    sway --config "$work/config" >"$work/sway.log" 2>&1 &
sway_pid=$!
# sway is ready when both its Wayland socket and its IPC socket are there.
deadline=$((SECONDS + 30))
socket=
display=
while { [ -z "$socket" ] || [ -z "$display" ]; } && kill -0 "$sway_pid" 2>/dev/null &&
    [ "$SECONDS" -lt "$deadline" ]; do
    sleep 0.1
    socket=$(ls "$work"/runtime/sway-ipc.*.sock 2>/dev/null | head -n 1 || true)
    display=$(ls "$work/runtime" | grep -m 1 '^wayland-[0-9]*$' || true)
done
if [ -z "$socket" ] || [ -z "$display" ]; then
    tail -n 20 "$work/sway.log"
    fail "sway did not come up"
fi
swaymsg() {
    "${as_nobody[@]}" SWAYSOCK="$socket" swaymsg "$@"
}

# placed: the program's window in sway's tree, as "floating|tiled WIDTH HEIGHT X Y" (its
# size and place on the output), or nothing while there is none.
placed() {
    swaymsg -t get_tree -r | python3 -c '
import json, sys

def walk(node, floating):
    if node.get("app_id") == "kelvarine":
        r = node["rect"]
        g = node.get("geometry") or r
        print("floating" if floating else "tiled", g["width"], g["height"], r["x"], r["y"])
        sys.exit(0)
    for child in node.get("nodes", []):
        walk(child, floating)
    for child in node.get("floating_nodes", []):
        walk(child, True)

walk(json.load(sys.stdin), False)'
}

# The size bounds a Wayland window is given came after SDL 2.0.14 (see the top).
sdl_version=$(pkg-config --modversion sdl2)
want=floating
[ "$(printf '%s\n%s\n' 2.0.16 "$sdl_version" | sort -V | head -n 1)" = 2.0.16 ] || want=tiled
# SDL 2.0.14's Wayland driver knows whole buffer scales only (no viewporter: at 1.5 the
# compositor scales its buffer of scale 2 down), and sway tiles its window; the runs at
# other scales are for SDL 2.26 and later, the first SDL here since.
scaled=true
[ "$(printf '%s\n%s\n' 2.26.0 "$sdl_version" | sort -V | head -n 1)" = 2.26.0 ] || scaled=false

# Standard error holds nothing but Mesa's warnings on a machine without a GPU device:
# "MESA-LOADER: ...", "MESA-EGL: warning: ...", "MESA: error: ZINK: ..." (Mesa 25),
# "libEGL warning: ..." and "glx: ..." (older Mesas).
only_mesa() {
    ! grep -v -E -e '^MESA(-[A-Z]+)?: ' -e '^libEGL warning: ' -e '^glx: ' "$1" >/dev/null
}

env_named=()
[ -n "$named" ] && env_named=(SDL_VIDEODRIVER="$named")
# The window's size, as the board's facts state it.
size_w=$KELVARINE_WINDOW_WIDTH
size_h=$KELVARINE_WINDOW_HEIGHT

# until_exact WHAT AREA CHECK...: captures with grim, while the window is placed (sets
# `where`), AREA: `output`, the whole output, checked on sway's background, or `window`, the
# window's own rectangle alone; until the checker, with CHECK as its options, finds it exact
# (sets `line`). Fails, keeping the capture as $kept, when that does not happen within 30 s
# or the program ends first.
until_exact() {
    local what=$1 area=$2 status
    shift 2
    local deadline=$((SECONDS + 30)) grim_area=() on_desktop=()
    [ "$area" = output ] && on_desktop=(--background "$desktop")
    line=
    while kill -0 "$program" 2>/dev/null && [ "$SECONDS" -lt "$deadline" ]; do
        where=$(placed || true)
        if [ -n "$where" ]; then
            local _ w h x y
            read -r _ w h x y <<<"$where"
            [ "$area" = window ] && grim_area=(-g "$x,$y ${w}x$h")
            "${as_nobody[@]}" WAYLAND_DISPLAY="$display" grim "${grim_area[@]}" - \
                >"$work/capture.png" 2>"$work/grim.log" || true
            status=0
            line=$("$build_dir"/kelvarine-check-board "$work/capture.png" "${on_desktop[@]}" "$@") ||
                status=$?
            [ "$status" -eq 0 ] && return 0
        fi
        sleep 0.2
    done
    cp "$work/capture.png" "$kept" 2>/dev/null || true
    if ! kill -0 "$program" 2>/dev/null; then
        status=0
        wait "$program" || status=$?
        program=
        cat "$work/stdout" "$work/stderr"
        fail "the program ended with status $status before showing the board $what"
    fi
    fail "the capture is not the board $what (kept as $kept): $line"
}

# show_at SCALE [fullscreen]: the program on sway's output at SCALE: floating at its size in
# sway's units, and every physical pixel of grim's capture the board scaled SCALE times by
# nearest neighbour: at scale 1 the whole output, the board on sway's background; at other
# scales the window's rectangle alone, since sway 1.10 (Debian 13) draws its one-colour
# background shaded towards the edges at scale 1.5. With `fullscreen`, sway's fullscreen
# then makes it the output's size: the board scaled by one factor and centred, every pixel,
# and undone, the board at its size again. Last sway's close must end it with status 0 and
# no output.
show_at() {
    local scale=$1 fullscreen=${2:-}
    kept="$build_dir"/kelvarine-sway.png
    [ "$scale" = 1 ] || kept="$build_dir"/kelvarine-sway-scale-$scale.png
    # The output named, with all its settings: after a second `output *` at run time, sway
    # 1.10 shows its own wallpaper instead of the background.
    swaymsg output "$output" "$output_settings" scale "$scale" >/dev/null
    "${as_nobody[@]}" WAYLAND_DISPLAY="$display" "${env_named[@]}" "$work/bin/kelvarine" \
        >"$work/stdout" 2>"$work/stderr" &
    program=$!
    local area=window
    [ "$scale" = 1 ] && area=output
    until_exact "at scale $scale" "$area" --scale "$scale"
    cp "$work/capture.png" "$kept"
    local how width height
    read -r how width height _ <<<"$where"
    [ "$how $width $height" = "$want $size_w $size_h" ] ||
        fail "at scale $scale sway has the window $how at $width x $height, expected $want at $size_w x $size_h (SDL $sdl_version)"
    echo "test-sway: SDL $sdl_version at scale $scale: the window $how at $width x $height, every pixel exact ($kept)"
    if [ -n "$fullscreen" ]; then
        swaymsg '[app_id=kelvarine] fullscreen enable' >/dev/null
        until_exact "fullscreen at scale $scale" output --fill
        cp "$work/capture.png" "$build_dir"/kelvarine-sway-fullscreen.png
        echo "test-sway: fullscreen at scale $scale: $line"
        swaymsg '[app_id=kelvarine] fullscreen disable' >/dev/null
        until_exact "after fullscreen at scale $scale" "$area" --scale "$scale"
        echo "test-sway: fullscreen undone, the board at its size again"
    fi
    swaymsg '[app_id=kelvarine] kill' >/dev/null
    wait_ended "$program" 10 || fail "the program did not end within 10 s of sway's close"
    local status=0
    wait "$program" || status=$?
    program=
    [ "$status" -eq 0 ] || fail "sway's close ended the program with status $status, expected 0"
    if [ -s "$work/stdout" ] || ! only_mesa "$work/stderr"; then
        cat "$work/stdout" "$work/stderr"
        fail "the program wrote more than Mesa's warnings"
    fi
    echo "test-sway: sway's close ended it with status 0 and no output"
}

output=$(swaymsg -t get_outputs -r | python3 -c 'import json, sys; print(json.load(sys.stdin)[0]["name"])')
show_at 1
if $scaled; then
    show_at 2 fullscreen
    show_at 1.5
    # Beneath sdl2-compat the program turns SDL 3's SDL_VIDEO_WAYLAND_SCALE_TO_DISPLAY off,
    # which sdl2-compat turns on, unless the user's environment names it: there the user's 1
    # must still win, and the window be sized in the output's pixels (240 x 240 of sway's
    # units at scale 2). SDL 2 has no such setting and keeps its size.
    swaymsg output "$output" "$output_settings" scale 2 >/dev/null
    "${as_nobody[@]}" WAYLAND_DISPLAY="$display" "${env_named[@]}" SDL_VIDEO_WAYLAND_SCALE_TO_DISPLAY=1 \
        "$work/bin/kelvarine" >"$work/stdout" 2>"$work/stderr" &
    program=$!
    deadline=$((SECONDS + 30))
    where=
    while [ -z "$where" ] && kill -0 "$program" 2>/dev/null && [ "$SECONDS" -lt "$deadline" ]; do
        sleep 0.2
        where=$(placed || true)
    done
    read -r _ width height _ <<<"${where:-none 0 0}"
    sdl_package=$(dpkg-query -W -f='${source:Package}' libsdl2-dev 2>/dev/null || echo libsdl2)
    want_size="$size_w $size_h"
    [ "$sdl_package" = sdl2-compat ] && want_size="$((size_w / 2)) $((size_h / 2))"
    [ "$width $height" = "$want_size" ] ||
        fail "with SDL_VIDEO_WAYLAND_SCALE_TO_DISPLAY=1 at scale 2 the window is $width x $height in sway's units, expected ${want_size/ / x } ($sdl_package)"
    swaymsg '[app_id=kelvarine] kill' >/dev/null
    wait_ended "$program" 10 || fail "the program did not end within 10 s of sway's close"
    wait "$program" || fail "sway's close ended the program with status $?, expected 0"
    program=
    echo "test-sway: SDL_VIDEO_WAYLAND_SCALE_TO_DISPLAY=1 in the environment: the window ${want_size/ / x } in sway's units ($sdl_package)"
    swaymsg output "$output" "$output_settings" scale 1 >/dev/null
else
    echo "test-sway: SDL $sdl_version: the runs at scale 2 and 1.5 are for SDL 2.26 and later"
fi

# Both an X display and Wayland: with nothing named, Wayland first on SDL 2.26 and later,
# else SDL's own choice; a driver the user names is kept.
start_xvfb
both=(DISPLAY="$DISPLAY" WAYLAND_DISPLAY="$display")
plain=$("${as_nobody[@]}" "${both[@]}" "$work/bin/kelvarine-sdl-driver" 2>"$work/stderr") || {
    cat "$work/stderr"
    fail "a plain SDL program could not start with both displays: $plain"
}
# driver_taken [VAR=VALUE...]: the driver the program takes with both displays there.
driver_taken() {
    : >"$work/driver"
    chown "$uid:$gid" "$work/driver"
    "${as_nobody[@]}" "${both[@]}" "$@" LD_PRELOAD="$work/bin/libkelvarine_sdl_probe.so" \
        KELVARINE_PROBE_DRIVER="$work/driver" "$work/bin/kelvarine" >"$work/stdout" 2>"$work/stderr" &
    program=$!
    taken=$(probed_driver "$program" "$work/driver") || {
        cat "$work/stdout" "$work/stderr"
        fail "the program made no window with both displays there ($*)"
    }
    kill -TERM "$program"
    wait_ended "$program" 10 || true
    status=0
    wait "$program" || status=$?
    program=
    [ "$status" -eq 0 ] && [ ! -s "$work/stdout" ] || {
        cat "$work/stdout"
        fail "SIGTERM ended the program with status $status, or it wrote on standard output"
    }
}
expected=$(expected_driver "$plain")
driver_taken
[ "$taken" = "$expected" ] ||
    fail "with both displays the program took $taken, expected $expected (a plain SDL program takes $plain)"
echo "test-sway: with both an X display and Wayland it takes $taken, a plain SDL program $plain ($((SECONDS - started)) s)"
driver_taken SDL_VIDEODRIVER=x11
[ "$taken" = x11 ] || fail "with both displays and SDL_VIDEODRIVER=x11 the program took $taken"
echo "test-sway: with SDL_VIDEODRIVER=x11 it takes x11"
