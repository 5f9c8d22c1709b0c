#!/usr/bin/env bash
# Builds the Debian package (scripts/package.sh deb, which fails on a lintian error) and
# installs it as a user of Debian 12 would, with `apt-get install ./kelvarine_….deb`, into a
# brand-new minimal root of bookworm. There, `kelvarine` on PATH must show the exact board
# on an X server (Xvfb, installed in the root as a user's system has an X server) with the
# window class of its desktop entry, and a window manager's close request must end it with
# status 0 and no output; desktop-file-validate and appstreamcli pass on the installed
# files; and a purge must leave none of the package's files behind.
#
# The root is made under ${TMPDIR:-/var/tmp} and deleted afterwards; its first debootstrap
# and the packages its apt downloads are kept in $KELVARINE_CACHE/roots/. Needs root
# (sudo otherwise).
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/internal/lib.sh

suite=bookworm
bash scripts/package.sh deb
deb=$(ls -t dist/kelvarine_*.deb | head -n1)

# kelvarine-xwin waits for the window, captures it and closes it as a window manager does;
# it is a Debian 12 binary, run in the root with its libraries installed there.
need_packages "${BUILD_PACKAGES[@]}" libx11-dev libpng-dev
cmake -S . -B build-package-tools -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
    -DKELVARINE_XTOOLS=ON -DKELVARINE_BENCHMARKS=OFF >/dev/null
cmake --build build-package-tools --parallel "$BUILD_JOBS" \
    --target kelvarine-xwin >/dev/null

root=$(mktemp -d "${TMPDIR:-/var/tmp}/kelvarine-package.XXXXXX")
trap 'remove_root "$root"' EXIT
debian_root "$suite" "$root"

work=$root/root/kelvarine-test
mkdir -p "$work"
cp "$deb" build-package-tools/kelvarine-xwin tests/png/check_board_png.py "$work/"
cp scripts/internal/package-root.sh "$work/"
echo "=== $(basename "$deb") in a new Debian $suite root"
in_root "$root" bash /root/kelvarine-test/package-root.sh "/root/kelvarine-test/$(basename "$deb")"
