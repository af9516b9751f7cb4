# The nginx baseline of the benchmarks, sourced by their scripts: one worker, TLS 1.3 with a fresh
# self-signed RSA-2048 certificate, no session reuse, as bench-baselines describe it.

# start_nginx <folder> <listen address> <server lines>
# Starts nginx on <address>:8443 in the current network namespace (prefix `ip netns exec <ns>`
# through NGINX_NETNS=<ns>), with <server lines> added to its server block; its pid file is
# <folder>/nginx.pid. The folder is made; the workers run as nobody, so its body folder is open.
start_nginx() {
  local d="$1" address="$2" lines="$3"
  local run=()
  [ -n "${NGINX_NETNS:-}" ] && run=(ip netns exec "$NGINX_NETNS")
  mkdir -p "$d/body"
  chmod 755 "$d"
  chmod 777 "$d/body"
  openssl req -x509 -newkey rsa:2048 -nodes -keyout "$d/server.key" -out "$d/server.pem" -days 2 \
    -subj /CN=bench >/dev/null 2>&1
  cat >"$d/nginx.conf" <<CONF
worker_processes 1;
pid $d/nginx.pid;
error_log $d/error.log warn;
load_module /usr/lib/nginx/modules/ngx_http_echo_module.so;
events { worker_connections 1024; }
http {
  access_log off;
  client_body_temp_path $d/body;
  keepalive_requests 1000000;
  server {
    listen $address:8443 ssl;
    ssl_certificate $d/server.pem;  ssl_certificate_key $d/server.key;
    ssl_protocols TLSv1.3;  ssl_session_cache off;  ssl_session_tickets off;
$lines
  }
}
CONF
  "${run[@]}" nginx -c "$d/nginx.conf" -p "$d" -e "$d/error.log"
  for _ in $(seq 50); do [ -s "$d/nginx.pid" ] && break; sleep 0.1; done
  [ -s "$d/nginx.pid" ] || { cat "$d/error.log" >&2; return 1; }
}
