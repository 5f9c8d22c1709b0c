#!/usr/bin/env bash
# Shows the real program under an X11 window manager that forces a size on its window:
# fluxbox, on a 1920 x 1080 virtual display, makes it fullscreen and maximises it (fluxbox
# maximises whatever the size hints say). Each time every pixel of the window must be the
# board scaled by one factor and centred on the background, as SDL's logical size and
# nearest sampling draw it; undone, the exact board at its own size; and a close must still
# end the program with status 0 and no output. The test is tests/wm_test.cpp, which the
# build includes wherever fluxbox is installed (scripts/test.sh then runs it too).
#
# Environment: KELVARINE_NO_INSTALL=1 skips installing packages (see scripts/internal/lib.sh).
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/internal/lib.sh

need_packages "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}" "${DISPLAY_PACKAGES[@]}" fluxbox
need_cmake
started=$SECONDS
configure_build release build >/dev/null
cmake --build build --parallel "$BUILD_JOBS" --target wm_test >/dev/null
build/tests/wm_test
echo "test-x11-wm: the board under fluxbox, fullscreen and maximised ($((SECONDS - started)) s)"
