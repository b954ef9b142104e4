#!/usr/bin/env bash
# The live-socket benchmark: the companion backend (one process, in memory) in front of the
# devserver holds SOCKETS live sockets of one user, opened by the load generator, a process of its
# own on loopback. Prints the backend's resident memory per socket, and the time from one signed
# webhook delivery to the last socket receiving its "ch" (p50, p99 over ROUNDS deliveries), with
# the same time for a single socket, measured in the same run, as the baseline.
# Usage: backend/bench/run.sh [BUILD_DIR] [SOCKETS] [ROUNDS]    (defaults: build 10000 50)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=$(realpath "${1:-build}")
sockets=${2:-10000}
rounds=${3:-50}
# The load generator is not part of the usual build.
cmake --build "$build" --target tarn-backend-load
for binary in devserver/outline-devserver backend/tarn-backend backend/tarn-backend-load; do
  [ -x "$build/$binary" ] || { echo "[bench] $build/$binary is missing: build it first" >&2; exit 1; }
done

# Each side holds one descriptor per socket, plus a few.
needed=$((sockets + 1024))
ulimit -n "$(ulimit -Hn)" 2>/dev/null || true
[ "$(ulimit -n)" -ge "$needed" ] || ulimit -n "$needed" 2>/dev/null || {
  echo "[bench] the open-file limit is $(ulimit -n); $needed are needed" >&2
  exit 1
}

tmp=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT

# Starts a server that prints "name: value" lines and then "ready"; waits up to 10 s.
start() {
  local out=$1; shift
  : >"$out"
  "$@" >>"$out" 2>"$out.err" &
  pids+=($!)
  for _ in $(seq 100); do
    grep -qx ready "$out" && return 0
    sleep 0.1
  done
  echo "[bench] $1 did not start:" >&2
  cat "$out.err" >&2
  exit 1
}
field() { sed -n "s/^$2: //p" "$1"; }

start "$tmp/devserver" "$build/devserver/outline-devserver" --port 0 --memory --seed demo
outline=$(field "$tmp/devserver" url)
admin=$(field "$tmp/devserver" admin_token)
token=$(curl -fsS -H "Authorization: Bearer $admin" -H 'Content-Type: application/json' \
  "$outline/__admin/tokens" -d '{"user":"ada@example.com","scope":"read write"}' |
  grep -o '"access_token":"[^"]*"' | cut -d'"' -f4)
ada=5eed0000-0000-4000-8000-000000000101  # Ada Rossi of the demo seed
secret=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')

start "$tmp/backend" "$build/backend/tarn-backend" --port 0 --outline-url "$outline" --webhook-secret "$secret"
backend_pid=${pids[-1]}
port=$(field "$tmp/backend" url | sed 's/.*://')

echo "[bench] $sockets sockets, $rounds deliveries each with 1 and with $sockets sockets"
report=$(timeout 600 "$build/backend/tarn-backend-load" --port "$port" --backend-pid "$backend_pid" \
  --token "$token" --secret "$secret" --actor "$ada" --sockets "$sockets" --rounds "$rounds" --time-limit 540)
echo "$report"
node -e '
  const r = JSON.parse(process.argv[1]);
  const ms = (v) => v.toFixed(1) + " ms";
  console.log(`memory per socket: ${r.kib_per_socket.toFixed(1)} KiB (goal under 20 KiB: ${(r.kib_per_socket / 20).toFixed(2)}x of it)`);
  console.log(`delivery to the last "ch", ${r.sockets} sockets: p50 ${ms(r.all_sockets_ms.p50)}, p99 ${ms(r.all_sockets_ms.p99)} (goal p99 under 100 ms: ${(r.all_sockets_ms.p99 / 100).toFixed(2)}x of it)`);
  console.log(`the same with 1 socket (baseline): p50 ${ms(r.one_socket_ms.p50)}, p99 ${ms(r.one_socket_ms.p99)}; ${r.sockets} sockets take ${(r.all_sockets_ms.p50 / r.one_socket_ms.p50).toFixed(1)}x at p50`);
' "$report"
node -e '
  const r = JSON.parse(process.argv[1]);
  const line = (row) => console.log("BENCH " + JSON.stringify({ bench: "backend sockets", ...row }));
  line({ what: "memory per live socket", figure: r.kib_per_socket.toFixed(1) + " KiB", baseline: "goal 20 KiB",
         ratio: r.kib_per_socket / 20, goal: "at most 1", met: r.kib_per_socket <= 20 });
  line({ what: `delivery to the last of ${r.sockets} sockets, p99`, figure: r.all_sockets_ms.p99.toFixed(1) + " ms",
         baseline: "one socket p99 " + r.one_socket_ms.p99.toFixed(1) + " ms",
         ratio: r.all_sockets_ms.p99 / r.one_socket_ms.p99, goal: "figure under 100 ms", met: r.all_sockets_ms.p99 < 100 });
' "$report"
