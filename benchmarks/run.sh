#!/usr/bin/env bash
# Builds the set benchmark (Release), runs it once (repetitions, medians) and writes
# benchmarks/RESULTS.md. Extra arguments go to the benchmark, e.g. --benchmark_filter=1MiB.
# BUILD_DIR chooses the build directory (default build-bench).
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/packages.sh
install_missing cmake ninja-build g++ libbenchmark-dev libboost-dev python3

build=${BUILD_DIR:-build-bench}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DOMNIUMS_BUILD_BENCH=OFF \
    -DOMNIUMS_BUILD_BENCHMARKS=ON >/dev/null
cmake --build "$build" --target sets_benchmark -j2

json="$build/benchmarks/results.json"
echo "Load before the run: $(uptime)"
"$build/benchmarks/sets_benchmark" --benchmark_repetitions=7 --benchmark_min_time=0.2 \
    --benchmark_display_aggregates_only=true --benchmark_out="$json" \
    --benchmark_out_format=json "$@"
# The "Window" section, written by benchmarks/run_window.sh, stays at the end.
window=""
[[ -f benchmarks/RESULTS.md ]] && window=$(sed -n '/^## Window$/,$p' benchmarks/RESULTS.md)
python3 benchmarks/format_results.py "$json" "$build/CMakeCache.txt" benchmarks/sets_notes.md \
    >benchmarks/RESULTS.md
[[ -n $window ]] && printf '\n%s\n' "$window" >>benchmarks/RESULTS.md
echo "Wrote benchmarks/RESULTS.md"
