#!/usr/bin/env bash
# Installs what the build and the tests need, builds, and runs the whole suite through
# CTest twice: the Release build, then the AddressSanitizer + UBSan build. Every test
# process brings up its own virtual X display, so no desktop is needed.
#
# Environment: KELVARINE_NO_INSTALL=1 skips installing packages (it only names the
# missing ones); without dpkg and apt-get nothing is installed either, and CMake finds
# what it needs or says what is missing. apt-get's output goes to build/apt.log.
# KELVARINE_PRESETS names the builds to run (default "release asan") by their presets,
# configured with the presets' settings (cmake/presets/) on any CMake
# (configure_build and run_tests in scripts/internal/lib.sh). KELVARINE_JOBS caps the
# build jobs (default: one per processor) and CTest's (default: 4, as the test presets).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/internal/lib.sh

need_packages "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}" "${DISPLAY_PACKAGES[@]}" libbenchmark-dev
need_cmake

# Both builds run whatever the first one does; the script fails at the end, naming each
# build that failed and where.
failed=()
for name in ${KELVARINE_PRESETS:-release asan}; do
    echo "=== $name build"
    folder=$(build_folder "$name")
    if ! configure_build "$name" "$folder" >/dev/null; then
        failed+=("$name (configure)")
    elif ! cmake --build "$folder" --parallel "$BUILD_JOBS"; then
        failed+=("$name (build)")
    elif ! run_tests "$folder"; then
        failed+=("$name (tests)")
    fi
done
if [ ${#failed[@]} -gt 0 ]; then
    echo "FAILED: ${failed[*]}"
    exit 1
fi
