#!/usr/bin/env bash
# The program's first and second start in an empty home, inside a namespace with loopback only:
# log format, first-run preferences, a clean exit on SIGTERM, and a corrupt preferences file that
# is kept aside instead of stopping the start.
# Usage: startup_e2e.sh <kestrine binary>   (run under tests/support/in-netns.sh and temp-home.sh)
set -euo pipefail
bin=$1
prefs="$XDG_DATA_HOME/kestrine/preferences.json"
log=$(mktemp)
trap 'rm -f "$log"' EXIT
fail() { echo "FAIL: $*" >&2; echo "--- log:" >&2; cat "$log" >&2; exit 1; }

run_until_started() {
  QT_QPA_PLATFORM=offscreen "$bin" "$@" >"$log" 2>&1 &
  pid=$!
  # "alias" is the last key a start writes (after "fingerprint", which a corrupt file left to be
  # kept aside lacks); then give the window time for its first frame.
  for _ in $(seq 1 300); do
    grep -q '"alias"' "$prefs" 2>/dev/null && grep -q '"fingerprint"' "$prefs" 2>/dev/null && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  sleep 1.5
  # Once the server runs, peers may know this device: from then on leaving is announced.
  for _ in $(seq 1 300); do
    grep -q 'Server started\.' "$log" && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$pid" 2>/dev/null || fail "the program ended on its own"
  kill -TERM "$pid"
  status=0
  wait "$pid" || status=$?
  [ "$status" -eq 0 ] || fail "exit status $status after SIGTERM"
  # Peers learn that this device left before the process ends.
  grep -q '\[INFO\] \[Network\] \[UDP\] Sending exit announcement to 224.0.0.192' "$log" \
    || fail "no exit announcement after SIGTERM"
}

# First start, verbose.
run_until_started -v
[ -f "$prefs" ] || fail "no preferences file"
[ "$(stat -c %a "$prefs")" = 600 ] || fail "preferences mode is $(stat -c %a "$prefs")"
line_format='^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{3}([0-9]{3})? +\[(FINE|INFO|WARNING)\] \[Init\] '
grep -Eq "$line_format" "$log" || fail "no Init line in the expected format"
grep -Eq '^.{23,26}    \[FINE\] \[Init\] ' "$log" || fail "verbose start printed no FINE line"
python3 - "$prefs" "$XDG_DATA_HOME/kestrine/Gallery" <<'PY' || fail "first-run preferences"
import json, sys
prefs = json.load(open(sys.argv[1]))
assert prefs["version"] == 1, prefs
assert prefs["gallery_path"] == sys.argv[2], prefs
assert prefs["alias"], prefs
for key in ("key", "cert", "fingerprint"):
    assert prefs[key], key
assert prefs["key"].startswith("k2:file:"), "private key stored in the clear, or not by the wrapping-key file"
assert len(prefs["fingerprint"]) == 40
PY
first=$(cat "$prefs")

# Second start, not verbose: reads everything back unchanged and prints no FINE line.
run_until_started
[ "$(cat "$prefs")" = "$first" ] || fail "preferences changed on the second start"
if grep -q '\[FINE\]' "$log"; then fail "FINE line without -v"; fi

# A half-written file that a crash left in the gallery goes once the start-up tasks have run.
leftover="$XDG_DATA_HOME/kestrine/Gallery/.kestrine-0123456789abcdef.part"
mkdir -p "$(dirname "$leftover")"
echo partial >"$leftover"
touch -d '1 hour ago' "$leftover"
QT_QPA_PLATFORM=offscreen "$bin" >"$log" 2>&1 &
pid=$!
for _ in $(seq 1 300); do
  [ -e "$leftover" ] || break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
[ -e "$leftover" ] && fail "the part file a crash left is still there"
kill -TERM "$pid"
wait "$pid" || fail "the program did not end cleanly after the clean-up"

# A corrupt file is kept aside and the program starts as on a first run.
printf '{"alias": "broken' >"$prefs"
run_until_started -v
ls "$prefs".corrupt-* >/dev/null 2>&1 || fail "corrupt file not kept aside"
[ "$(cat "$prefs".corrupt-*)" = '{"alias": "broken' ] || fail "backup differs from the corrupt file"
grep -q 'WARNING\] \[Init\] Preferences could not be read' "$log" || fail "no warning about the corrupt file"
python3 -c 'import json,sys; p=json.load(open(sys.argv[1])); assert p["version"]==1 and p["fingerprint"]' "$prefs" \
  || fail "no fresh preferences after the corrupt file"

# A wrong-typed value reads as absent and is left alone.
python3 - "$prefs" <<'PY'
import json, sys
p = json.load(open(sys.argv[1])); p["port"] = "not a number"; json.dump(p, open(sys.argv[1], "w"))
PY
run_until_started
python3 -c 'import json,sys; assert json.load(open(sys.argv[1]))["port"]=="not a number"' "$prefs" \
  || fail "wrong-typed value was rewritten"
# A second start while the first one runs hands over to it and ends at once with 0.
python3 - "$prefs" <<'PY'
import json, sys
p = json.load(open(sys.argv[1])); p["port"] = 49283; json.dump(p, open(sys.argv[1], "w"))
PY
QT_QPA_PLATFORM=offscreen "$bin" /startup >"$log" 2>&1 &
first=$!
for _ in $(seq 1 300); do
  (exec 3<>/dev/tcp/127.0.0.1/49283) 2>/dev/null && break
  sleep 0.1
done
second_log=$(mktemp)
trap 'rm -f "$log" "$second_log"' EXIT
status=0
QT_QPA_PLATFORM=offscreen timeout 60 "$bin" -v >"$second_log" 2>&1 || status=$?
[ "$status" -eq 0 ] || { cat "$second_log" >&2; fail "second start ended with $status"; }
kill -0 "$first" 2>/dev/null || fail "the first copy ended"
# A second start that cannot reach the first (the port setting now names a port nobody listens
# on) does not run beside it over the same data: it says why and ends with 3, writing nothing.
python3 - "$prefs" <<'PY'
import json, sys
p = json.load(open(sys.argv[1])); p["port"] = 49299; json.dump(p, open(sys.argv[1], "w"))
PY
before=$(cat "$prefs")
status=0
QT_QPA_PLATFORM=offscreen timeout 60 "$bin" -v >"$second_log" 2>&1 || status=$?
[ "$status" -eq 3 ] || { cat "$second_log" >&2; fail "a second start that could not reach the first ended with $status"; }
grep -q "already running with the data in $XDG_DATA_HOME/kestrine (process $first)" "$second_log" \
  || { cat "$second_log" >&2; fail "the refused second start did not say why"; }
[ "$(cat "$prefs")" = "$before" ] || fail "the refused second start changed the preferences"
kill -0 "$first" 2>/dev/null || fail "the first copy ended"
kill -TERM "$first"
wait "$first" || fail "first copy did not end cleanly"
echo "startup e2e: 1 passed, 0 failed"
