#!/usr/bin/env bash
# Installs what is missing, builds the library, the window and the tests, and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/packages.sh
install_missing "${build_packages[@]}"

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build
ctest --test-dir build --output-on-failure
