#!/usr/bin/env bash
# Builds the window benchmark (Release), runs it (RUNS runs, default 5, medians) on Qt's
# offscreen platform and writes its table as the "Window" section at the end of
# benchmarks/RESULTS.md, keeping everything before that section. Extra arguments go to the
# benchmark, e.g. --only 4. BUILD_DIR chooses the build directory (default build-win2).
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/packages.sh
install_missing cmake ninja-build g++ qt6-base-dev libbenchmark-dev libboost-dev

build=${BUILD_DIR:-build-win2}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DOMNIUMS_BUILD_BENCHMARKS=ON >/dev/null
cmake --build "$build" --target window_benchmark -j2

echo "Load before the run: $(uptime)"
table=$(QT_QPA_PLATFORM=offscreen "$build/benchmarks/window_benchmark" --runs "${RUNS:-5}" "$@")
load=$(cut -d' ' -f1-3 /proc/loadavg)

results=benchmarks/RESULTS.md
kept=""
[[ -f $results ]] && kept=$(sed '/^## Window$/,$d' "$results")
notes=""
[[ -f benchmarks/window_notes.md ]] && notes=$(cat benchmarks/window_notes.md)
{
    [[ -n $kept ]] && printf '%s\n\n' "$kept"
    cat <<TEXT
## Window

Written by \`benchmarks/run_window.sh\` from one run of \`window_benchmark\` ($(date -u +%F), same
machine as above; load average after the run: $load). The real window on Qt's offscreen platform,
each action started by the click or key sent to its control. Timed (wall clock) from that event
until the handler has returned, every posted event has run and the whole window has been painted
once more (\`QWidget::repaint()\`): the report appended and on the screen. One run performs the
rows in this order in one window (so the report area grows from row to row); median, minimum and
maximum over ${RUNS:-5} runs, each in a fresh window.

$table
TEXT
    [[ -n $notes ]] && printf '\n%s\n' "$notes"
} >"$results.new"
mv "$results.new" "$results"
echo "Wrote the Window section of $results"
