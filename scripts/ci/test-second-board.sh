#!/usr/bin/env bash
# Another board, to show that nothing but cmake/BoardFacts.cmake states the board: the
# release build in build-board2/, with a window of another title and size (not
# square), other cells, pitch, drawn size and colours, and an icon drawn for it
# (packaging/make-icons.sh). Its geometry is made from the default board's, so that each
# of its figures differs from the default's whatever the default is.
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

# The second board's window width and height, cells, pitch and cell size, from the default
# board's facts in the board.env FILE: the pitch 4 pixels and the cell 2 pixels larger (each
# even where the default's is, as the scale-1.5 checks want), 5 cells fewer (5 more on a
# board of 5 or fewer), and the window 104 x 4 pixels beyond the board, at least 504 x 404
# (the benchmark wants more than 200 pixels each way from the middle) and 2 pixels more on
# a side that would be the default's. For today's default: 600 x 500, 25 cells, 20 and 16.
second_geometry() {
    # shellcheck source=/dev/null # (written by cmake/BoardFacts.cmake just before)
    source "$1"
    local pitch=$((KELVARINE_CELL_PITCH + 4)) size=$((KELVARINE_CELL_SIZE + 2)) cells
    cells=$((KELVARINE_BOARD_CELLS > 5 ? KELVARINE_BOARD_CELLS - 5 : KELVARINE_BOARD_CELLS + 5))
    local extent=$(((cells - 1) * pitch + size))
    local width=$((extent + 104 > 504 ? extent + 104 : 504))
    local height=$((extent + 4 > 404 ? extent + 4 : 404))
    ((width != KELVARINE_WINDOW_WIDTH)) || width=$((width + 2))
    ((height != KELVARINE_WINDOW_HEIGHT)) || height=$((height + 2))
    echo "$width $height $cells $pitch $size"
}
mkdir -p "$board_build"
cmake -DKELVARINE_BOARD_FACTS="$board_build/default.env" -P cmake/BoardFacts.cmake >/dev/null
read -r width height cells pitch size <<<"$(second_geometry "$board_build/default.env")"
board=(
    -DKELVARINE_WINDOW_TITLE="Second board" -DKELVARINE_WINDOW_WIDTH="$width"
    -DKELVARINE_WINDOW_HEIGHT="$height" -DKELVARINE_BOARD_CELLS="$cells"
    -DKELVARINE_CELL_PITCH="$pitch" -DKELVARINE_CELL_SIZE="$size"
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
echo "test-second-board: the suite, weston, sway, GNOME and KWin on a second board," \
    "$width x $height with $cells cells at pitch $pitch, size $size ($((SECONDS - started)) s)"
