#!/usr/bin/env bash
# Runs a command with DISPLAY set to a private Xvfb. -displayfd lets the server choose a free
# display number, so it never collides with another X server on this machine.
# Usage: xvfb.sh [--screen WxHxD]... <command> [args...]
#   Each --screen adds an X screen (default: one of 1920x1080x24). Qt lists every X screen of the
#   display as a screen of its own, the first one primary.
set -euo pipefail
screens=()
while [ "${1:-}" = "--screen" ]; do
  # Three words per screen: "-screen <number> <size>".
  screens+=(-screen "$((${#screens[@]} / 3))" "$2")
  shift 2
done
[ "${#screens[@]}" -gt 0 ] || screens=(-screen 0 1920x1080x24)

fifo_dir=$(mktemp -d)
mkfifo "$fifo_dir/display"
Xvfb -displayfd 3 "${screens[@]}" -nolisten tcp +extension XFIXES 3>"$fifo_dir/display" 2>"$fifo_dir/xvfb.log" &
xvfb_pid=$!
trap 'kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; rm -rf "$fifo_dir"' EXIT
read -r display <"$fifo_dir/display"
export DISPLAY=":$display"
unset WAYLAND_DISPLAY
"$@"
