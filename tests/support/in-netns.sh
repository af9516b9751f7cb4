#!/usr/bin/env bash
# Runs a command in a fresh network namespace that has loopback only, with multicast enabled on lo
# and a 224.0.0.0/4 route, so servers, announcements and scans cannot leave this machine.
# Usage: in-netns.sh <command> [args...]
set -euo pipefail

if [ "${KESTRINE_IN_NETNS:-}" != "$$" ]; then
  # Re-enter this script inside the new namespace; the marker is the new shell's own pid there.
  flags=(-n)
  [ "$(id -u)" -eq 0 ] || flags=(-r -n)
  exec unshare "${flags[@]}" bash -c 'export KESTRINE_IN_NETNS=$$; exec "$0" "$@"' "$0" "$@"
fi

ip link set lo up
ip link set lo multicast on
ip route add 224.0.0.0/4 dev lo

# Refuse to run if anything but loopback is visible: the namespace was not made as intended.
if ip -o link show | grep -v ': lo:' | grep -q .; then
  echo "in-netns.sh: interfaces other than lo are present; refusing to run" >&2
  exit 97
fi
exec "$@"
