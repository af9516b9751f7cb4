#!/usr/bin/env bash
# The program against a user's keyring that misbehaves: a fake Secret Service
# (tests/support/fake-secret-service.py) on a private session bus, in an empty home, inside a
# namespace with loopback only. A keyring that never answers holds start-up for the bound at most
# and SIGTERM ends that wait with 0; one that answers late within the bound protects the key.
# Usage: keystore_e2e.sh <kestrine binary> <fake-secret-service.py>
#        (run under tests/support/in-netns.sh, temp-home.sh and private-bus.sh)
set -euo pipefail
bin=$1
fake=$2
data="$XDG_DATA_HOME/kestrine"
prefs="$data/preferences.json"
work=$(mktemp -d)
log="$work/program.log"
fake_pid=
cleanup() {
  [ -n "$fake_pid" ] && kill "$fake_pid" 2>/dev/null && wait "$fake_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; echo "--- log:" >&2; cat "$log" >&2 || true; exit 1; }
# The bound the program waits for the keyring (kSecretServiceBound) and a generous allowance on top
# for a busy machine.
bound=10
allowance=50

start_keyring() { # <fake options...>
  stop_keyring
  : >"$work/calls"
  "$fake" --store "$work/keyring.json" --calls "$work/calls" "$@" >"$work/fake.out" &
  fake_pid=$!
  for _ in $(seq 1 300); do grep -q ready "$work/fake.out" 2>/dev/null && return 0; sleep 0.1; done
  fail "the fake Secret Service did not start"
}
stop_keyring() {
  if [ -n "$fake_pid" ]; then
    kill "$fake_pid" 2>/dev/null || true
    wait "$fake_pid" 2>/dev/null || true
    fake_pid=
  fi
}
reset_home() { rm -rf "$data"; }

# Waits until the program has written its preferences ("alias" comes last) or ended; prints the seconds.
wait_started() { # <pid>
  local start=$SECONDS
  for _ in $(seq 1 $(((bound + allowance) * 10))); do
    grep -q '"alias"' "$prefs" 2>/dev/null && break
    kill -0 "$1" 2>/dev/null || break
    sleep 0.1
  done
  grep -q '"alias"' "$prefs" 2>/dev/null || fail "start-up did not go on within $((bound + allowance)) s"
  echo $((SECONDS - start))
}
stop_program() { # <pid>
  kill -TERM "$1"
  local status=0
  wait "$1" || status=$?
  [ "$status" -eq 0 ] || fail "exit status $status after SIGTERM"
}
prefs_value() { python3 -c 'import json,sys; print(json.load(open(sys.argv[1])).get(sys.argv[2], ""))' "$prefs" "$1"; }

# 1. A keyring that never answers: SIGTERM during the wait ends the program at once, with 0.
reset_home
start_keyring --hang
QT_QPA_PLATFORM=offscreen "$bin" -v >"$log" 2>&1 &
pid=$!
for _ in $(seq 1 300); do [ -s "$work/calls" ] && break; sleep 0.1; done
[ -s "$work/calls" ] || fail "the program never asked the keyring"
sleep 1
kill -0 "$pid" 2>/dev/null || fail "the program ended on its own while the keyring was silent"
kill -TERM "$pid"
status=0
wait "$pid" || status=$?
[ "$status" -eq 0 ] || fail "exit status $status after SIGTERM during the keyring wait"
# Still in the wait: start-up had not got as far as the preferences.
[ ! -e "$prefs" ] || fail "start-up went past the keyring before SIGTERM was taken"

# 2. The same keyring, left alone: start-up goes on once the bound has passed.
QT_QPA_PLATFORM=offscreen "$bin" -v >"$log" 2>&1 &
pid=$!
took=$(wait_started "$pid")
[ "$took" -ge $((bound - 2)) ] || fail "start-up went on after ${took} s, before the keyring's bound"
grep -q "No Secret Service: the Secret Service did not answer within $bound s" "$log" || fail "no reason for giving up the keyring"
stop_program "$pid"
stop_keyring

# 3. A keyring that answers 3 s late: the key is protected through it, no wrapping-key file is made.
reset_home
start_keyring --answer-delay 3
QT_QPA_PLATFORM=offscreen "$bin" -v >"$log" 2>&1 &
pid=$!
wait_started "$pid" >/dev/null
stop_program "$pid"
grep -q 'The private key is protected through the Secret Service' "$log" || fail "the late keyring was not used"
[ ! -e "$data/identity-wrapping.key" ] || fail "a wrapping-key file was made although the keyring answered"
grep -q 'identity-key-wrapping' "$work/keyring.json" || fail "no wrapping key in the keyring"
case "$(prefs_value key)" in k1:*) ;; *) fail "the private key is not stored protected" ;; esac
stop_keyring

echo "keystore e2e: passed"
