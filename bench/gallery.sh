#!/usr/bin/env bash
# The gallery's grid of 2000 generated 1920x1080 screenshots on a private Xvfb (llvmpipe): time to
# the first painted screen of thumbnails, to a screen three down, to the end and back to the first
# screen, and memory, for the program's thumbnail provider against plain QML Images of file URLs
# with a sourceSize. Rounds alternate which goes first; prints the medians and their ratios (goals:
# first paint <= 0.5x, back to a screen seen <= 0.05x, resident memory <= 1.3x). Then the viewer
# opening a 7680x4320 PNG (goal: within 1 s and 64 MiB). A benchmark, not a test.
# Usage: bench/gallery.sh [rounds] [build-dir]    (default: 3 rounds, build-bench as Release)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
rounds="${1:-3}"
build="$(realpath "${2:-$root/build-bench}")"
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKESTRINE_BUILD_TESTS=OFF -DKESTRINE_BUILD_BENCH=ON >/dev/null
fi
cmake --build "$build" --target bench_gallery_grid >/dev/null
tool="$build/bench/bench_gallery_grid"
data="${KESTRINE_BENCH_DATA:-/tmp/kestrine-bench-gallery}"
export QT_QPA_PLATFORM=xcb
run() { "$root/tests/support/xvfb.sh" "$tool" "$@"; }
if [ ! -f "$data/grid/Screenshot_1999.png" ]; then
  # 250 distinct pictures, the other names hard links to them (2000 distinct would take 4.6 GB).
  run generate "$data/grid" 2000 250
fi
if [ ! -f "$data/8k.png" ]; then
  python3 - "$data/8k.png" <<'PY'
import random, struct, sys, zlib
w, h = 7680, 4320
rng = random.Random(3)
row = bytes(rng.randrange(256) for _ in range(w * 3))
raw = b"".join(b"\0" + row[(y * 7) % 300:] + row[:(y * 7) % 300] for y in range(h))
def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
with open(sys.argv[1], "wb") as f:
    f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 1)) + chunk(b"IEND", b""))
PY
fi
results="$(mktemp)"
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
for ((i = 0; i < rounds; i++)); do
  if ((i % 2 == 0)); then order="provider plain"; else order="plain provider"; fi
  for mode in $order; do run "$mode" "$data/grid" 2000 >>"$results"; done
  run viewer "$data/8k.png" >>"$results"
  run decode "$data/grid" 30 >>"$results"
done
echo "load after:  $(cut -d' ' -f1-3 /proc/loadavg)"
python3 - "$results" <<'PY'
import json, statistics, sys
runs = [json.loads(l) for l in open(sys.argv[1]) if l.startswith("{")]
for r in runs:
    print(json.dumps(r))
def med(mode, key):
    return statistics.median(r[key] for r in runs if r["mode"] == mode)
print(f"medians of {sum(r['mode'] == 'provider' for r in runs)} rounds")
for key in ("frame_ms", "first_ms", "three_down_ms", "to_end_ms", "back_ms", "rss_first_kib", "rss_end_kib", "peak_kib"):
    p, q = med("provider", key), med("plain", key)
    print(f"{key:14} provider {p:10.1f}  plain {q:10.1f}  ratio {p / q:6.3f}")
print(f"thumbnail decode {med('decode', 'thumbnail_ms'):.1f} ms on one thread, "
      f"{next(r['threads'] for r in runs if r['mode'] == 'decode')} decoder threads")
print(f"viewer 8K      open {med('viewer', 'open_ms'):.1f} ms (decode alone {med('viewer', 'decode_ms'):.1f} ms), "
      f"+{(med('viewer', 'rss_kib') - med('viewer', 'rss_start_kib')) / 1024:.1f} MiB resident, "
      f"peak {med('viewer', 'peak_kib') / 1024:.1f} MiB")
PY
rm -f "$results"
