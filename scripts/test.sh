#!/usr/bin/env bash
# Builds Kestrine with the address and undefined-behaviour sanitizers and runs every test.
# Network tests create their own namespaces and need root (CI runs as root).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake -S . -B build-tests -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKESTRINE_SANITIZE=ON -DKESTRINE_WERROR=ON
cmake --build build-tests
ctest --test-dir build-tests --output-on-failure --timeout 600 -j "$(nproc)"
# The fuzz targets, built with clang in a folder of their own, each run briefly over its seeds.
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++-15 -DKESTRINE_FUZZ=ON
cmake --build build-fuzz --target fuzz_targets
ctest --test-dir build-fuzz --output-on-failure --timeout 600 -L unit -j "$(nproc)"
