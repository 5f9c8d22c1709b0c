#!/usr/bin/env bash
# Shows the real program on the desktops most users run, headless: under GNOME's compositor
# (gnome-shell --headless with one virtual 1920 x 1080 output) and under KDE Plasma's
# (kwin_wayland --virtual, or nested on an Xvfb where KWin 6 has no render node), each with
# its Xwayland, at output scales 1, 1.5 and 2.
# scripts/internal/desktop_check.py runs each: with nothing named, the program must take
# Wayland on SDL 2.26 and later (expected_driver), else the driver a plain SDL program
# takes; its window must be the board's size (build/board.env) in the desktop's units,
# every physical pixel of the compositor's own capture of it the board scaled by the
# output's factor; made fullscreen, it must fill the output with the board scaled to fit
# where the compositor lets it, and stay exact at its size where it does not; and the
# compositor's own close must end it with status 0 and no output. The captures are kept in
# build/desktops/.
#
#   scripts/ci/test-desktops.sh             GNOME and KWin
#   scripts/ci/test-desktops.sh gnome|kwin  one of them
#
# Both run as the user nobody (setpriv), on copies of the programs, in a session bus of
# their own (dbus-run-session), with a second dbus-daemon of their own as the system bus
# (GNOME asks UPower and logind there). On a machine with /run/systemd/seats but no
# systemd (a container), GNOME would ask logind for its session and stop, so it runs in a
# mount namespace of its own with an empty tmpfs over /run/systemd (in a chroot, its root
# must be a mount point, for unshare to make that namespace's mounts private). GNOME's Eval and
# Screenshot interfaces open only in its unsafe mode, which a small extension of the
# test's own turns on. Debian's kwin_wayland carries the file capability cap_sys_resource,
# which a container may refuse to execute; the copy carries none (and keeps the name, under
# which alone KWin 6 finds its Qt platform plugin).
#
# Environment: KELVARINE_NO_INSTALL=1 skips installing packages (see scripts/internal/lib.sh).
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/internal/lib.sh

desktops=(gnome kwin)
case ${1:-} in
"") ;;
gnome | kwin) desktops=("$1") ;;
*)
    echo "usage: scripts/ci/test-desktops.sh [gnome|kwin]" >&2
    exit 2
    ;;
esac

# GNOME's shell, KWin, their Xwayland, the buses and gsettings, Python's D-Bus and Pillow for
# the checks, Mesa for SDL's renderer, libdecor's cairo plugin for SDL's frame, and Xvfb (a
# KWin 6 without a render node runs nested on one, see desktop_check.py).
DESKTOP_PACKAGES=(gnome-shell kwin-wayland xwayland dbus-daemon dbus-bin libglib2.0-bin
    python3-dbus python3-pil libegl-mesa0 libgl1-mesa-dri libdecor-0-plugin-1-cairo xkb-data)
need_packages "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}" "${DISPLAY_PACKAGES[@]}" \
    "${DESKTOP_PACKAGES[@]}"
# Without a decoration plugin KWin asks every window for a frame of its own. KWin 5.27 then
# shows SDL's libdecor frame; beneath KWin 6, SDL 2.32's libdecor window waits in
# SDL_CreateWindow for ever. So KWin 6 gets Breeze's frame, which it draws itself, as on
# Plasma. (KWin 5.27 with Breeze at scale 1.5 puts the frame on half pixels and draws the
# window one pixel below where it reports it.) KWin's version is its package's: the binary
# itself may not run here (see below).
kwin_version=$(dpkg-query -W -f='${Version}' kwin-wayland 2>/dev/null | sed 's/^[0-9]*://')
if [ "${kwin_version%%.*}" -ge 6 ] 2>/dev/null; then
    need_packages kwin-style-breeze
fi
need_cmake
program_build kelvarine kelvarine_sdl_probe kelvarine-sdl-driver kelvarine-check-board

fail() {
    echo "test-desktops: FAILED: $*"
    exit 1
}

uid=$(id -u nobody)
gid=$(id -g nobody)
work=$(mktemp -d "${TMPDIR:-/tmp}/kelvarine-desktops.XXXXXX")
system_bus=
cleanup() {
    [ -n "$system_bus" ] && kill "$system_bus" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
chmod 755 "$work"
mkdir -p "$work/bin" "$work/runtime" "$work/home" "$build_dir"/desktops
cp "$build_dir"/kelvarine "$build_dir"/tests/kelvarine-sdl-driver "$build_dir"/tests/libkelvarine_sdl_probe.so \
    "$build_dir"/kelvarine-check-board scripts/internal/desktop_check.py \
    tests/support/board_facts.py "$work/bin/"
cp /usr/bin/kwin_wayland "$work/bin/" # a copy carries no file capability
cp "$build_dir"/board.env "$work/"
extension=$work/home/.local/share/gnome-shell/extensions/kelvarine-unsafe@kelvarine.example
mkdir -p "$extension"
cat >"$extension/metadata.json" <<'EOF'
{"uuid": "kelvarine-unsafe@kelvarine.example", "name": "Unsafe mode",
 "description": "Opens the Shell's Eval and Screenshot interfaces to a test",
 "shell-version": ["43", "44", "45", "46", "47", "48", "49", "50", "51"]}
EOF
# GNOME 45 and later load an extension as a module; 43 and 44 call its init().
shell_version=$(gnome-shell --version 2>/dev/null | awk '{ print int($3) }')
if [ "${shell_version:-0}" -ge 45 ]; then
    cat >"$extension/extension.js" <<'EOF'
import {Extension} from 'resource:///org/gnome/shell/extensions/extension.js';

export default class UnsafeMode extends Extension {
    enable() { global.context.unsafe_mode = true; }
    disable() { global.context.unsafe_mode = false; }
}
EOF
else
    cat >"$extension/extension.js" <<'EOF'
function init() {
    return {
        enable() { global.context.unsafe_mode = true; },
        disable() { global.context.unsafe_mode = false; },
    };
}
EOF
fi
chmod -R a+rX "$work/bin" "$work/board.env"
chown -R "$uid:$gid" "$work/runtime" "$work/home"
chown "$uid:$gid" "$work"
chmod 700 "$work/runtime"
[ -d /tmp/.X11-unix ] || install -d -m 1777 /tmp/.X11-unix

# "${as_nobody[@]}" CMD...: CMD as nobody, in a clean environment of its own.
as_nobody=(setpriv --reuid="$uid" --regid="$gid" --clear-groups
    env -i PATH="$PATH" HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" LANG=C.UTF-8
    DBUS_SYSTEM_BUS_ADDRESS="unix:path=$work/system-bus")
"${as_nobody[@]}" dbus-daemon --session --nofork --address="unix:path=$work/system-bus" \
    >/dev/null 2>&1 &
system_bus=$!
wait_for "$system_bus" 10 -S "$work/system-bus" || fail "the private system bus did not come up"

want=$(expected_driver plain)
started=$SECONDS
status=0
for desktop in "${desktops[@]}"; do
    runs=("--scales 1,2" "--scales 1.5 --fractional")
    [ "$desktop" = kwin ] && runs=("--scales 1,1.5,2")
    for run in "${runs[@]}"; do
        # shellcheck disable=SC2206 # the run's options, split on purpose
        command=("${as_nobody[@]}" dbus-run-session -- /usr/bin/python3 "$work/bin/desktop_check.py"
            "$desktop" --work "$work" --want-driver "$want" $run)
        # The checks' lines on standard output; the buses' messages and Python's own on
        # standard error, into a log.
        if [ "$desktop" = gnome ] && [ -d /run/systemd/seats ]; then
            unshare --mount --propagation private sh -c \
                'mount -t tmpfs tmpfs /run/systemd && exec "$@"' sh "${command[@]}" \
                2>>"$work/session.log" || status=$?
        else
            "${command[@]}" 2>>"$work/session.log" || status=$?
        fi
        [ "$status" -eq 0 ] || break 2
    done
done
cp "$work"/*.png "$build_dir"/desktops/ 2>/dev/null || true
if [ "$status" -ne 0 ]; then
    for log in "$work"/*.log; do
        [ -e "$log" ] || continue
        echo "--- the end of $(basename "$log")"
        tail -n 15 "$log"
    done
    exit 1
fi
echo "test-desktops: done ($((SECONDS - started)) s)"
