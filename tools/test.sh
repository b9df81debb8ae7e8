#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test three ways: the release build; the
# fuzz targets (clang), each fuzzed for a short time; and the whole suite again under
# AddressSanitizer, LeakSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/packages.sh
install_missing "${test_packages[@]}"

cmake --preset default
cmake --build --preset default
ctest --preset default

cmake --preset fuzz
cmake --build --preset fuzz
ctest --preset fuzz

cmake --preset asan
cmake --build --preset asan
ctest --preset asan
