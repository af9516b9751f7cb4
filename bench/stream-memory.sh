#!/usr/bin/env bash
# Checks that writeStreamToPath keeps memory flat: a 1 GiB stream may raise the peak resident
# memory (VmHWM) by less than 32 MiB. Builds an optimised copy without sanitizers (they keep freed
# memory in quarantine) and writes into $TMPDIR or the folder given.
# Usage: bench/stream-memory.sh [folder] [MiB]
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTRINE_BUILD_TESTS=OFF -DKESTRINE_BUILD_BENCH=ON >/dev/null
cmake --build build-bench --target bench_stream_memory
exec ./build-bench/bench/bench_stream_memory "$@"
