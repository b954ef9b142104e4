#!/usr/bin/env bash
# The notes tab with 2,000 documents: pressing the tab to the stored list, a search to its
# results, and scrolling through every row, against the to-do list's first frame from the device
# copy. Not a test: run it by hand after a build of tarn and the devserver.
# Usage: interface/bench/notesBrowser.sh [BUILD_DIR (default build)] [RUNS (default 7)]
# $TARN_DEVSERVER overrides the devserver binary (default BUILD_DIR/devserver/outline-devserver).
set -euo pipefail
cd "$(dirname "$0")/../.."
# shellcheck source=benchSession.sh
source interface/bench/benchSession.sh
use_build "${1:-build}"
runs=${2:-7}
run_in_session bench/notesBrowser.ts "$runs" "$tarn"
