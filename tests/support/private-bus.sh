#!/usr/bin/env bash
# Runs a command on a private session bus that activates nothing: only what the test itself starts
# (tests/support/fake-secret-service.py, say) owns a name there. Nothing of the user's bus is used.
# Exits 77 when dbus-run-session is missing.
# Usage: private-bus.sh <command> [args...]
set -euo pipefail
command -v dbus-run-session >/dev/null || { echo "private-bus.sh: no dbus-run-session" >&2; exit 77; }
conf=$(mktemp)
trap 'rm -f "$conf"' EXIT
cat >"$conf" <<'CONF'
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
unset DBUS_SESSION_BUS_ADDRESS
# Not exec: the trap removes the configuration afterwards.
KESTRINE_PRIVATE_BUS=1 dbus-run-session --config-file="$conf" -- "$@"
