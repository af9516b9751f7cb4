#!/usr/bin/env bash
# Grab + PNG encode of a 1920×1080×24 screen against ImageMagick's `import -window root`, on a
# private Xvfb showing a photo-like wallpaper and windows of text. Prints the ratio of median
# times (goal ≤ 0.2) and of sizes (goal ≤ 1.25). A benchmark, not a test. Needs the packages of
# scripts/install-deps.sh --bench.
# Usage: bench/capture-png.sh [rounds] (default 9)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh" --bench
build="$root/build-bench"
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKESTRINE_BUILD_TESTS=OFF -DKESTRINE_BUILD_BENCH=ON >/dev/null
fi
cmake --build "$build" --target bench_capture_png >/dev/null
export QT_QPA_PLATFORM=xcb
exec "$root/tests/support/xvfb.sh" --screen 1920x1080x24 "$build/bench/bench_capture_png" "${1:-9}"
