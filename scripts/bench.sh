#!/usr/bin/env bash
# Builds the Release benchmarks and runs them; the frame benchmarks bring up their own
# virtual display. Extra arguments go to Google Benchmark (e.g. --benchmark_filter=Fill).
#
# Environment: KELVARINE_NO_INSTALL=1 skips installing packages (see scripts/lib.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh

need_packages "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}" "${DISPLAY_PACKAGES[@]}" libbenchmark-dev
cmake --preset release >/dev/null
cmake --build --preset release --parallel "$(nproc)" --target kelvarine_bench
build/bench/kelvarine_bench "$@"
