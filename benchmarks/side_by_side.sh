#!/usr/bin/env bash
# Times two builds of the library side by side in one process (benchmarks/side_by_side.cpp), for
# the before and after of a change: the same code's times move by up to a third from one process
# to the next on a shared machine, and by about 1 % within one.
#
#   bash benchmarks/side_by_side.sh BEFORE [AFTER] [benchmark options]
#
# BEFORE and AFTER are git revisions; without AFTER, the working tree. Options go to the
# benchmark, e.g. --benchmark_filter=1MiB/sparse; OMNIUMS_INSTRUCTIONS chooses the path as for
# every run. Prints the median of each row for both builds and their ratio, after / before.
# SIDE_BY_SIDE_DIR chooses the build directory (default build-side).
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/packages.sh
install_missing cmake ninja-build g++ libbenchmark-dev python3

before=${1:?usage: side_by_side.sh BEFORE [AFTER] [benchmark options]}
shift
after=""
if [[ $# -gt 0 && $1 != -* ]]; then
    after=$1
    shift
fi
work=${SIDE_BY_SIDE_DIR:-build-side}
mkdir -p "$work"

# build NAME REVISION: the shared library of REVISION (the working tree where empty) as
# $work/NAME.so.
build() {
    local name=$1 revision=$2 source=.
    if [[ -n $revision ]]; then
        source="$work/$name-source"
        rm -rf "$source"
        mkdir -p "$source"
        git archive "$revision" | tar -x -m -C "$source" # fresh times: a rebuild
    fi
    # A build directory made from another source is made afresh.
    if [[ -f $work/$name/CMakeCache.txt ]] &&
        ! grep -qxF "CMAKE_HOME_DIRECTORY:INTERNAL=$(realpath "$source")" \
            "$work/$name/CMakeCache.txt"; then
        rm -rf "${work:?}/$name"
    fi
    cmake -S "$source" -B "$work/$name" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON \
        -DOMNIUMS_BUILD_TESTS=OFF -DOMNIUMS_BUILD_BENCH=OFF -DOMNIUMS_BUILD_BENCHMARKS=OFF \
        -DOMNIUMS_INSTALL=OFF >/dev/null
    cmake --build "$work/$name" --target Omniums
    cp -L "$work/$name/sets/libOmniums.so" "$work/$name.so"
}
build before "$before"
build after "$after"
cmake -S . -B "$work/program" -G Ninja -DCMAKE_BUILD_TYPE=Release -DOMNIUMS_BUILD_TESTS=OFF \
    -DOMNIUMS_BUILD_BENCH=OFF -DOMNIUMS_BUILD_BENCHMARKS=ON -DOMNIUMS_INSTALL=OFF >/dev/null
cmake --build "$work/program" --target side_by_side

# Each process places the builds' own working memory (the texts' scratch blocks) anew, which moves
# a row by up to 3 % between two builds of the same code in one process; so several processes,
# each build loaded first in half of them. In each, 21 repetitions of each row in a random order
# across rows and builds, each after a warm-up that puts its set back into the caches.
processes=${SIDE_BY_SIDE_PROCESSES:-4}
jsons=()
for ((p = 0; p < processes; ++p)); do
    first=before second=after
    ((p % 2 == 0)) || first=after second=before
    "$work/program/benchmarks/side_by_side" "$work/$first.so" "$work/$second.so" \
        --benchmark_repetitions=21 --benchmark_enable_random_interleaving=true \
        --benchmark_min_time=0.05 --benchmark_min_warmup_time=0.02 \
        --benchmark_display_aggregates_only=true --benchmark_out="$work/side_by_side$p.json" \
        --benchmark_out_format=json "$@" >/dev/null
    jsons+=("$work/side_by_side$p.json")
done
python3 - "${jsons[@]}" <<'PY'
import json
import statistics
import sys

to_us = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}
rows = {}  # row -> [(before, after) of each process]
for p, path in enumerate(sys.argv[1:]):
    medians = {}
    for row in json.load(open(path))["benchmarks"]:
        if row.get("aggregate_name") == "median":
            medians[row["run_name"]] = row["cpu_time"] * to_us[row["time_unit"]]
    # The program names the build it loads first A: before in even processes, after in odd.
    for name, time in medians.items():
        if name.endswith("/A"):
            other = medians[name[:-1] + "B"]
            rows.setdefault(name[:-2], []).append((time, other) if p % 2 == 0 else (other, time))
print(f"{'row (CPU time, median of the processes)':<42} {'before µs':>11} {'after µs':>11}"
      f" {'after/before':>13} {'each process':>14}")
for name, pairs in sorted(rows.items()):
    before = statistics.median(b for b, _ in pairs)
    after = statistics.median(a for _, a in pairs)
    ratios = [a / b for b, a in pairs]
    print(f"{name:<42} {before:>11.3f} {after:>11.3f} {statistics.median(ratios):>13.3f}"
          f"   {min(ratios):.3f}-{max(ratios):.3f}")
PY
