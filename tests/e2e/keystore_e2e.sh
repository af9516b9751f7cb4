#!/usr/bin/env bash
# The program against a user's keyring that misbehaves: a fake Secret Service
# (tests/support/fake-secret-service.py) on a private session bus, in an empty home, inside a
# namespace with loopback only. A keyring that never answers holds start-up for the bound at most
# and SIGTERM ends that wait with 0; one that answers late within the bound protects the key. A key
# the keyring protects survives starts without the keyring untouched, the server stopped and the
# reason logged, and is served again once the keyring is back.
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
wait_serving() {
  for _ in $(seq 1 $(((bound + allowance) * 10))); do
    (exec 3<>/dev/tcp/127.0.0.1/49283) 2>/dev/null && return 0
    sleep 0.1
  done
  fail "the server did not start"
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
wait_serving
stop_program "$pid"
case "$(prefs_value key)" in k2:secret-service:*) ;; *) fail "the private key is not protected by the late keyring" ;; esac
[ ! -e "$data/identity-wrapping.key" ] || fail "a wrapping-key file was made although the keyring answered"
grep -q 'identity-key-wrapping' "$work/keyring.json" || fail "no wrapping key in the keyring"
stop_keyring
cp "$prefs" "$work/prefs.keyring"
fingerprint=$(prefs_value fingerprint)
key_piece=$(prefs_value key | cut -c 20-60)

# 4. Starts without that keyring (none on the bus, then one that never answers): the identity stays
# byte for byte, the server does not start, and the log says why.
for keyring in none silent; do
  if [ "$keyring" = silent ]; then start_keyring --hang; reason="the Secret Service did not answer within $bound s"
  else reason="nothing provides org.freedesktop.secrets on the session bus"; fi
  QT_QPA_PLATFORM=offscreen "$bin" >"$log" 2>&1 &
  pid=$!
  for _ in $(seq 1 $(((bound + allowance) * 10))); do
    grep -q 'Error shown to the user' "$log" && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  grep -q "WARNING\] \[Init\] The stored private key was protected by the Secret Service, which is not available ($reason)" "$log" \
    || fail "($keyring) no warning naming the keyring and why"
  grep -q 'Error shown to the user' "$log" || fail "($keyring) the server's refusal did not reach the user"
  grep -q "The device's private key is kept by the Secret Service" "$log" || fail "($keyring) the refusal does not say why"
  if grep -q 'Server started' "$log"; then fail "($keyring) the server started without its key"; fi
  if (exec 3<>/dev/tcp/127.0.0.1/49283) 2>/dev/null; then fail "($keyring) something listens on the server's port"; fi
  if grep -qF "$key_piece" "$log"; then fail "($keyring) the log holds the stored key"; fi
  stop_program "$pid"
  cmp -s "$prefs" "$work/prefs.keyring" || fail "($keyring) the preferences changed while the keyring was away"
  stop_keyring
done

# 5. The keyring is back: the same identity is served.
start_keyring
QT_QPA_PLATFORM=offscreen "$bin" >"$log" 2>&1 &
pid=$!
wait_serving
served=$(openssl s_client -connect 127.0.0.1:49283 </dev/null 2>/dev/null | openssl x509 -noout -fingerprint -sha1 \
         | sed 's/.*=//; s/://g' | tr 'A-F' 'a-f')
stop_program "$pid"
[ "$served" = "$fingerprint" ] || fail "served fingerprint '$served', stored '$fingerprint'"
cmp -s "$prefs" "$work/prefs.keyring" || fail "the preferences changed when the keyring came back"
stop_keyring

echo "keystore e2e: passed"
