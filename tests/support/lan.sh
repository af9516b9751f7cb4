#!/usr/bin/env bash
# A small LAN of namespaces joined by a bridge that lives in a namespace of its own: the host's
# namespace gets no interface. Addresses 10.77.0.1<i>/24 exist only inside these namespaces and
# there is no default route, so nothing sent on this LAN can leave it.
#
# Usage: lan.sh run <N> <command> [args...]
#   Creates nodes "$KESTRINE_LAN_PREFIX<i>" (i = 1..N), runs the command in the host namespace
#   with KESTRINE_LAN_PREFIX and KESTRINE_LAN_SIZE exported, then removes the LAN. The command
#   starts its nodes with: ip netns exec "${KESTRINE_LAN_PREFIX}<i>" <program>
#   Node i has the address "$(lan.sh address <i>)".
set -euo pipefail

address() { echo "10.77.0.1$1"; }

if [ "${1:-}" = "address" ]; then
  address "$2"
  exit 0
fi
[ "${1:-}" = "run" ] || { echo "usage: lan.sh run <N> <command> [args...]" >&2; exit 2; }
n=$2
shift 2
[ "$n" -ge 1 ] && [ "$n" -le 9 ] || { echo "lan.sh: 1 to 9 nodes" >&2; exit 2; }

prefix="kst$$n"
bridge="${prefix}br"

teardown() {
  for i in $(seq 1 "$n"); do ip netns del "${prefix}$i" 2>/dev/null || true; done
  ip netns del "$bridge" 2>/dev/null || true
}
trap teardown EXIT

ip netns add "$bridge"
ip -n "$bridge" link add br0 type bridge
ip -n "$bridge" link set br0 type bridge mcast_snooping 0
ip -n "$bridge" link set br0 up
for i in $(seq 1 "$n"); do
  node="${prefix}$i"
  ip netns add "$node"
  ip -n "$node" link add v type veth peer name "p$i" netns "$bridge"
  ip -n "$bridge" link set "p$i" master br0
  ip -n "$bridge" link set "p$i" up
  ip -n "$node" link set lo up
  ip -n "$node" addr add "$(address "$i")/24" dev v
  ip -n "$node" link set v up
  ip -n "$node" route add 224.0.0.0/4 dev v
done

export KESTRINE_LAN_PREFIX="$prefix" KESTRINE_LAN_SIZE="$n"
"$@"
