#!/usr/bin/env bash
# Another board, to show that nothing but cmake/BoardFacts.cmake states the board: the
# release build in build-board2/, with a window of another title and size (not
# square), other cells, pitch, drawn size and colours, and an icon drawn for it
# (packaging/make-icons.sh).
# On it run the suite but the scripts' own tests (the real program on Xvfb, fluxbox's
# forced sizes, the checkers, the icon), the program under weston (scripts/ci/test-wayland.sh),
# sway (scripts/ci/test-sway.sh wayland), GNOME and KWin (scripts/ci/test-desktops.sh).
# A board figure written anywhere else,
# in a test, a script, a compositor's output or a text, fails one of them here.
#
# Environment: KELVARINE_NO_INSTALL=1 skips installing packages (see scripts/internal/lib.sh).
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/internal/lib.sh

need_packages "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}" "${DISPLAY_PACKAGES[@]}" fluxbox \
    librsvg2-bin icoutils
need_cmake
started=$SECONDS
board_build=build-board2
board=(
    -DKELVARINE_WINDOW_TITLE="Second board" -DKELVARINE_WINDOW_WIDTH=600 -DKELVARINE_WINDOW_HEIGHT=500
    -DKELVARINE_BOARD_CELLS=25 -DKELVARINE_CELL_PITCH=20 -DKELVARINE_CELL_SIZE=16
    -DKELVARINE_BACKGROUND_COLOUR=FF101828 -DKELVARINE_BACKGROUND_NAME="dark blue"
    -DKELVARINE_STATE_COLOURS="FF2050C0 FFE0A000 FF00A0A0"
    "-DKELVARINE_STATE_NAMES=blue;amber;teal"
)
# The icon first, from the board's facts as this board's configure writes them.
configure_build release "$board_build" "${board[@]}" >/dev/null
bash packaging/make-icons.sh "$board_build/board.env" "$board_build/icons" >/dev/null
configure_build release "$board_build" -DKELVARINE_ICONS="$PWD/$board_build/icons" >/dev/null
cmake --build "$board_build" --parallel "$BUILD_JOBS" >/dev/null
run_tests "$board_build" -LE scripts
KELVARINE_BUILD=$board_build bash scripts/ci/test-wayland.sh
KELVARINE_BUILD=$board_build bash scripts/ci/test-sway.sh wayland
KELVARINE_BUILD=$board_build bash scripts/ci/test-desktops.sh
echo "test-second-board: the suite, weston, sway, GNOME and KWin on a second board ($((SECONDS - started)) s)"
