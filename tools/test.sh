#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test three ways: the release build; the
# fuzz targets (clang), each fuzzed for a short time; and the whole suite again under
# AddressSanitizer, LeakSanitizer and UndefinedBehaviorSanitizer. Last, the library and its
# tests on other platforms: s390x, arm64, i386 and armhf under qemu-user, and clang with libc++.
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

started=$SECONDS
install_missing "${platform_packages[@]}"
cmake --preset platforms
cmake --build --preset platforms
ctest --preset platforms
echo "The platforms' step, its packages included, took $((SECONDS - started)) s"
