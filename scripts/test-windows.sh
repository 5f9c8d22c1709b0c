#!/usr/bin/env bash
# Builds the Windows program (scripts/build-windows.sh) and tests the real kelvarine.exe
# under Wine on a virtual X display of the test's own: the window, its picture to the
# pixel, closing, and the failure line on standard output. The test itself is a host
# program, built in build-windows-test/; Wine's prefix is kept in $KELVARINE_CACHE.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh

bash scripts/build-windows.sh

# Wine for 64-bit programs only (the wine64 loader, without the wrapper that asks for the
# 32-bit half), and the GL driver its Direct3D runs on for SDL's accelerated renderer.
need_packages "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}" "${DISPLAY_PACKAGES[@]}" wine64 libgl1
jobs=${KELVARINE_JOBS:-$(nproc)}
prefix=$KELVARINE_CACHE/wine-prefix-win64
mkdir -p "$KELVARINE_CACHE"

cmake -S . -B build-windows-test -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON \
    -DKELVARINE_BENCHMARKS=OFF \
    -DKELVARINE_WINDOWS_EXE="$PWD/build-windows/kelvarine.exe" \
    -DKELVARINE_WINEPREFIX="$prefix" >/dev/null
cmake --build build-windows-test --parallel "$jobs" --target windows_test

# One test run at a time per prefix: the test ends every Wine process of the prefix when
# it is done, and so does this script after a test that was stopped before its end. (The
# lock is not handed down to the test, or a Wine server left behind would keep it.)
wineserver=$(sed -n 's/^KELVARINE_WINESERVER:FILEPATH=//p' build-windows-test/CMakeCache.txt)
trap 'WINEPREFIX="$prefix" "$wineserver" --kill 2>/dev/null || true' EXIT
flock --close --wait 1200 "$prefix.lock" \
    ctest --test-dir build-windows-test -L '^windows$' --output-on-failure
