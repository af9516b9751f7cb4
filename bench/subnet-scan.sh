#!/usr/bin/env bash
# Time of a discovery scan of a /24 on which no host answers, against the schedule bound
# ceil(254/50) x 2 s = 12 s (50 probes at a time, each given up after the 2 s connect time-out).
# Goal: within 1.05x of the bound. The scan is the one of the program (the headless node's
# "scan"), run in a namespace made for it whose only network is a veth pair with 10.78.0.1/24 on
# one end and nothing behind the other: no address of the /24 answers ARP, every probe waits out
# its connect time-out, and nothing leaves the namespace. A benchmark, not a test.
#
# Usage: bench/subnet-scan.sh [build-dir]     (default: build-bench, configured as Release)
# Environment: ROUNDS (3).
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"

if [ "${1:-}" != "--inside" ]; then
  build="${1:-$root/build-bench}"
  if [ ! -f "$build/build.ninja" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKESTRINE_BUILD_BENCH=ON >/dev/null
  fi
  cmake --build "$build" --target kestrine_node >/dev/null
  flags=(-n)
  [ "$(id -u)" -eq 0 ] || flags=(-r -n)
  exec unshare "${flags[@]}" "$0" --inside "$build/tests/support/node/kestrine_node"
fi

node="$2"
rounds="${ROUNDS:-3}"
ip link set lo up
ip link add v0 type veth peer name v1
ip addr add 10.78.0.1/24 dev v0
ip link set v1 up
ip link set v0 up
if ip -o link show | grep -v -e ': lo:' -e ': v0@' -e ': v1@' | grep -q .; then
  echo "subnet-scan.sh: unexpected interfaces in the namespace; refusing to run" >&2
  exit 97
fi

home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
bound_ms=$(( (254 + 49) / 50 * 2000 ))
times=()
for round in $(seq "$rounds"); do
  rm -rf "$home/node"
  coproc NODE { "$node" "$home/node" discovery=1 multicastScan=0 2>/dev/null; }
  read -r ready <&"${NODE[0]}"
  echo scan >&"${NODE[1]}"
  read -r answer <&"${NODE[0]}"
  echo quit >&"${NODE[1]}"
  wait "$NODE_PID" || true
  ms="$(echo "$answer" | sed -n 's/.*"ms":\([0-9]*\).*/\1/p')"
  probes="$(echo "$answer" | sed -n 's/.*"probes":\([0-9]*\).*/\1/p')"
  peak="$(echo "$answer" | sed -n 's/.*"peak":\([0-9]*\).*/\1/p')"
  echo "round $round: ${ms} ms, $probes probes, at most $peak at once"
  times+=("$ms")
done
median="$(printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')"
awk -v m="$median" -v b="$bound_ms" 'BEGIN {
  printf "median %d ms, bound %d ms, ratio %.3f (goal <= 1.05)\n", m, b, m / b }'
