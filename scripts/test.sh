#!/usr/bin/env bash
# Installs what the build and the tests need, builds, and runs the whole suite through
# CTest twice: the Release build, then the AddressSanitizer + UBSan build. Every test
# process brings up its own virtual X display, so no desktop is needed.
#
# Environment: KELVARINE_NO_INSTALL=1 skips installing packages (it only names the
# missing ones); without dpkg and apt-get nothing is installed either, and CMake finds
# what it needs or says what is missing. apt-get's output goes to build/apt.log.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh

need_packages "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}" "${DISPLAY_PACKAGES[@]}" libbenchmark-dev

jobs=$(nproc)
for preset in release asan; do
    echo "=== $preset build"
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" --parallel "$jobs"
    ctest --preset "$preset" --parallel "$jobs"
done
