#!/usr/bin/env bash
# Builds the Release benchmarks and runs them; the frame benchmarks bring up their own
# virtual display. Extra arguments go to Google Benchmark (e.g. --benchmark_filter=Fill).
# `--brief`, first, runs every benchmark once and only briefly, to show that they still
# run, with the minimum-time flag that the installed Google Benchmark takes (1.7 takes a
# number of seconds, 1.8 and later a number with a unit).
#
# Environment: KELVARINE_NO_INSTALL=1 skips installing packages (see scripts/internal/lib.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/internal/lib.sh

need_packages "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}" "${DISPLAY_PACKAGES[@]}" libbenchmark-dev
configure_build release build >/dev/null
cmake --build build --parallel "$BUILD_JOBS" --target kelvarine_bench
bench=build/bench/kelvarine_bench
if [ "${1:-}" = --brief ]; then
    shift
    if LC_ALL=C "$bench" --help | grep -q 'benchmark_min_time=.*<float>s'; then
        min_time=0.01s
    else
        min_time=0.01
    fi
    set -- --benchmark_min_time="$min_time" --benchmark_repetitions=1 "$@"
fi
"$bench" "$@"
