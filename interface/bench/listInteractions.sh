#!/usr/bin/env bash
# The to-do screen at 50 and at 2,000 tasks in the real tarn (bench/listInteractions.ts): start to
# the list shown from the device copy, and a tick, a keystroke in the new-task dialog and in the
# inline editor, and a drag step to the next frame. Not a test: run it by hand after a build of
# tarn and the devserver.
# Usage: interface/bench/listInteractions.sh [BUILD_DIR (default build)] [RUNS (default 7)]
# $TARN_DEVSERVER overrides the devserver binary (default BUILD_DIR/devserver/outline-devserver).
set -euo pipefail
cd "$(dirname "$0")/../.."
# shellcheck source=benchSession.sh
source interface/bench/benchSession.sh
use_build "${1:-build}"
runs=${2:-7}
run_in_session bench/listInteractions.ts "$runs" "$tarn"
