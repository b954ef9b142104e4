#!/usr/bin/env bash
# Idle CPU and wake-ups of tarn in the background, its memory after 50 notes opened and 2,000
# browsed against a fresh start, and the fresh start under each WebKit cache model. Not a test.
# Usage: interface/bench/idleCitizen.sh [BUILD_DIR (default build)] [SECONDS (default 300)]
set -euo pipefail
cd "$(dirname "$0")/../.."
# shellcheck source=benchSession.sh
source interface/bench/benchSession.sh
use_build "${1:-build}"
seconds=${2:-300}
run_in_session bench/idleCitizen.ts "$seconds" "$tarn"
