#!/usr/bin/env bash
# Installs, builds and launches Tarn against a local devserver (demo data, kept between runs)
# and the companion backend, both on loopback. Extra arguments go to `tarn`.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD

bash scripts/setup.sh
[ -f .env ] || cp .env.example .env
cmake -S . -B build -G Ninja >/dev/null
cmake --build build

set -a; . ./.env; set +a
pids=()
cleanup() { for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done; }
trap cleanup EXIT

port_of() { local rest=${1#*://}; rest=${rest%%/*}; echo "${rest##*:}"; }

if [ -x build/devserver/outline-devserver ]; then
  build/devserver/outline-devserver --port "$(port_of "$OUTLINE_URL")" --seed demo \
    --client-id "$OUTLINE_CLIENT_ID" &
  pids+=($!)
fi
if [ -x build/backend/tarn-backend ]; then
  build/backend/tarn-backend --port "$(port_of "$TARN_RICH_API_URL")" --outline-url "${OUTLINE_URL%/}" &
  pids+=($!)
fi

"$ROOT/build/host/tarn" "$@"
