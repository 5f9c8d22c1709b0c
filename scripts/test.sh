#!/usr/bin/env bash
# Installs what the build and the tests need, builds, and runs the whole suite through
# CTest twice: the Release build, then the AddressSanitizer + UBSan build. Every test
# process brings up its own virtual X display, so no desktop is needed.
#
# Environment: KELVARINE_NO_INSTALL=1 skips installing packages (it only names the
# missing ones); without dpkg and apt-get nothing is installed either, and CMake finds
# what it needs or says what is missing. apt-get's output goes to build/apt.log.
# KELVARINE_PRESETS names the builds to run (default "release asan"); a CMake without
# presets (before 3.20) is given their settings by hand (preset_configure and the others
# in scripts/internal/lib.sh). KELVARINE_JOBS caps the build jobs (default: one per
# processor) and CTest's (default: the preset's).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/internal/lib.sh

need_packages "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}" "${DISPLAY_PACKAGES[@]}" libbenchmark-dev
need_cmake

# CTest runs as many tests at once as the preset says, or KELVARINE_JOBS.
ctest_jobs=()
[ -n "${KELVARINE_JOBS:-}" ] && ctest_jobs=(--parallel "$KELVARINE_JOBS")
# Both builds run whatever the first one does; the script fails at the end, naming each
# build that failed and where.
failed=()
for preset in ${KELVARINE_PRESETS:-release asan}; do
    echo "=== $preset build"
    if ! preset_configure "$preset" >/dev/null; then
        failed+=("$preset (configure)")
    elif ! preset_build "$preset" --parallel "$BUILD_JOBS"; then
        failed+=("$preset (build)")
    elif ! preset_test "$preset" "${ctest_jobs[@]}"; then
        failed+=("$preset (tests)")
    fi
done
if [ ${#failed[@]} -gt 0 ]; then
    echo "FAILED: ${failed[*]}"
    exit 1
fi
