#!/usr/bin/env bash
# Start-up of the window on a private Xvfb (Mesa's llvmpipe OpenGL): time from the start of the
# process to the first frame it draws, and its resident memory (VmRSS) after 10 s of idling, for
# the program against a bare Qt Quick Controls window (bench_bare_window, the framework's floor).
# Rounds alternate which goes first; prints the ratio of medians (goals: time <= 1.3, memory <= 1.3).
# Each process runs alone in a namespace with loopback only and an empty home (the program's own
# first start, which makes its identity, is not counted). A benchmark, not a test.
# Usage: bench/first-frame.sh [rounds] [build-dir]    (default: 7 rounds, build-bench as Release)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
rounds="${1:-7}"
build="$(realpath "${2:-$root/build-bench}")"
"$root/scripts/install-deps.sh" --bench
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKESTRINE_BUILD_TESTS=OFF -DKESTRINE_BUILD_BENCH=ON >/dev/null
fi
cmake --build "$build" --target kestrine bench_bare_window >/dev/null
export QT_QPA_PLATFORM=xcb
exec "$root/tests/support/xvfb.sh" "$root/tests/support/temp-home.sh" "$root/tests/support/in-netns.sh" \
  python3 "$root/bench/first_frame.py" "$rounds" "$build/src/app/kestrine" "$build/bench/bench_bare_window"
