#!/usr/bin/env bash
# Installs, builds and launches Tarn. When OUTLINE_URL is a loopback address (the default of
# .env.example), it first starts the local Outline devserver there (demo users, data kept between
# runs under $XDG_DATA_HOME/tarn-devserver) and, once it is built, the companion backend; both stop
# when Tarn's window closes. Extra arguments go to `tarn`.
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

# Starts the devserver at OUTLINE_URL unless one answers there already (another run of this
# script), and waits until it is ready so that Tarn's first call finds it.
start_devserver() {
  local url=${OUTLINE_URL%/} started
  if curl -fsS -o /dev/null --max-time 2 "$url/_health" 2>/dev/null; then
    echo "[run] using the Outline devserver that already answers at $url"
    return
  fi
  started=$(mktemp)
  build/devserver/outline-devserver --port "$(port_of "$OUTLINE_URL")" --public-url "$url" \
    --seed demo --client-id "$OUTLINE_CLIENT_ID" >"$started" &
  pids+=($!)
  for _ in $(seq 100); do
    if grep -qx ready "$started"; then
      rm -f "$started"
      echo "[run] Outline devserver at $url: sign in as a demo user, e.g. Ada Rossi (ada@example.com)"
      return
    fi
    if ! kill -0 "${pids[-1]}" 2>/dev/null; then
      rm -f "$started"
      echo "[run] the Outline devserver did not start (see above)" >&2
      exit 1
    fi
    sleep 0.1
  done
  echo "[run] the Outline devserver is not ready after 10 s" >&2
  exit 1
}

if is_loopback "${OUTLINE_URL:-}" && [ -x build/devserver/outline-devserver ]; then
  start_devserver
fi
if is_loopback "${TARN_RICH_API_URL:-}" && [ -x build/backend/tarn-backend ]; then
  build/backend/tarn-backend --port "$(port_of "$TARN_RICH_API_URL")" --outline-url "${OUTLINE_URL%/}" &
  pids+=($!)
fi

"$ROOT/build/host/tarn" "$@"
