#!/usr/bin/env bash
# Draws the icon from the board's facts: kelvarine.svg, three by three cells of the board as
# the program draws them, in its geometry and colours, and from it one PNG per size of the
# hicolor theme (hicolor/NxN/apps/kelvarine.png) and kelvarine.ico (16 to 256 pixels) for
# the Windows program and the web page's favicon.
#
#   packaging/make-icons.sh                    the board of cmake/BoardFacts.cmake, into
#                                              packaging/ (committed, so building
#                                              needs neither tool)
#   packaging/make-icons.sh BOARD_ENV DIR      the board of a build's board.env, into DIR
#                                              (scripts/ci/test-second-board.sh's board)
#
# Rerun it after changing a fact it draws (tests/png/icon_test.py fails until then).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/internal/lib.sh

if [ $# -ne 0 ] && [ $# -ne 2 ]; then
    echo "usage: packaging/make-icons.sh [BOARD_ENV DIR]" >&2
    exit 2
fi
# From the top of the tree, so that apt-get's log goes to build/ as for every script.
need_packages librsvg2-bin icoutils cmake
facts=$(mktemp -d)
trap 'rm -rf "$facts"' EXIT
if [ $# -eq 2 ]; then
    cp "$1" "$facts/board.env"
    mkdir -p "$2"
    icons=$(cd "$2" && pwd)
else
    cmake -DKELVARINE_BOARD_FACTS="$facts/board.env" -P cmake/BoardFacts.cmake >/dev/null
    icons=$PWD/packaging/icons
fi
# shellcheck source=/dev/null # (a build's, or written just now)
source "$facts/board.env"
cd "$icons"

# The SVG: the cells of state 0, one of state 1 in the middle and one of state 2 in the
# corner, on the background.
read -r -a states <<<"$KELVARINE_STATE_COLOURS"
colour() { echo "#${1:2}" | tr 'A-F' 'a-f'; }
side=$((3 * KELVARINE_CELL_PITCH))
margin=$(((KELVARINE_CELL_PITCH - KELVARINE_CELL_SIZE) / 2))
{
    echo '<?xml version="1.0" encoding="UTF-8"?>'
    echo "<!-- Kelvarine's icon: three by three cells of the board as the program draws them, in"
    echo "     its geometry and colours. packaging/make-icons.sh draws it from the board's facts. -->"
    echo "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"$side\" height=\"$side\" viewBox=\"0 0 $side $side\">"
    echo "  <rect width=\"$side\" height=\"$side\" rx=\"3\" fill=\"$(colour "$KELVARINE_BACKGROUND_COLOUR")\"/>"
    for cy in 0 1 2; do
        for cx in 0 1 2; do
            state=0
            [ "$cx$cy" = 11 ] && state=1
            [ "$cx$cy" = 22 ] && state=2
            echo "  <rect x=\"$((margin + cx * KELVARINE_CELL_PITCH))\" y=\"$((margin + cy * KELVARINE_CELL_PITCH))\"" \
                "width=\"$KELVARINE_CELL_SIZE\" height=\"$KELVARINE_CELL_SIZE\" fill=\"$(colour "${states[$state]}")\"/>"
        done
    done
    echo '</svg>'
} >kelvarine.svg
sizes=(16 22 24 32 48 64 128 256 512)
for size in "${sizes[@]}"; do
    dir=hicolor/${size}x${size}/apps
    mkdir -p "$dir"
    rsvg-convert --width "$size" --height "$size" --format png \
        --output "$dir/kelvarine.png" kelvarine.svg
done
# Windows shows 16 to 48 pixels in lists and 256 in large views; the 256 one is kept as PNG.
ico=()
for size in 16 24 32 48 64; do ico+=("hicolor/${size}x${size}/apps/kelvarine.png"); done
icotool --create --output kelvarine.ico "${ico[@]}" \
    --raw=hicolor/256x256/apps/kelvarine.png
echo "Made kelvarine.svg, ${#sizes[@]} PNGs and kelvarine.ico in $icons"
