#!/usr/bin/env bash
# Builds Kestrine and starts it; extra arguments go to the program (e.g. -v).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build
exec ./build/src/app/kestrine "$@"
