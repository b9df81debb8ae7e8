#!/usr/bin/env bash
# Builds the set benchmark (Release), runs it once on the processor's best instruction path and
# again, for the library's rows only, on the AVX2 path (where the best is AVX-512) and the portable
# path, and writes benchmarks/RESULTS.md. Extra arguments go to every run, e.g.
# --benchmark_filter=1MiB. BUILD_DIR chooses the build directory (default build-bench).
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/packages.sh
install_missing cmake ninja-build g++ libbenchmark-dev libboost-dev python3

build=${BUILD_DIR:-build-bench}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DOMNIUMS_BUILD_BENCH=OFF \
    -DOMNIUMS_BUILD_BENCHMARKS=ON >/dev/null
cmake --build "$build" --target sets_benchmark -j2

# run NAME [benchmark arguments]: one run, its JSON in $build/benchmarks/NAME.json.
run() {
    local name=$1
    shift
    echo "Load before the run on $name: $(uptime)"
    "$build/benchmarks/sets_benchmark" --benchmark_repetitions=7 --benchmark_min_time=0.2 \
        --benchmark_display_aggregates_only=true --benchmark_out="$build/benchmarks/$name.json" \
        --benchmark_out_format=json "$@"
}
unset OMNIUMS_INSTRUCTIONS
run best "$@"
best=$(python3 -c 'import json, sys; print(json.load(open(sys.argv[1]))["context"]["instructions"])' \
    "$build/benchmarks/best.json")
jsons=("$build/benchmarks/best.json")
# The other paths only for the library's rows and the memory's.
others=(portable)
[[ $best == avx512 ]] && others=(avx2 portable)
[[ $best == portable ]] && others=()
for path in "${others[@]}"; do
    OMNIUMS_INSTRUCTIONS=$path run "$path" --benchmark_filter='(/ours$|^memory/)' "$@"
    jsons+=("$build/benchmarks/$path.json")
done

# The "Window" section, written by benchmarks/run_window.sh, stays at the end.
window=""
[[ -f benchmarks/RESULTS.md ]] && window=$(sed -n '/^## Window$/,$p' benchmarks/RESULTS.md)
python3 benchmarks/format_results.py --cache "$build/CMakeCache.txt" \
    --notes benchmarks/sets_notes.md "${jsons[@]}" >benchmarks/RESULTS.md
[[ -n $window ]] && printf '\n%s\n' "$window" >>benchmarks/RESULTS.md
echo "Wrote benchmarks/RESULTS.md"
