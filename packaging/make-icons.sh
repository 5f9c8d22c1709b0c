#!/usr/bin/env bash
# Draws the icon's PNGs and the Windows .ico from icons/kelvarine.svg, into icons/: one PNG
# per size of the hicolor theme (icons/hicolor/NxN/apps/kelvarine.png) and kelvarine.ico
# (16 to 256 pixels) for the Windows program and the web page's favicon. The results are
# committed, so building needs neither tool; rerun this after changing the SVG.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/internal/lib.sh

# From the top of the tree, so that apt-get's log goes to build/ as for every script.
need_packages librsvg2-bin icoutils
cd packaging
sizes=(16 22 24 32 48 64 128 256 512)
for size in "${sizes[@]}"; do
    dir=icons/hicolor/${size}x${size}/apps
    mkdir -p "$dir"
    rsvg-convert --width "$size" --height "$size" --format png \
        --output "$dir/kelvarine.png" icons/kelvarine.svg
done
# Windows shows 16 to 48 pixels in lists and 256 in large views; the 256 one is kept as PNG.
ico=()
for size in 16 24 32 48 64; do ico+=("icons/hicolor/${size}x${size}/apps/kelvarine.png"); done
icotool --create --output icons/kelvarine.ico "${ico[@]}" \
    --raw=icons/hicolor/256x256/apps/kelvarine.png
echo "Made ${#sizes[@]} PNGs and kelvarine.ico in $PWD/icons"
