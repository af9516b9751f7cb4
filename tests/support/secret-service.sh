#!/usr/bin/env bash
# Runs a command with a private session bus and a private Secret Service (gnome-keyring's secrets
# component) in a fresh temp home; its "login" keyring is made and unlocked with a fixed test password.
# Nothing of the user's own bus or keyring is used. Exits 77 when gnome-keyring-daemon is missing.
# Usage: secret-service.sh <command> [args...]
set -euo pipefail
if [ "${KESTRINE_IN_SECRET_SERVICE:-}" != 1 ]; then
  command -v gnome-keyring-daemon >/dev/null || { echo "secret-service.sh: no gnome-keyring-daemon" >&2; exit 77; }
  command -v dbus-run-session >/dev/null || { echo "secret-service.sh: no dbus-run-session" >&2; exit 77; }
  home=$(mktemp -d)
  trap 'rm -rf "$home"' EXIT
  mkdir -p "$home/data" "$home/config" "$home/cache" "$home/runtime"
  chmod 700 "$home/runtime"
  export HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" \
         XDG_CACHE_HOME="$home/cache" XDG_RUNTIME_DIR="$home/runtime" KESTRINE_IN_SECRET_SERVICE=1
  unset DBUS_SESSION_BUS_ADDRESS
  # Not exec: the trap removes the home afterwards.
  dbus-run-session -- "$0" "$@"
  exit $?
fi
# Inside the private bus: start the daemon and unlock (create) the login keyring.
printf 'kestrine-test' | gnome-keyring-daemon --unlock --components=secrets >/dev/null
"$@"
