#!/usr/bin/env bash
# Runs inside a copy's private session bus: an unlocked Secret Service, as on a desktop where the
# user has logged in (otherwise the program's first key store opens a keyring prompt on the display
# and start-up waits for it), then the agent that drives the copy.
# Usage: session.sh <agent arguments...>
set -euo pipefail
printf 'kestrine-test' | gnome-keyring-daemon --unlock --components=secrets >/dev/null
exec /usr/bin/python3 "$(dirname "$0")/agent.py" "$@"
