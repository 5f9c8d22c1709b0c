#!/usr/bin/env bash
# Builds the Windows zip (scripts/package.sh windows), unpacks it alone into an empty
# folder and tests what is in it: kelvarine.exe's PE header asks for ASLR, high-entropy
# ASLR and DEP; the folder holds the program, SDL2.dll and the licences; kelvarine.exe has
# its icon and version resources; and, run under Wine in a new
# prefix from another working directory on a virtual X display of the test's own, the
# window, its picture to the pixel, closing, and the failure line on standard output. The
# test itself is a host program, built in build-windows-test/, where the zip is unpacked
# (unpacked/) and the new Wine prefix is made (wine-prefix/); both are made afresh on
# every run.
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/internal/lib.sh

bash scripts/package.sh windows
zip=$(ls -t dist/kelvarine-*-windows-x86_64.zip | head -n1)

# Wine for 64-bit programs only (the wine64 loader, without the wrapper that asks for the
# 32-bit half), and the GL driver its Direct3D runs on for SDL's accelerated renderer.
need_packages "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}" "${DISPLAY_PACKAGES[@]}" wine64 libgl1 \
    unzip
jobs=$BUILD_JOBS
test_build=build-windows-test
prefix=$PWD/$test_build/wine-prefix
unpacked=$PWD/$test_build/unpacked

wineserver=$(sed -n 's/^KELVARINE_WINESERVER:FILEPATH=//p' "$test_build/CMakeCache.txt" 2>/dev/null || true)
[ -z "$wineserver" ] || WINEPREFIX="$prefix" "$wineserver" --kill 2>/dev/null || true
rm -rf "$prefix"
exe=$(unpack_zip "$zip" "$unpacked" kelvarine.exe)/kelvarine.exe

# Windows' exploit mitigations, as the PE header asks for them: ASLR (a dynamic base),
# high-entropy (64-bit) ASLR and DEP (NX compatibility).
characteristics=$(LC_ALL=C x86_64-w64-mingw32-objdump -p "$exe" |
    sed -n '/^DllCharacteristics/,/^[^[:space:]]/p')
for flag in DYNAMIC_BASE HIGH_ENTROPY_VA NX_COMPAT; do
    if ! grep -qw "$flag" <<<"$characteristics"; then
        echo "kelvarine.exe's PE header lacks $flag; objdump -p shows:" >&2
        echo "$characteristics" >&2
        exit 1
    fi
done
echo "kelvarine.exe's PE header: DYNAMIC_BASE, HIGH_ENTROPY_VA, NX_COMPAT"

cmake -S . -B "$test_build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON \
    -DKELVARINE_BENCHMARKS=OFF \
    -DKELVARINE_WINDOWS_EXE="$exe" -DKELVARINE_WINEPREFIX="$prefix" >/dev/null
cmake --build "$test_build" --parallel "$jobs" --target windows_test

# The test ends every Wine process of the prefix when it is done, and so does this script
# after a test that was stopped before its end.
wineserver=$(sed -n 's/^KELVARINE_WINESERVER:FILEPATH=//p' "$test_build/CMakeCache.txt")
trap 'WINEPREFIX="$prefix" "$wineserver" --kill 2>/dev/null || true' EXIT
ctest --test-dir "$test_build" -L '^windows$' --output-on-failure
