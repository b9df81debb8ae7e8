#!/usr/bin/env bash
# Installs what is missing, builds the window and opens it.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/packages.sh
install_missing "${run_packages[@]}"

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build --target OmniumTest
exec build/bench/OmniumTest
