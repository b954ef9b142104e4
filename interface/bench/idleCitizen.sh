#!/usr/bin/env bash
# Idle CPU and wake-ups of tarn in the background, its memory after 50 notes opened and 2,000
# browsed against a fresh start, and the fresh start under each WebKit cache model. Not a test.
# Usage: interface/bench/idleCitizen.sh [BUILD_DIR (default build)] [SECONDS (default 300)]
set -euo pipefail
cd "$(dirname "$0")/../.."
build=$(realpath "${1:-build}")
seconds=${2:-300}
tarn=$build/host/tarn
export TARN_DEVSERVER=${TARN_DEVSERVER:-$build/devserver/outline-devserver}
for file in "$tarn" "$TARN_DEVSERVER"; do
  [ -x "$file" ] || { echo "missing $file: build it first" >&2; exit 1; }
done
# shellcheck source=benchSession.sh
source interface/bench/benchSession.sh
run_in_session bench/idleCitizen.ts "$seconds" "$tarn"
