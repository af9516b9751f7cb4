#!/usr/bin/env bash
# Transfers between two copies of the program (the headless node, kestrine_node) on a LAN of two
# network namespaces that this script creates, each against nginx over TLS on the same link:
#
#   upload  A sends one large file named *.png to B through the normal send flow (prepare-upload +
#           upload), against `curl -T` of the same file from A's namespace to nginx on B's address.
#           Ratio of median throughputs (goal >= 0.9), and B's peak memory growth during its
#           upload: VmHWM after minus VmRSS before, the peak being reset just before (goal <= 32 MiB).
#   capture A asks B for a capture of a 1920x1080 Xvfb showing a photo-like wallpaper and windows of
#           text; B grabs the real screen, encodes it and pushes it into A's gallery. Timed until
#           A's gallery has the item, against our own grab + encode of the same screen alone
#           (bench_capture_png --grab) plus `curl -T` of that PNG from B's namespace to nginx on
#           A's address. Ratio of median times (goal <= 1.2).
#
# Rounds alternate which side goes first. Both copies and the screen content share one private
# Xvfb, reached from the namespaces through its socket in /tmp/.X11-unix. Nothing listens or
# sends outside the namespaces; the nodes run with multicastScan=0. A benchmark, not a test.
#
# Usage: bench/transfer.sh [build-dir]     (default: build-bench, configured as Release)
# Environment: UPLOAD_ROUNDS (5), UPLOAD_MIB (256), CAPTURE_ROUNDS (9).
# Needs root (namespaces) and the packages of scripts/install-deps.sh --bench.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
# shellcheck source=nginx-baseline.sh
source "$root/bench/nginx-baseline.sh"

if [ "${1:-}" != "--inside" ]; then
  build="$(realpath "${1:-$root/build-bench}")"
  "$root/scripts/install-deps.sh" --bench
  if [ ! -f "$build/build.ninja" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKESTRINE_BUILD_TESTS=OFF -DKESTRINE_BUILD_BENCH=ON >/dev/null
  fi
  cmake --build "$build" --target kestrine_node bench_capture_png bench_screen_content >/dev/null
  export QT_QPA_PLATFORM=xcb
  exec "$root/tests/support/lan.sh" run 2 \
    "$root/tests/support/xvfb.sh" --screen 1920x1080x24 "$0" --inside "$build"
fi

build="$2"
node_program="$build/tests/support/node/kestrine_node"
upload_rounds="${UPLOAD_ROUNDS:-5}"
upload_mib="${UPLOAD_MIB:-256}"
capture_rounds="${CAPTURE_ROUNDS:-9}"
ns_a="${KESTRINE_LAN_PREFIX}1"
ns_b="${KESTRINE_LAN_PREFIX}2"
address_a="$("$root/tests/support/lan.sh" address 1)"
address_b="$("$root/tests/support/lan.sh" address 2)"

dir="$(mktemp -d)"
chmod 755 "$dir"
declare -A to from pid
content_pid=""
cleanup() {
  local pids=("${pid[@]}" $content_pid)
  for side in a b; do
    [ -s "$dir/nginx-$side/nginx.pid" ] && pids+=("$(cat "$dir/nginx-$side/nginx.pid")")
  done
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for _ in $(seq 50); do
    local alive=0
    for p in "${pids[@]}"; do kill -0 "$p" 2>/dev/null && alive=1; done
    [ "$alive" = 0 ] && break
    sleep 0.1
  done
  for p in "${pids[@]}"; do kill -KILL "$p" 2>/dev/null || true; done
  rm -rf "$dir"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
trap 'exit 141' PIPE   # a node that died: end through the clean-up above

median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# --- nginx over TLS, one per side: the upload goes to B, the capture's push goes to A ------------

openssl req -x509 -newkey rsa:2048 -nodes -keyout "$dir/client.key" -out "$dir/client.pem" -days 2 \
  -subj /CN=bench-client >/dev/null 2>&1

# start_nginx_on <a|b> <namespace> <address>: the upload location of the baseline. The copies talk
# mutual TLS, so nginx asks for a client certificate too.
start_nginx_on() {
  NGINX_NETNS="$2" start_nginx "$dir/nginx-$1" "$3" '    ssl_verify_client optional_no_ca;
    location = /upload1m { client_max_body_size 0; client_body_in_file_only clean; client_body_buffer_size 1m;
                           echo_read_request_body; echo "ok $content_length"; }'
}

# curl_upload <namespace> <address> <file>: prints "<seconds> <bytes>" after checking nginx's answer.
curl_upload() {
  local out
  out="$(ip netns exec "$1" curl -sS -k --cert "$dir/client.pem" --key "$dir/client.key" -T "$3" \
    -w '\n%{time_total} %{size_upload}\n' "https://$2:8443/upload1m")"
  local size
  size="$(stat -c %s "$3")"
  [ "$(head -n1 <<<"$out")" = "ok $size" ] || { echo "nginx answered: $out" >&2; return 1; }
  tail -n1 <<<"$out"
}

# --- the two copies, spoken to through fifos: one command a line in, one JSON line out -----------

# start_node <name> <namespace> [setting=value ...]
start_node() {
  local name=$1 ns=$2
  shift 2
  mkfifo "$dir/$name.in" "$dir/$name.out"
  ip netns exec "$ns" "$node_program" "$dir/home-$name" multicastScan=0 "alias=bench-$name" "$@" \
    <"$dir/$name.in" >"$dir/$name.out" 2>"$dir/$name.log" &
  pid[$name]=$!
  local fd
  exec {fd}>"$dir/$name.in"
  to[$name]=$fd
  exec {fd}<"$dir/$name.out"
  from[$name]=$fd
}

# answer <name> <command>: the next JSON line of that command (lines of other commands are skipped).
answer() {
  local line
  while read -r -t 600 line <&"${from[$1]}"; do
    [ "$(jq -r .cmd <<<"$line")" = "$2" ] && { printf '%s\n' "$line"; return 0; }
  done
  echo "node $1 gave no \"$2\" answer; its log ends with:" >&2
  tail -n 20 "$dir/$1.log" >&2
  return 1
}

# ask <name> <command line>: sends the command and prints its answer.
ask() {
  local name=$1
  shift
  printf '%s\n' "$*" >&"${to[$name]}"
  answer "$name" "$1"
}

mib() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }

# --- set-up ---------------------------------------------------------------------------------------

"$build/bench/bench_screen_content" >"$dir/content.out" 2>"$dir/content.log" &
content_pid=$!
for _ in $(seq 100); do grep -q '^shown' "$dir/content.out" 2>/dev/null && break; sleep 0.1; done
grep -q '^shown' "$dir/content.out" || { cat "$dir/content.log" >&2; exit 1; }

start_nginx_on b "$ns_b" "$address_b"
start_nginx_on a "$ns_a" "$address_a"

start_node A "$ns_a" "gallery=$dir/gallery-A"
start_node B "$ns_b" "gallery=$dir/gallery-B" capture=real
ready_a="$(answer A ready)"
ready_b="$(answer B ready)"
fingerprint_a="$(jq -r .fingerprint <<<"$ready_a")"
fingerprint_b="$(jq -r .fingerprint <<<"$ready_b")"
port_b="$(jq -r .port <<<"$ready_b")"
# Peak memory below is read from this process: it must be the node itself, not a wrapper.
[ "$(readlink "/proc/${pid[B]}/exe")" = "$(realpath "$node_program")" ] ||
  { echo "pid ${pid[B]} is not the node" >&2; exit 1; }

ask B approval approve >/dev/null
paired="$(ask A pair "$address_b" "$port_b")"
[ "$(jq -r .found <<<"$paired")" = "true" ] || { echo "pairing failed: $paired" >&2; exit 1; }
echo "A $address_a (${fingerprint_a:0:8}…) paired with B $address_b:$port_b (${fingerprint_b:0:8}…)"

# --- upload throughput ----------------------------------------------------------------------------

file="$dir/upload.png"   # the receiver accepts image file names; it does not read the content
head -c "$((upload_mib * 1024 * 1024))" /dev/urandom >"$file"
size="$(stat -c %s "$file")"
echo
echo "upload: $upload_mib MiB, A → B, $upload_rounds rounds"
: >"$dir/upload-kestrine"
: >"$dir/upload-nginx"
: >"$dir/upload-memory"
for round in $(seq "$upload_rounds"); do
  for kestrine_first in $((round % 2)) $(((round + 1) % 2)); do
    if [ "$kestrine_first" = 1 ]; then
      echo 5 >"/proc/${pid[B]}/clear_refs"   # resets B's VmHWM to its current resident size
      before="$(ask B memory)"
      sent="$(ask A send "$fingerprint_b" "$file")"
      after="$(ask B memory)"
      [ "$(jq -r .status <<<"$sent")" = finished ] && [ "$(jq -r .bytes <<<"$sent")" = "$size" ] ||
        { echo "send did not finish: $sent" >&2; exit 1; }
      received="$(find "$dir/gallery-B" -type f -size "${size}c" | head -n1)"
      [ -n "$received" ] && cmp -s "$file" "$received" || { echo "B has no intact copy of the file" >&2; exit 1; }
      rm -f "$received"
      k="$(jq -r --argjson size "$size" '$size / 1048576 / (.ms / 1000)' <<<"$sent")"
      growth="$(jq -rn --argjson b "$before" --argjson a "$after" '$a.hwmKiB - $b.rssKiB')"
      echo "$k" >>"$dir/upload-kestrine"
      echo "$growth" >>"$dir/upload-memory"
    else
      up="$(curl_upload "$ns_a" "$address_b" "$file")"
      read -r seconds _ <<<"$up"
      n="$(awk -v s="$size" -v t="$seconds" 'BEGIN { print s / 1048576 / t }')"
      echo "$n" >>"$dir/upload-nginx"
    fi
  done
  printf 'round %d: kestrine %.0f MiB/s (receiver peak +%s MiB), nginx %.0f MiB/s\n' \
    "$round" "$k" "$(mib "$growth")" "$n"
done
k="$(median <"$dir/upload-kestrine")"
n="$(median <"$dir/upload-nginx")"
growth="$(sort -n "$dir/upload-memory" | tail -n1)"
printf 'median: kestrine %.0f MiB/s, nginx %.0f MiB/s\n' "$k" "$n"
awk -v k="$k" -v n="$n" 'BEGIN { r = k / n; printf "upload ratio kestrine/nginx %.2f (goal >= 0.90) %s\n", r, (r >= 0.9 ? "met" : "MISSED") }'
awk -v g="$growth" 'BEGIN { printf "receiver peak memory growth, largest of the rounds: %.1f MiB (goal <= 32 MiB) %s\n", g / 1024, (g <= 32 * 1024 ? "met" : "MISSED") }'
rm -f "$file"

# --- capture to gallery ---------------------------------------------------------------------------

echo
echo "capture: 1920x1080 screen of B into A's gallery, $capture_rounds rounds"
: >"$dir/capture-kestrine"
: >"$dir/capture-baseline"
for round in $(seq "$capture_rounds"); do
  for kestrine_first in $((round % 2)) $(((round + 1) % 2)); do
    if [ "$kestrine_first" = 1 ]; then
      captured="$(ask A capture "$fingerprint_b" wait)"
      [ "$(jq -r '.error // empty' <<<"$captured")" = "" ] &&
        [ "$(jq -r '"\(.width)x\(.height)"' <<<"$captured")" = 1920x1080 ] ||
        { echo "capture failed: $captured" >&2; exit 1; }
      shot="$(jq -r .file <<<"$captured")"
      k="$(jq -r .ms <<<"$captured")"
      k_size="$(stat -c %s "$shot")"
      rm -f "$shot"
      echo "$k" >>"$dir/capture-kestrine"
    else
      grab="$(ip netns exec "$ns_b" "$build/bench/bench_capture_png" --grab "$dir/grab.png" 2>>"$dir/grab.log")"
      up="$(curl_upload "$ns_b" "$address_a" "$dir/grab.png")"
      read -r seconds _ <<<"$up"
      b="$(awk -v g="$grab" -v t="$seconds" 'BEGIN { printf "%.1f", g + t * 1000 }')"
      b_size="$(stat -c %s "$dir/grab.png")"
      rm -f "$dir/grab.png"
      echo "$b" >>"$dir/capture-baseline"
    fi
  done
  echo "round $round: kestrine $k ms ($k_size bytes), grab $grab ms + curl $(awk -v t="$seconds" 'BEGIN { printf "%.1f", t * 1000 }') ms = $b ms ($b_size bytes)"
done
k="$(median <"$dir/capture-kestrine")"
b="$(median <"$dir/capture-baseline")"
echo "median: kestrine $k ms, grab + curl $b ms"
awk -v k="$k" -v b="$b" 'BEGIN { r = k / b; printf "capture ratio kestrine/(grab + curl) %.2f (goal <= 1.20) %s\n", r, (r <= 1.2 ? "met" : "MISSED") }'
