#!/usr/bin/env bash
# Builds the benchmarks with GCC (the release build, build/) and with clang (the clang
# build, build-clang/; cmake/presets/), runs the two programs one after the other, ROUNDS times
# in turn, and prints for each benchmark the median time under each compiler and the
# median of the rounds' clang / GCC ratios. Above 1 clang's code is the slower.
#
#   scripts/bench-compilers.sh [ROUNDS] [Google Benchmark flags...]
#
# ROUNDS defaults to 3; e.g. --benchmark_filter='Fill|Draw|Clear|Spans' leaves out the frames,
# whose time is SDL's and the GL driver's, the same code under both compilers.
# Environment: KELVARINE_NO_INSTALL=1 skips installing packages (see scripts/internal/lib.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/internal/lib.sh

rounds=3
if [[ ${1:-} =~ ^[0-9]+$ ]]; then
    rounds=$1
    shift
fi

need_packages "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}" "${DISPLAY_PACKAGES[@]}" libbenchmark-dev clang python3
for name in release clang; do
    configure_build "$name" "$(build_folder "$name")" >/dev/null
    cmake --build "$(build_folder "$name")" --parallel "$BUILD_JOBS" --target kelvarine_bench
done

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
for round in $(seq "$rounds"); do
    for compiler in gcc clang; do
        dir=build
        [ "$compiler" = clang ] && dir=build-clang
        echo "round $round of $rounds: $compiler"
        "$dir/bench/kelvarine_bench" "$@" --benchmark_out="$out/$compiler-$round.json" \
            --benchmark_out_format=json >"$out/log" 2>&1 || {
            cat "$out/log"
            exit 1
        }
    done
done

python3 - "$out" "$rounds" <<'EOF'
import json, os, statistics, sys

out, rounds = sys.argv[1], int(sys.argv[2])


def medians(path):
    """Benchmark name -> its median real time in ns (its one run when it ran once)."""
    with open(path) as f:
        runs = json.load(f)["benchmarks"]
    scale = {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}
    times, single = {}, {}
    for run in runs:
        t = run["real_time"] * scale[run["time_unit"]]
        if run.get("aggregate_name") == "median":
            times[run["run_name"]] = t
        elif run.get("run_type") == "iteration":
            single.setdefault(run["run_name"], []).append(t)
    for name, ts in single.items():
        times.setdefault(name, statistics.median(ts))
    return times


rows = {}
for r in range(1, rounds + 1):
    gcc = medians(os.path.join(out, "gcc-%d.json" % r))
    clang = medians(os.path.join(out, "clang-%d.json" % r))
    for name in gcc:
        if name in clang:
            rows.setdefault(name, []).append((gcc[name], clang[name]))

print("\n%-22s %14s %14s %12s" % ("benchmark", "GCC (ns)", "clang (ns)", "clang / GCC"))
for name, pairs in sorted(rows.items()):
    g = statistics.median(p[0] for p in pairs)
    c = statistics.median(p[1] for p in pairs)
    ratio = statistics.median(p[1] / p[0] for p in pairs)
    print("%-22s %14.0f %14.0f %12.3f" % (name, g, c, ratio))
print("(medians of %d rounds; the ratio is the median of each round's ratio)" % rounds)
EOF
