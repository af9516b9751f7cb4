#!/usr/bin/env bash
# Runs a command with DISPLAY set to a private Xvfb. -displayfd lets the server choose a free
# display number, so it never collides with another X server on this machine.
# Usage: xvfb.sh [--screen WxHxD] <command> [args...]
set -euo pipefail
screen="1920x1080x24"
if [ "${1:-}" = "--screen" ]; then screen=$2; shift 2; fi

fifo_dir=$(mktemp -d)
mkfifo "$fifo_dir/display"
Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp +extension XFIXES 3>"$fifo_dir/display" 2>"$fifo_dir/xvfb.log" &
xvfb_pid=$!
trap 'kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; rm -rf "$fifo_dir"' EXIT
read -r display <"$fifo_dir/display"
export DISPLAY=":$display"
unset WAYLAND_DISPLAY
"$@"
