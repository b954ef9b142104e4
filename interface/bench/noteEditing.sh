#!/usr/bin/env bash
# Writing in long notes: opening a note of 5,000 blocks from its stored copy against the to-do
# list's first frame, and keystroke to the next frame in a note of 2,000 blocks against a bare
# text area. Not a test: run it by hand after a build of tarn and the devserver.
# Usage: interface/bench/noteEditing.sh [BUILD_DIR (default build)] [RUNS (default 7)] [KEYS (default 200)]
# $TARN_DEVSERVER overrides the devserver binary (default BUILD_DIR/devserver/outline-devserver).
set -euo pipefail
cd "$(dirname "$0")/../.."
# shellcheck source=benchSession.sh
source interface/bench/benchSession.sh
use_build "${1:-build}"
runs=${2:-7}
keys=${3:-200}
run_in_session bench/noteEditing.ts "$runs" "$keys" "$tarn"
