#!/usr/bin/env bash
# Throughput of outline-devserver on loopback with wrk: documents.info and documents.update
# against GET /_health (no database, no JSON) measured in the same run as the baseline.
# The server is pinned to one core and wrk to another. The three are measured in turn, ROUNDS
# times (default 3), and the best round of each is reported, so that a burst of other work on
# the machine does not decide the figures.
#   devserver/bench/run.sh [path/to/outline-devserver] [seconds per run]
set -euo pipefail
cd "$(dirname "$0")"
BINARY=${1:-../../build/devserver/outline-devserver}
SECONDS_PER_RUN=${2:-10}
CONNECTIONS=${CONNECTIONS:-16}
ROUNDS=${ROUNDS:-3}
command -v wrk >/dev/null || { echo "wrk is not installed" >&2; exit 1; }
[ -x "$BINARY" ] || { echo "no devserver at $BINARY (build it first)" >&2; exit 1; }

cores=$(nproc)
server_cpu=0
client_cpu=$((cores > 1 ? 1 : 0))
out=$(mktemp)
taskset -c "$server_cpu" "$BINARY" --port 0 --memory --seed demo >"$out" 2>/dev/null &
server_pid=$!
trap 'kill "$server_pid" 2>/dev/null || true; rm -f "$out"' EXIT
for _ in $(seq 50); do grep -q '^ready$' "$out" && break; sleep 0.1; done
url=$(sed -n 's/^url: //p' "$out")
admin=$(sed -n 's/^admin_token: //p' "$out")

token=$(curl -sf -X POST "$url/__admin/tokens" -H "Authorization: Bearer $admin" \
  -H 'Content-Type: application/json' -d '{"user":"ada@example.com"}' |
  sed -n 's/.*"access_token":"\([^"]*\)".*/\1/p')
export DEVSERVER_TOKEN=$token
export DEVSERVER_DOCUMENT=5eed0000-0000-4000-8000-000000002002

# Requests per second of one wrk run: wrk <args...>
rate() {
  taskset -c "$client_cpu" wrk -t1 -c"$CONNECTIONS" -d"${SECONDS_PER_RUN}s" --latency "$@" |
    awk '/Requests\/sec/ {print $2} /Non-2xx/ {print "non-2xx answers: " $0 > "/dev/stderr"}'
}

echo "outline-devserver on CPU $server_cpu, wrk on CPU $client_cpu, $CONNECTIONS connections, ${SECONDS_PER_RUN}s a run, best of $ROUNDS"
best() { awk -v a="$1" -v b="$2" 'BEGIN { print (a > b ? a : b) }'; }
baseline=0 info=0 update=0
for _ in $(seq "$ROUNDS"); do
  baseline=$(best "$baseline" "$(rate "$url/_health")")
  info=$(best "$info" "$(rate -s documents_info.lua "$url")")
  update=$(best "$update" "$(rate -s documents_update.lua "$url")")
done
printf '%-20s %12s %10s\n' "endpoint" "requests/s" "vs _health"
for row in "GET /_health:$baseline" "documents.info:$info" "documents.update:$update"; do
  name=${row%%:*}
  value=${row#*:}
  awk -v n="$name" -v v="$value" -v b="$baseline" 'BEGIN { printf "%-20s %12.0f %9.2fx\n", n, v, v / b }'
done
# The lines scripts/bench.sh gathers into its table: the goal is 2,000 requests/s on one core.
for row in "documents.info:$info" "documents.update:$update"; do
  name=${row%%:*}
  value=${row#*:}
  awk -v n="$name" -v v="$value" -v b="$baseline" 'BEGIN {
    printf "BENCH {\"bench\":\"devserver\",\"what\":\"%s, requests/s on one core\",\"figure\":\"%.0f\",\"baseline\":\"GET /_health %.0f\",\"ratio\":%.3f,\"goal\":\"figure above 2000\",\"met\":%s}\n", n, v, b, v / b, (v > 2000 ? "true" : "false")
  }'
done
