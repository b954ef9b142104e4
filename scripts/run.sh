#!/usr/bin/env bash
# Installs, builds and launches Tarn. When OUTLINE_URL is a loopback address (the default of
# .env.example), it first starts the local Outline devserver there (demo users, data kept between
# runs under $XDG_DATA_HOME/tarn-devserver); when TARN_RICH_API_URL is one, the companion backend
# there, in front of OUTLINE_URL. The devserver's webhook deliveries go to the backend, signed with
# a secret made for this run ($TARN_WEBHOOK_SECRET, when set, is the secret of a real Outline's
# subscription instead). Both stop when Tarn's window closes. Extra arguments go to `tarn`.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD

bash scripts/setup.sh
[ -f .env ] || cp .env.example .env
cmake -S . -B build -G Ninja >/dev/null
cmake --build build

# .env fills in what the environment does not set: the environment wins.
settings=(OUTLINE_URL OUTLINE_CLIENT_ID OUTLINE_DOC_ID TARN_RICH_API_URL)
for name in "${settings[@]}"; do
  [ -z "${!name+set}" ] || declare "given_$name=${!name}"
done
set -a
. ./.env
set +a
for name in "${settings[@]}"; do
  given=given_$name
  [ -z "${!given+set}" ] || export "$name=${!given}"
done

pids=()
cleanup() { for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done; }
trap cleanup EXIT

authority() { local rest=${1#*://}; echo "${rest%%/*}"; }
host_of() { local it; it=$(authority "$1"); echo "${it%%:*}"; }
port_of() {
  local it; it=$(authority "$1")
  case $it in
    *:*) echo "${it##*:}" ;;
    *) case $1 in https:*) echo 443 ;; *) echo 80 ;; esac ;;
  esac
}
is_loopback() { case $(host_of "$1") in 127.0.0.1 | localhost) return 0 ;; *) return 1 ;; esac; }

# Starts a service unless one answers at its URL already (another run of this script), and waits
# until it prints "ready" so that Tarn's first call finds it.
start_service() {
  local name=$1 url=${2%/} started pid; shift 2
  if curl -fsS -o /dev/null --max-time 2 "$url/_health" 2>/dev/null; then
    echo "[run] using the $name that already answers at $url"
    return 1
  fi
  started=$(mktemp)
  "$@" >"$started" &
  pid=$!
  pids+=("$pid")
  for _ in $(seq 100); do
    if grep -qx ready "$started"; then
      rm -f "$started"
      return 0
    fi
    if ! kill -0 "$pid" 2>/dev/null; then
      rm -f "$started"
      echo "[run] the $name did not start (see above)" >&2
      exit 1
    fi
    sleep 0.1
  done
  echo "[run] the $name is not ready after 10 s" >&2
  exit 1
}

backend_wanted=false
if is_loopback "${TARN_RICH_API_URL:-}" && [ -x build/backend/tarn-backend ]; then
  backend_wanted=true
fi
export TARN_WEBHOOK_SECRET=${TARN_WEBHOOK_SECRET:-$(od -An -N16 -tx1 /dev/urandom | tr -d " \n")}

if is_loopback "${OUTLINE_URL:-}" && [ -x build/devserver/outline-devserver ]; then
  webhook=()
  if $backend_wanted; then
    webhook=(--webhook "${TARN_RICH_API_URL%/}/tarn/webhook" --webhook-secret "$TARN_WEBHOOK_SECRET")
  fi
  if start_service "Outline devserver" "$OUTLINE_URL" \
    build/devserver/outline-devserver --port "$(port_of "$OUTLINE_URL")" --public-url "${OUTLINE_URL%/}" \
    --seed demo --client-id "$OUTLINE_CLIENT_ID" "${webhook[@]}"; then
    echo "[run] Outline devserver at ${OUTLINE_URL%/}: sign in as a demo user, e.g. Ada Rossi (ada@example.com)"
  fi
fi
if $backend_wanted; then
  if start_service "companion backend" "$TARN_RICH_API_URL" \
    build/backend/tarn-backend --port "$(port_of "$TARN_RICH_API_URL")" --outline-url "${OUTLINE_URL%/}"; then
    echo "[run] companion backend at ${TARN_RICH_API_URL%/} in front of ${OUTLINE_URL%/}"
  fi
fi

"$ROOT/build/host/tarn" "$@"
