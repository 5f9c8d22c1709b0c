#!/usr/bin/env bash
# Builds Kelvarine and starts it. Without a display it runs on a virtual one, saves a
# screenshot under build/, closes the window after a few seconds as a window manager
# would, and says where the picture is. It builds the release build (build/, as the
# `release` preset) without its tests, so it needs nothing of the test build: with a display
# a compiler, CMake and SDL2; without one also Xvfb and what kelvarine-xwin is built with
# (X11, libpng). A build/ that a test run configured keeps its tests.
#
# Environment: KELVARINE_NO_INSTALL=1 skips installing packages; on a machine without
# dpkg and apt-get nothing is installed either (see need_packages in scripts/internal/lib.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/internal/lib.sh

headless=false
[ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && headless=true

if $headless; then
    need_packages "${BUILD_PACKAGES[@]}" "${XWIN_PACKAGES[@]}" "${DISPLAY_PACKAGES[@]}"
else
    need_packages "${BUILD_PACKAGES[@]}"
fi
need_cmake
testing=OFF
grep -qx 'BUILD_TESTING:BOOL=ON' build/CMakeCache.txt 2>/dev/null && testing=ON
# The X tools, kelvarine-xwin among them, only for the virtual display.
xtools=OFF
$headless && xtools=ON
configure_build release build -DBUILD_TESTING="$testing" -DKELVARINE_XTOOLS="$xtools" >/dev/null
targets=(kelvarine)
$headless && targets+=(kelvarine-xwin)
cmake --build build --parallel "$BUILD_JOBS" --target "${targets[@]}"

if ! $headless; then
    exec build/kelvarine "$@"
fi

shot=build/kelvarine-screenshot.png
# The window's title, as the board's facts state it.
source build/board.env
title=$KELVARINE_WINDOW_TITLE
start_xvfb
trap stop_xvfb EXIT
echo "No display: running Kelvarine on the virtual display $DISPLAY"
build/kelvarine "$@" &
program=$!
build/kelvarine-xwin wait "$title" 30
sleep 3
build/kelvarine-xwin shot "$title" "$shot"
build/kelvarine-xwin close "$title"
status=0
wait "$program" || status=$?
echo "Kelvarine ended with status $status; its window is in $PWD/$shot"
exit "$status"
