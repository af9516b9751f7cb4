#!/usr/bin/env bash
# Small GETs of the info route per second over kept-alive TLS connections: Kestrine's server
# against nginx (one worker) serving a JSON text of the same size, both on the loopback of a
# network namespace made for the run. Rounds alternate between the two; the ratio of medians is
# printed (goal: at least 0.8). A benchmark, not a test.
#
# Usage: bench/info-rps.sh [build-dir]     (default: build-bench, configured as Release)
# Environment: ROUNDS (5), DURATION (10s), CONNECTIONS (4), CLOSE=1 for a new TLS connection per
# request. Needs the packages of scripts/install-deps.sh --bench.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
# shellcheck source=nginx-baseline.sh
source "$root/bench/nginx-baseline.sh"

if [ "${1:-}" != "--inside" ]; then
  build="${1:-$root/build-bench}"
  if [ ! -f "$build/build.ninja" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKESTRINE_BUILD_TESTS=OFF -DKESTRINE_BUILD_BENCH=ON >/dev/null
  fi
  cmake --build "$build" --target kestrine_bench_server >/dev/null
  exec "$root/tests/support/in-netns.sh" "$0" --inside "$build/bench/kestrine_bench_server"
fi

harness="$2"
rounds="${ROUNDS:-5}"
duration="${DURATION:-10s}"
connections="${CONNECTIONS:-4}"
port=49283
extra=()
[ "${CLOSE:-0}" = "1" ] && extra=(-H 'Connection: close')

dir="$(mktemp -d)"
chmod 755 "$dir"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  [ -f "$dir/nginx/nginx.pid" ] && kill "$(cat "$dir/nginx/nginx.pid")" 2>/dev/null || true
  sleep 0.2
  rm -rf "$dir"
}
trap cleanup EXIT

"$harness" "$port" >"$dir/harness.out" 2>"$dir/harness.err" &
pids+=($!)
for _ in $(seq 100); do grep -q '^listening' "$dir/harness.out" 2>/dev/null && break; sleep 0.1; done
grep -q '^listening' "$dir/harness.out" || { cat "$dir/harness.err" >&2; exit 1; }

info="$(curl -sk "https://127.0.0.1:$port/qorvex/remote/info")"
size=${#info}
# A JSON object of exactly the same length for nginx to return.
padding=$((size - 14))
[ "$padding" -ge 0 ] || padding=0
baseline="{\"message\":\"$(head -c "$padding" /dev/zero | tr '\0' 'x')\"}"

start_nginx "$dir/nginx" 127.0.0.1 "    location = /info { default_type application/json; return 200 '$baseline'; }"
check="$(curl -sk https://127.0.0.1:8443/info)"
[ "${#check}" -eq "$size" ] || { echo "nginx answer has ${#check} bytes, expected $size" >&2; exit 1; }

rate() {
  wrk -t1 -c"$connections" -d"$duration" "${extra[@]}" "$1" | awk '/^Requests\/sec:/ { print $2 }'
}
median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

echo "info answer: $size bytes; $rounds rounds of $duration, $connections connections${CLOSE:+, Connection: close}"
: >"$dir/nginx.rates"
: >"$dir/kestrine.rates"
for round in $(seq "$rounds"); do
  n="$(rate https://127.0.0.1:8443/info)"
  k="$(rate "https://127.0.0.1:$port/qorvex/remote/info?deviceId=0000000000000000000000000000000000000000")"
  echo "round $round: nginx $n req/s, kestrine $k req/s"
  echo "$n" >>"$dir/nginx.rates"
  echo "$k" >>"$dir/kestrine.rates"
done
n="$(median <"$dir/nginx.rates")"
k="$(median <"$dir/kestrine.rates")"
echo "median: nginx $n req/s, kestrine $k req/s"
awk -v k="$k" -v n="$n" 'BEGIN { printf "ratio kestrine/nginx: %.2f (goal >= 0.80)\n", k / n }'
