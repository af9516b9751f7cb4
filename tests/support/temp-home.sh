#!/usr/bin/env bash
# Runs a command with a fresh, empty home: HOME and the XDG data, config, cache and runtime
# folders all point into one temporary folder that is removed afterwards (unless
# KESTRINE_KEEP_HOME=1). Each copy of the program under test gets its own.
# Usage: temp-home.sh <command> [args...]
set -euo pipefail
home=$(mktemp -d)
[ "${KESTRINE_KEEP_HOME:-}" = 1 ] || trap 'rm -rf "$home"' EXIT
mkdir -p "$home/data" "$home/config" "$home/cache" "$home/runtime"
chmod 700 "$home/runtime"
export HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" \
       XDG_CACHE_HOME="$home/cache" XDG_RUNTIME_DIR="$home/runtime"
"$@"
